// One-way arrows over Monaco through the flat interface on a GL thread, at zoom 17 over the
// densest one-way streets of the data: which queues hold arrows in tile and list mode, and
// where the frame changes when the arrows are turned off.
// Each test is a process of its own.

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/gl/OffscreenFramebuffer.h"
#include "platform/image/PNGWriter.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"
#include "tests/shared/vxcc/render/OneWayStreets.h"
#include "tests/shared/vxcc/render/ScreenDistance.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

namespace {

constexpr int kSide = 512;
constexpr float kZoom = 17.0f;
// A channel moved by more than this counts as a change.
constexpr int kChanged = 8;
// Pixels beyond a one-way road's half width (or half the arrow's height) that an arrow may reach.
constexpr double kMargin = 3.0;
constexpr double kLongRoad = 300.0;

// A one-way road of the view on screen, with its drawn half width in pixels.
struct ScreenRoad {
  std::vector<ScreenPoint> points;
  double halfWidth = 0.0;
};

bool nearRoad(const ScreenRoad& road, ScreenPoint p) {
  for (std::size_t i = 0; i + 1 < road.points.size(); ++i) {
    if (distanceToSegment(p, road.points[i], road.points[i + 1]) <= road.halfWidth + kMargin) {
      return true;
    }
  }
  return false;
}

// The length of a road inside the viewport, in pixels (segments clipped by sampling).
double lengthOnScreen(const ScreenRoad& road) {
  double length = 0.0;
  for (std::size_t i = 0; i + 1 < road.points.size(); ++i) {
    const ScreenPoint a = road.points[i];
    const ScreenPoint b = road.points[i + 1];
    const double segment = std::hypot(b.x - a.x, b.y - a.y);
    const int steps = std::max(1, static_cast<int>(segment));
    for (int s = 0; s < steps; ++s) {
      const double t = (s + 0.5) / steps;
      const double x = a.x + (b.x - a.x) * t;
      const double y = a.y + (b.y - a.y) * t;
      length += x >= 0 && y >= 0 && x < kSide && y < kSide ? segment / steps : 0.0;
    }
  }
  return length;
}

class OneWayArrowsGLTest : public MonacoEngineGLTest {
 protected:
  // The images drawn for screens of density 1.
  OneWayArrowsGLTest()
      : MonacoEngineGLTest(MonacoEngineOptions{
            .log = false, .worldTextures = false, .displayDensity = 0, .labels = false}) {}

  static std::shared_ptr<const StyleContent> content() {
    return VXEngineState::instance().currentStyle.load()->snapshot();
  }
  static const std::vector<int32_t>& roadCodes() {
    static const std::vector<int32_t> codes = content()->roadCodes[static_cast<std::size_t>(kZoom)];
    return codes;
  }

  // Half the arrow icon's height on screen (density 1).
  static double arrowHalfHeight() {
    const auto arrow = VXEngineState::instance().currentStyle.load()->findStyle(
        StyleCollection::StyleMap::AttributeStyles, OneWayArrows::kArrowStyleCode,
        static_cast<uint16_t>(kZoom));
    const IconStyle* icon = arrow != nullptr ? arrow->point.iconTexture.get() : nullptr;
    return icon != nullptr ? icon->heightFor(0) / 2.0 : 0.0;
  }

  // Zoom 17 over the square of the screen's size holding the most one-way road.
  void showDensestOneWays() {
    VX_SetZoom(kZoom, 0, 0);
    const double side = kSide / static_cast<double>(renderer().getScale());
    const OneWayStreets streets = OneWayStreets::densest(*VXEngineState::instance().mapAccess,
                                                         monaco.cacheFolder(), roadCodes(), side);
    ASSERT_GT(streets.length, 0.0);
    const vec2<double> gps = streets.gps();
    VX_SetViewPosition(gps.x, gps.y, 0, 0);
  }

  // One frame; the overlay pass's arrow list drawn over it when `arrowList` is set.
  platform::RGBAImage frame(bool arrowList) {
    return gl
        ->run([this, arrowList] {
          target.value().bind();
          VX_Render(1);
          if (arrowList) {
            ShaderLibrary::instance().useProgram(FixedPipeline);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            renderer().drawOneWayArrows(renderer().frameView(), renderer().frameIs3D());
            glDisable(GL_BLEND);
          }
          return target.value().readPixels().value();
        })
        .value();
  }

  // Frames at the display's pace until the selector's worker built every visible tile.
  void renderUntilComplete() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      frame(false);
    } while (renderer().lastFrame().missingTiles != 0 &&
             std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(renderer().lastFrame().missingTiles, 0);
  }

  static std::vector<std::shared_ptr<RoadRenderTile>> visibleRoadTiles() {
    std::vector<std::shared_ptr<RoadRenderTile>> tiles;
    for (const int32_t id : renderer().visibleRoadTileIds()) {
      if (auto tile = renderer().roadTiles().get(static_cast<uint32_t>(id), false)) {
        tiles.push_back(std::move(tile));
      }
    }
    return tiles;
  }

  // The one-way roads of the visible tiles that arrows are placed along, on screen.
  static std::vector<ScreenRoad> oneWayRoads() {
    const VXViewState& view = renderer().frameView();
    const auto style = content();
    std::vector<ScreenRoad> roads;
    for (const auto& tile : visibleRoadTiles()) {
      std::lock_guard guard(tile->tileLock);
      for (const auto& [code, records] : tile->arrowRecordLists) {
        if (code == OneWayArrows::kRoadCodeWithoutArrows ||
            std::find(roadCodes().begin(), roadCodes().end(), code) == roadCodes().end()) {
          continue;
        }
        const auto table = style->lineZoomTables.find(code);
        const VXFeatureProperties* line = table != style->lineZoomTables.end()
                                              ? &table->second[static_cast<std::size_t>(kZoom)]
                                              : nullptr;
        // The arrow icon is taller than the narrow roads are wide.
        const double roadHalfWidth = line != nullptr ? line->width / 2.0 + line->outlineWidth : 0.0;
        for (const OneWayArrowRecord& record : records) {
          ScreenRoad road;
          road.halfWidth = std::max(roadHalfWidth, arrowHalfHeight());
          for (const auto& point : record.points) {
            ScreenPoint p;
            view.mercatorToWindow(false, point.x, point.y, p.x, p.y);
            road.points.push_back(p);
          }
          roads.push_back(std::move(road));
        }
      }
    }
    return roads;
  }

  // Every changed pixel lies on a one-way road; every long one-way road changed somewhere.
  // With YPK_WRITE_PNG naming a folder, the two frames are written there as pictures.
  static void expectChangesOnOneWayRoads(const platform::RGBAImage& on,
                                         const platform::RGBAImage& off, const std::string& name) {
    if (const char* out = std::getenv("YPK_WRITE_PNG")) {
      platform::writePNG(std::filesystem::path(out) / (name + "_on.png"), on);
      platform::writePNG(std::filesystem::path(out) / (name + "_off.png"), off);
    }
    const std::vector<ScreenRoad> roads = oneWayRoads();
    ASSERT_FALSE(roads.empty());
    std::vector<int> changedNear(roads.size(), 0);
    int changed = 0;
    int stray = 0;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const auto a = on.pixel(x, y);
        const auto b = off.pixel(x, y);
        int difference = 0;
        for (int c = 0; c < 3; ++c) {
          difference = std::max(difference, std::abs(a[static_cast<std::size_t>(c)] -
                                                     b[static_cast<std::size_t>(c)]));
        }
        if (difference <= kChanged) {
          continue;
        }
        ++changed;
        bool near = false;
        for (std::size_t r = 0; r < roads.size(); ++r) {
          if (nearRoad(roads[r], {x + 0.5, y + 0.5})) {
            near = true;
            ++changedNear[r];
          }
        }
        stray += near ? 0 : 1;
        if (!near && stray <= 5) {
          ADD_FAILURE() << "changed pixel off every one-way road at " << x << "," << y;
        }
      }
    }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(stray, 0);
    for (std::size_t r = 0; r < roads.size(); ++r) {
      if (lengthOnScreen(roads[r]) > kLongRoad) {
        EXPECT_GT(changedNear[r], 0)
            << "no arrow along a one-way road of " << lengthOnScreen(roads[r]) << " px";
      }
    }
  }
};

TEST_F(OneWayArrowsGLTest, TileModeDrawsArrowsOnTheOneWayRoadsOnly) {
  VX_ShowOneWays(1);
  showDensestOneWays();
  renderUntilComplete();
  const platform::RGBAImage on = frame(false);

  // Placed again for the frame's view: the arrows lie in the tiles, the list stays empty.
  std::set<int32_t> codesWithArrows;
  gl->run([&codesWithArrows] {
    ASSERT_EQ(renderer().placeOneWayArrows(renderer().frameView()), 1);
    for (const auto& tile : visibleRoadTiles()) {
      for (const LayerQueueMap& level : tile->arrowQueues) {
        for (const auto& [code, queue] : level.queues()) {
          if (!queue->vertices.empty()) {
            codesWithArrows.insert(code);
          }
        }
      }
    }
  });
  EXPECT_FALSE(codesWithArrows.empty());
  EXPECT_EQ(codesWithArrows.count(OneWayArrows::kRoadCodeWithoutArrows), 0u);
  for (const int32_t code : codesWithArrows) {
    EXPECT_NE(std::find(roadCodes().begin(), roadCodes().end(), code), roadCodes().end()) << code;
  }
  EXPECT_TRUE(renderer().oneWayArrows().nodes().empty());
  EXPECT_GT(renderer().oneWayArrows().placedArrows(), 10u);

  // Turned off, the tiles' arrows are no longer drawn although their records stay.
  VX_ShowOneWays(0);
  const platform::RGBAImage off = frame(false);
  expectChangesOnOneWayRoads(on, off, "oneways_tile_mode");
}

TEST_F(OneWayArrowsGLTest, ListModeWhileBicycleLanesAreDrawn) {
  VX_ShowOneWays(1);
  VX_RenderBicycleLanes(1);
  showDensestOneWays();
  renderUntilComplete();
  ASSERT_FALSE(renderer().arrowTileMode());
  const platform::RGBAImage on = frame(true);

  std::set<std::pair<int32_t, int32_t>> tileOrigins;
  gl->run([&tileOrigins] {
    ASSERT_EQ(renderer().placeOneWayArrows(renderer().frameView()), 1);
    for (const auto& tile : visibleRoadTiles()) {
      tileOrigins.insert({tile->originX, tile->originY});
      for (const LayerQueueMap& level : tile->arrowQueues) {
        for (const auto& entry : level.queues()) {
          EXPECT_TRUE(entry.second->vertices.empty());
        }
      }
    }
  });
  const OneWayArrows& arrows = renderer().oneWayArrows();
  ASSERT_FALSE(arrows.nodes().empty());
  ASSERT_EQ(arrows.nodes().size(), arrows.origins().size());
  std::set<std::pair<int32_t, int32_t>> nodeOrigins;
  for (std::size_t i = 0; i < arrows.nodes().size(); ++i) {
    EXPECT_FALSE(arrows.nodes()[i]->vertices.empty());
    nodeOrigins.insert({arrows.origins()[i].x, arrows.origins()[i].y});
  }
  // One node per tile with arrows, each at its own tile's origin.
  EXPECT_EQ(nodeOrigins.size(), arrows.nodes().size());
  for (const auto& origin : nodeOrigins) {
    EXPECT_EQ(tileOrigins.count(origin), 1u);
  }

  VX_ShowOneWays(0);
  const platform::RGBAImage off = frame(false);
  expectChangesOnOneWayRoads(on, off, "oneways_list_mode");
}

TEST_F(OneWayArrowsGLTest, BelowTheArrowStylesZoomNothingIsPlacedOrDrawn) {
  // The day style's arrows start at zoom 15.
  VX_ShowOneWays(1);
  showDensestOneWays();
  VX_SetZoom(14.5f, 0, 0);
  renderUntilComplete();
  const platform::RGBAImage on = frame(false);
  EXPECT_EQ(gl->run([] { return renderer().placeOneWayArrows(renderer().frameView()); }).value(),
            0);
  EXPECT_EQ(renderer().oneWayArrows().placedArrows(), 0u);
  VX_ShowOneWays(0);
  const platform::RGBAImage off = frame(false);
  EXPECT_EQ(on.pixels, off.pixels);
}

}  // namespace
