// Whole Monaco frames with their label passes: the labels a frame leaves never overlap, the
// labels change the frame only where they were placed, and a street name reads in its
// layer's text colour. Each test is a process of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/base/geometry/LabelRTree.h"
#include "shared/vxcc/base/geometry/RotatedRectBounds.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/items/labels/CurvedText.h"
#include "shared/vxcc/render/labels/MapLabelPasses.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"
#include "tests/shared/vxcc/render/labels/DecodedPlaces.h"
#include "tests/shared/vxcc/render/ForwardingLabelPasses.h"
#include "tests/shared/vxcc/render/labels/NamedRoads.h"

namespace {

// Changed pixels may reach this far beyond the boxes and quads of the labels: the glyphs'
// halos stand up to 4.3 pixels past the boxes the layout keeps for them.
constexpr int kMargin = 5;

// Forwards every step to the renderer's own label passes and keeps a copy of the icon
// batches and cluster badges of the frame, which drawing empties.
class CapturingPasses : public ForwardingLabelPasses {
 public:
  CapturingPasses(MapLabelPasses& labels, ClusterLayer& clusters)
      : ForwardingLabelPasses(labels), clusters_(clusters) {}

  void drawBatches(const VXViewState& view) override {
    icons = {passes_.mainIcons(), passes_.secondIcons()};
    badges.clear();
    for (const ClusterLayerNode& node : clusters_.layers()) {
      badges.insert(badges.end(), node.badges.begin(), node.badges.end());
    }
    passes_.drawBatches(view);
  }

  std::vector<IconBatchMap> icons;
  std::vector<ClusterBadgeBatch> badges;

 private:
  ClusterLayer& clusters_;
};

// A screen rectangle in pixels, rows top down, bounds included.
struct PixelRect {
  double left = 0.0;
  double top = 0.0;
  double right = -1.0;
  double bottom = -1.0;

  bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// One placed label: its boxes, in map units about the view centre.
struct PlacedLabel {
  std::string what;
  std::vector<LabelBox> boxes;
};

// The copies of a street name laid along its road in this frame, as the placement made
// their collision boxes.
struct StreetPlacement {
  int32_t code = 0;
  std::string name;
  std::vector<LabelBox> boxes;
};

class LabelPassesFrameTest : public MonacoEngineGLTest {
 protected:
  LabelPassesFrameTest()
      : MonacoEngineGLTest(MonacoEngineOptions{.log = false, .worldTextures = false}) {}

  platform::RGBAImage frame() {
    return gl->run([this] { return target.value().readPixels().value(); }).value();
  }

  // The view settled at zoom 17 over a Mercator point, flat and unturned: frames until
  // every visible tile is built (the builds take their time), then a few for the labels.
  void settleAt(vec2<double> centre) {
    renderer().setViewCenterMercator(centre.x, centre.y);
    VX_SetZoom(17.0f, 0, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    do {
      render();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (
        (renderer().lastFrame().missingTiles > 0 || renderer().lastFrame().visibleRoadTiles == 0) &&
        std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(renderer().lastFrame().missingTiles, 0);
    for (int frame = 0; frame < 4; ++frame) {
      render();
    }
  }

  // The box's corners in pixels (not its bounds, which are truncated toward zero).
  static PixelRect pixelsOf(const LabelBox& box, const VXViewState& view) {
    const double s = static_cast<double>(view.scale) * view.density;
    PixelRect rect{1e9, 1e9, -1e9, -1e9};
    for (const vec2<float>& corner : box.corners) {
      const double x = view.viewportWidth / 2.0 + corner.x * s;
      const double y = view.viewportHeight / 2.0 + corner.y * s;
      rect = {std::min(rect.left, x), std::min(rect.top, y), std::max(rect.right, x),
              std::max(rect.bottom, y)};
    }
    return {rect.left - kMargin, rect.top - kMargin, rect.right + kMargin, rect.bottom + kMargin};
  }

  // Every box of the collision index, in map units about the view centre.
  static std::vector<LabelBox> indexBoxes(LabelRTree& root) {
    std::vector<LabelBox> boxes;
    std::vector<LabelRTree*> pending{&root};
    while (!pending.empty()) {
      LabelRTree* node = pending.back();
      pending.pop_back();
      for (int i = 0; i < node->entryCount(); ++i) {
        boxes.push_back(node->records[i]);
        if (node->children[i] != nullptr) {
          pending.push_back(node->children[i]);
        }
      }
    }
    return boxes;
  }

  // The street names the last frame laid along the visible roads.
  static std::vector<StreetPlacement> streetPlacements() {
    const VXViewState& view = renderer().frameView();
    const float pixelScale = view.scale * view.density;
    std::vector<StreetPlacement> placements;
    for (const int32_t id : renderer().visibleRoadTileIds()) {
      const auto tile = renderer().roadTiles().get(static_cast<uint32_t>(id), false);
      if (tile == nullptr) {
        continue;
      }
      std::lock_guard lock(tile->labelLock);
      for (const auto& [code, texts] : tile->curvedTextLists) {
        for (const auto& text : texts) {
          if (text == nullptr) {
            continue;
          }
          const auto height = static_cast<float>(text->textBox.height() / pixelScale);
          for (const PathPlacement& copy : text->placements) {
            if (copy.screenPoints.empty() || copy.centerX != view.centerX ||
                copy.centerY != view.centerY) {
              continue;
            }
            StreetPlacement placement{code, text->name, {}};
            for (std::size_t k = 1; k < copy.points.size(); ++k) {
              if (!(copy.points[k] == copy.points[k - 1])) {
                LabelBox box;
                LabelBox::initFromSegment(box, copy.points[k - 1].x, copy.points[k - 1].y,
                                          copy.points[k].x, copy.points[k].y, height);
                placement.boxes.push_back(box);
              }
            }
            placements.push_back(std::move(placement));
          }
        }
      }
    }
    return placements;
  }

  // The labels the frame left: street names, the retained place names and the shown badges.
  static std::vector<PlacedLabel> placedLabels(const std::vector<StreetPlacement>& streets) {
    const VXViewState& view = renderer().frameView();
    std::vector<PlacedLabel> labels;
    for (const StreetPlacement& street : streets) {
      labels.push_back({"street " + street.name, street.boxes});
    }
    MapLabelPasses& passes = renderer().mapLabelPasses();
    for (const MapLabel& label : passes.retainedLabels()) {
      if (label.textBox.bounds.valid()) {
        labels.push_back({"place " + label.name, {label.textBox}});
      }
    }
    for (const BadgeText& badge : passes.badges().current()) {
      if (badge.pointIndex < 0 ||
          static_cast<std::size_t>(badge.pointIndex) >= badge.placedPoints.size() ||
          badge.textColour.a < 1.0f) {
        continue;
      }
      const vec2<int32_t> anchor = badge.placedPoints[static_cast<std::size_t>(badge.pointIndex)];
      const BadgeText::ShieldSize size = badge.shieldSize(view);
      LabelBox box;
      rotatedRectBounds(box, static_cast<float>(anchor.x - view.centerX),
                        static_cast<float>(anchor.y - view.centerY), size.mercatorWidth,
                        size.mercatorHeight, view.angleSin, view.angleCos);
      labels.push_back({std::string("badge ") + badge.text.data(), {box}});
    }
    return labels;
  }

  // The pixels the frame's labels may cover: the index's boxes, the icon quads (screen
  // points about the centre, y up) and the cluster badges (pixels about the centre, y down).
  static std::vector<PixelRect> labelRegions(const CapturingPasses& passes) {
    const VXViewState& view = renderer().frameView();
    std::vector<PixelRect> regions;
    for (const LabelBox& box : indexBoxes(renderer().labelIndex())) {
      regions.push_back(pixelsOf(box, view));
    }
    const double halfWidth = view.viewportWidth / 2.0;
    const double halfHeight = view.viewportHeight / 2.0;
    for (const IconBatchMap& map : passes.icons) {
      for (const IconBatch& batch : map) {
        const std::vector<float>& positions = batch.vertices.positions;
        // Six vertices per quad.
        for (std::size_t quad = 0; quad + 18 <= positions.size(); quad += 18) {
          PixelRect rect{1e9, 1e9, -1e9, -1e9};
          for (std::size_t v = quad; v < quad + 18; v += 3) {
            const double x = halfWidth + positions[v] * view.density;
            const double y = halfHeight - positions[v + 1] * view.density;
            rect = {std::min(rect.left, x), std::min(rect.top, y), std::max(rect.right, x),
                    std::max(rect.bottom, y)};
          }
          regions.push_back({rect.left - kMargin, rect.top - kMargin, rect.right + kMargin,
                             rect.bottom + kMargin});
        }
      }
    }
    for (const ClusterBadgeBatch& batch : passes.badges) {
      for (std::size_t i = 0; i < batch.positions.size() && i < batch.scales.size(); ++i) {
        // The digit strip's glyphs are 52 pixels high and no wider.
        const double half =
            26.0 * batch.scales[i] * 1.1 * std::max<std::size_t>(batch.texts[i].size(), 1);
        const double x = halfWidth + batch.positions[i].x;
        const double y = halfHeight + batch.positions[i].y;
        regions.push_back(
            {x - half - kMargin, y - half - kMargin, x + half + kMargin, y + half + kMargin});
      }
    }
    return regions;
  }
};

// In the flat frames of the longest named road and of the densest block of places: no two
// labels overlap, the frame differs from the same frame without labels only where labels
// lie, and a placed street name shows its layer's text colour.
TEST_F(LabelPassesFrameTest, LabelsNeverOverlapAndChangeTheFrameOnlyWhereTheyLie) {
  MapAccess& access = *VXEngineState::instance().mapAccess;
  const std::vector<NamedRoad> roads = namedRoads(access, monaco.cacheFolder());
  const NamedRoad* road =
      longestNamedRoad(roads, [](const NamedRoad& r) { return !r.name.empty(); });
  ASSERT_NE(road, nullptr);
  const auto densest = densestPlaces(decodedPlaces(access, monaco.cacheFolder()), 400.0,
                                     [](const DecodedPlace&) { return true; });
  ASSERT_GT(densest.second, 0);

  auto passes =
      std::make_shared<CapturingPasses>(renderer().mapLabelPasses(), renderer().clusterLayer());
  struct View {
    const char* what;
    vec2<double> centre;
  };
  for (const View& view : {View{"road", road->middle()}, View{"places", densest.first}}) {
    SCOPED_TRACE(view.what);
    gl->run([&] { renderer().setLabelPasses(passes); });
    settleAt(view.centre);
    ASSERT_FALSE(HasFatalFailure());
    const platform::RGBAImage labelled = frame();
    std::vector<PlacedLabel> labels;
    std::vector<PixelRect> regions;
    std::vector<StreetPlacement> streets;
    gl->run([&] {
      streets = streetPlacements();
      labels = placedLabels(streets);
      regions = labelRegions(*passes);
    });
    EXPECT_FALSE(labels.empty());

    for (std::size_t a = 0; a < labels.size(); ++a) {
      for (std::size_t b = a + 1; b < labels.size(); ++b) {
        for (const LabelBox& first : labels[a].boxes) {
          for (const LabelBox& second : labels[b].boxes) {
            EXPECT_FALSE(labelBoxesCollide(first, second))
                << labels[a].what << " and " << labels[b].what;
          }
        }
      }
    }

    gl->run([] { renderer().setLabelPasses(nullptr); });
    render();
    const platform::RGBAImage bare = frame();
    int changed = 0;
    int outside = 0;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const auto a = labelled.pixel(x, y);
        const auto b = bare.pixel(x, y);
        if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) {
          continue;
        }
        ++changed;
        const bool covered = std::any_of(regions.begin(), regions.end(),
                                         [x, y](const PixelRect& r) { return r.contains(x, y); });
        if (!covered) {
          ++outside;
        }
      }
    }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(outside, 0) << "of " << changed << " changed pixels";

    if (std::string(view.what) != "road") {
      continue;
    }
    // A placement of the road's own name reads in the text colour of its layer.
    const auto content = VXEngineState::instance().currentStyle.load()->snapshot();
    int best = 0;
    for (const StreetPlacement& street : streets) {
      if (street.name != road->name) {
        continue;
      }
      const auto style = content->find(false, static_cast<uint16_t>(street.code), 17);
      ASSERT_NE(style, nullptr);
      const GLColor colour = style->text.title.color.value;
      const int expected[3] = {static_cast<int>(std::lround(colour.r * 255.0f)),
                               static_cast<int>(std::lround(colour.g * 255.0f)),
                               static_cast<int>(std::lround(colour.b * 255.0f))};
      std::vector<PixelRect> boxes;
      for (const LabelBox& box : street.boxes) {
        boxes.push_back(pixelsOf(box, renderer().frameView()));
      }
      int inColour = 0;
      for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
          const auto pixel = labelled.pixel(x, y);
          const bool near = std::abs(pixel[0] - expected[0]) <= 8 &&
                            std::abs(pixel[1] - expected[1]) <= 8 &&
                            std::abs(pixel[2] - expected[2]) <= 8;
          if (near && std::any_of(boxes.begin(), boxes.end(),
                                  [x, y](const PixelRect& r) { return r.contains(x, y); })) {
            ++inColour;
          }
        }
      }
      best = std::max(best, inColour);
    }
    EXPECT_GE(best, 30) << road->name;
  }
}

}  // namespace
