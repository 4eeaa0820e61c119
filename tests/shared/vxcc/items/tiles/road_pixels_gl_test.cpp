/*
 * Loads every road tile in the Monaco cache and builds each into a road render tile at zoom 16. It
 * then picks the longest element of code 13 or 17 whose attribute flags have neither 0x10 nor 0x20
 * set. The view is centred on that element's middle point, and all tiles are drawn on a GL thread
 * into a 512-pixel offscreen target that is read back. Midpoints of the chosen element's segments
 * are then sampled if they lie inside the frame and clear of every other element. The centre pixel
 * must match the style's fill colour within 2 per channel, and a pixel in the casing must be
 * nearer the outline colour than the fill. If YPK_WRITE_PNG names a folder, the image is also
 * written there.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/image/PNGWriter.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/data/formats/RoadTile.h"
#include "shared/vxcc/items/tiles/RoadRenderTile.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/state/ZoomScaleTable.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

// The Monaco road tiles drawn through the road layer groups at zoom 16, turned by 30°,
// along the longest primary or secondary road: its body and casing read the style's colours.
namespace {

// Component mask for getRoadTile, with every bit set.
constexpr uint8_t kAllComponents = 255;
constexpr int kSize = 512;
constexpr float kZoom = 16.0f;
constexpr float kAngle = 30.0f;
// Only elements whose attribute type is one of these two codes are candidates for the road under
// test.
constexpr uint16_t kPrimary = 13;
constexpr uint16_t kSecondary = 17;
// Midpoints this many pixels clear of every other road are checked.
constexpr float kClearance = 3.0f;

struct ScreenPoint {
  float x = 0.0f;
  float y = 0.0f;
};

// A road element as it lies on screen.
struct ScreenRoad {
  std::vector<ScreenPoint> points;
};

// Distance from p to segment ab. t is p's projection along ab, clamped to [0,1] so that points
// beyond an end measure to that end, and a zero-length segment gives t = 0. For example, a(0,0),
// b(10,0) and p(15,3) give t = 1.5, clamped to 1, and a distance of hypot(5,3) ≈ 5.83.
float distanceToSegment(ScreenPoint p, ScreenPoint a, ScreenPoint b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float squared = dx * dx + dy * dy;
  float t = squared > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / squared : 0.0f;
  t = std::fmin(1.0f, std::fmax(0.0f, t));
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

int channelDistance(const RGBA& pixel, const GLColor& colour) {
  const float wanted[3] = {colour.r, colour.g, colour.b};
  int worst = 0;
  for (int c = 0; c < 3; ++c) {
    worst = std::max(worst, std::abs(pixel[static_cast<std::size_t>(c)] -
                                     static_cast<int>(std::lround(wanted[c] * 255.0f))));
  }
  return worst;
}

TEST(RoadPixelsGLTest, ALongRoadReadsItsBodyAndCasingColours) {
  // The table must be filled before scale(0) is read below.
  ZoomScaleTable::fill();
  MonacoMapCopy monaco;
  ASSERT_TRUE(monaco.available()) << "compiled Monaco data missing";
  MapVersionRegistry registry;
  MapAccess access(monaco.parameters, 0, registry);
  StyleCollection style;
  const std::string folder = std::string(YPK_SOURCE_STYLES) + "DayStyle/";
  style.prepareLoad(0, folder, folder + "daystyle.json", 1, 2);
  ASSERT_TRUE(style.load());
  StyleCollectionSlot slot{&style};
  TileRenderBuilder builder(&slot, &access);
  const RoadAttributeTable attributes = access.getAttributes(0);

  VXViewState view;
  view.zoom = kZoom;
  // Scale doubles with each zoom level: the zoom-0 scale times 2^16.
  view.scale = ZoomScaleTable::scale(0) * std::exp2(kZoom);
  view.density = 1.0f;
  view.angle = kAngle;
  // The angle is stored in degrees, and its sine and cosine in radians.
  view.angleSin = std::sin(kAngle * static_cast<float>(M_PI) / 180.0f);
  view.angleCos = std::cos(kAngle * static_cast<float>(M_PI) / 180.0f);
  view.viewportWidth = kSize;
  view.viewportHeight = kSize;

  // Every tile built at 16; the longest primary or secondary element in Mercator.
  std::vector<std::shared_ptr<RoadTile>> roadTiles;
  std::vector<std::unique_ptr<RoadRenderTile>> tiles;
  double bestLength = 0.0;
  std::vector<MercatorPosition> best;
  uint16_t bestCode = 0;
  std::size_t bestTile = 0;
  uint32_t bestElement = 0;
  // Only .rng files are read; each file's stem is parsed as the numeric tile id.
  for (const auto& entry : std::filesystem::directory_iterator(monaco.cacheFolder())) {
    if (entry.path().extension() != ".rng") {
      continue;
    }
    const auto id = static_cast<uint32_t>(std::strtoul(entry.path().stem().c_str(), nullptr, 10));
    auto roadTile = access.getRoadTile(0, id, kAllComponents, RoadTileDecodeOptions::kElementBoxes);
    ASSERT_NE(roadTile, nullptr);
    auto tile = std::make_unique<RoadRenderTile>();
    // Every tile is built before anything is drawn, and tiles keeps the render tiles alive for the
    // GL pass.
    ASSERT_TRUE(tile->build(0, roadTile, builder, view));
    for (uint32_t e = 0; e < roadTile->elements.size(); ++e) {
      // An element's type and flags are taken from the attribute of its first segment.
      const RoadSegment& segment = roadTile->segments[roadTile->elements[e].firstSegment];
      const auto code = static_cast<uint16_t>(attributes.type(segment.attributeIndex));
      if ((code != kPrimary && code != kSecondary) ||
          (attributes.flags(segment.attributeIndex) & 0x30) != 0) {
        continue;
      }
      const MercatorPosition* begin = nullptr;
      const MercatorPosition* end = nullptr;
      roadTile->getRoadPoints(e, begin, end);
      double length = 0.0;
      for (const MercatorPosition* p = begin + 1; p < end; ++p) {
        length += std::hypot(static_cast<double>(p->x) - (p - 1)->x, static_cast<double>(p->y) - (p - 1)->y);
      }
      // Because the comparison is strict, the first element found wins among equal lengths.
      if (length > bestLength) {
        bestLength = length;
        bestCode = code;
        bestTile = roadTiles.size();
        bestElement = e;
        best.clear();
        for (const MercatorPosition* p = begin; p < end; ++p) {
          // Tile points are relative to the tile box; adding x0 and y0 gives absolute Mercator
          // positions, which the centring and toScreen need.
          best.push_back({p->x + roadTile->box.x0, p->y + roadTile->box.y0});
        }
      }
    }
    roadTiles.push_back(std::move(roadTile));
    tiles.push_back(std::move(tile));
  }
  ASSERT_GE(best.size(), 2u);
  // The middle by point index, not by length along the road.
  const MercatorPosition& middle = best[best.size() / 2];
  view.centerX = middle.x;
  view.centerY = middle.y;
  // reach is the full viewport side in Mercator units, so the square around the middle covers the
  // viewport at any turn angle.
  const int32_t reach = static_cast<int32_t>(kSize / view.scale);
  view.visibleAreas[0] = {middle.x - reach, middle.y - reach, middle.x + reach, middle.y + reach};

  // The model-view of the road draws: turned by -angle, scaled, moved to the centre.
  const float c = std::cos(-kAngle * static_cast<float>(M_PI) / 180.0f);
  const float s = std::sin(-kAngle * static_cast<float>(M_PI) / 180.0f);
  const auto toScreen = [&](double x, double y) {
    const auto u = static_cast<float>((x - view.centerX) * view.scale);
    const auto v = static_cast<float>((y - view.centerY) * view.scale);
    return ScreenPoint{kSize / 2.0f + c * u - s * v, kSize / 2.0f + s * u + c * v};
  };
  // Every other drawn element on screen.
  std::vector<ScreenRoad> others;
  // Every element of every tile except the chosen one, whatever its code or flags, is collected
  // for the clearance check.
  for (std::size_t t = 0; t < roadTiles.size(); ++t) {
    const auto& roadTile = roadTiles[t];
    for (uint32_t e = 0; e < roadTile->elements.size(); ++e) {
      if (t == bestTile && e == bestElement) {
        continue;
      }
      const MercatorPosition* begin = nullptr;
      const MercatorPosition* end = nullptr;
      roadTile->getRoadPoints(e, begin, end);
      ScreenRoad road;
      for (const MercatorPosition* p = begin; p < end; ++p) {
        road.points.push_back(toScreen(p->x + roadTile->box.x0, p->y + roadTile->box.y0));
      }
      // Elements with fewer than two points have no segment to measure against.
      if (road.points.size() >= 2) {
        others.push_back(std::move(road));
      }
    }
  }
  // The chosen code's style record at zoom 16 supplies the widths and colours compared below.
  const auto record = style.findStyle(StyleCollection::StyleMap::Styles, bestCode, 16);
  ASSERT_NE(record, nullptr);
  const float body = record->line.fillWidth;
  const float casing = record->line.outline ? record->line.outlineWidth : 0.0f;
  // Full drawn width is the body plus a casing on each side; for example, body 8 and casing 2 give
  // 12.
  const float total = body + 2.0f * casing;

  auto gl = startGLThread();
  ASSERT_NE(gl, nullptr);
  platform::RGBAImage image;
  // All GL work, from shader initialisation to reset, runs inside this lambda on the GL thread,
  // and done reports whether it finished.
  auto done = gl->run([&] {
    ShaderSetup shaders{bundleShaderFolder()};
    ASSERT_EQ(ShaderLibrary::instance().init(shaders), 1);
    {
      // The inner block ends the target's lifetime before ShaderLibrary is reset.
      DrawTarget target(kSize, kSize, {255, 255, 255, 255});
      useFrameBlending();
      MatrixStack& matrices = ShaderLibrary::instance().matrices();
      matrices.matrixMode(kMatrixProjection);
      matrices.loadIdentity();
      // Orthographic projection centred on the origin, one unit per pixel over the 512-pixel
      // target.
      matrices.ortho(-kSize / 2.0f, kSize / 2.0f, -kSize / 2.0f, kSize / 2.0f, -1000.0f, 1000.0f);
      const auto& codes = style.snapshot()->roadCodes[16];
      int drawn = 0;
      using Draw = int (RoadRenderTile::*)(const VXViewState&, uint16_t, bool);
      // Lowered roads, the road lines, the overlays, traffic and raised roads; each group's
      // casings before its bodies.
      const auto group = [&](Draw draw) {
        // Codes are taken in reverse list order, and each code is drawn over all tiles before the
        // next code.
        for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
          for (auto& tile : tiles) {
            drawn += (tile.get()->*draw)(view, static_cast<uint16_t>(*code), false);
          }
        }
      };
      // Pass 0 of groups 5 and 4 takes an extra null argument, so it has its own loops, and its
      // return value is not added to drawn.
      const auto lowerPass0 = [&] {
        for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
          for (auto& tile : tiles) {
            tile->drawGroup5Pass0(view, static_cast<uint16_t>(*code), false, nullptr);
          }
        }
      };
      const auto upperPass0 = [&] {
        for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
          for (auto& tile : tiles) {
            tile->drawGroup4Pass0(view, static_cast<uint16_t>(*code), false, nullptr);
          }
        }
      };
      lowerPass0();
      group(&RoadRenderTile::drawGroup5Pass1);
      group(&RoadRenderTile::drawGroup1Pass0);
      group(&RoadRenderTile::drawGroup1Pass1);
      group(&RoadRenderTile::drawGroup2Pass0);
      group(&RoadRenderTile::drawGroup2Pass1);
      group(&RoadRenderTile::drawGroup3Pass1);
      upperPass0();
      group(&RoadRenderTile::drawGroup4Pass1);
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
      EXPECT_GT(drawn, 0);
      image = target.read();
      // Queue buffers are released here, while the GL context of this thread is still in use.
      for (auto& tile : tiles) {
        for (LayerQueueMap* map : {&tile->lineQueues, &tile->overlayQueues, &tile->attributeQueues,
                                   &tile->upperQueues, &tile->lowerQueues}) {
          for (const auto& [code, queue] : map->queues()) {
            queue->releaseGLBuffers();
          }
        }
      }
    }
    ShaderLibrary::instance().reset();
  });
  ASSERT_TRUE(done.ok()) << done.error();
  if (const char* out = std::getenv("YPK_WRITE_PNG")) {
    platform::writePNG(std::filesystem::path(out) / "roads_zoom16.png", image);
  }

  int checked = 0;
  for (std::size_t i = 1; i < best.size(); ++i) {
    const ScreenPoint a = toScreen(best[i - 1].x, best[i - 1].y);
    const ScreenPoint b = toScreen(best[i].x, best[i].y);
    const ScreenPoint mid{(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f};
    const float length = std::hypot(b.x - a.x, b.y - a.y);
    // Midpoints within 20 pixels of an edge are skipped, and so are segments shorter than 4
    // pixels.
    if (mid.x < 20 || mid.y < 20 || mid.x > kSize - 20 || mid.y > kSize - 20 || length < 4.0f) {
      continue;
    }
    float nearest = std::numeric_limits<float>::max();
    for (const ScreenRoad& other : others) {
      for (std::size_t k = 1; k < other.points.size(); ++k) {
        nearest = std::fmin(nearest, distanceToSegment(mid, other.points[k - 1], other.points[k]));
      }
    }
    // Other roads' own half widths are at most the body's here.
    if (nearest <= total + kClearance + total / 2.0f) {
      continue;
    }
    // The midpoint is truncated to a pixel index.
    const RGBA centre = pixelAt(image, static_cast<int>(mid.x), static_cast<int>(mid.y));
    EXPECT_LE(channelDistance(centre, record->line.fillColor.value), 2)
        << "midpoint " << i << " at " << mid.x << "," << mid.y;
    // A casing under one pixel wide is not sampled.
    if (casing >= 1.0f) {
      // One pixel beyond the body, across the road.
      const float nx = -(b.y - a.y) / length;
      const float ny = (b.x - a.x) / length;
      // The sample lies at half the body plus half the casing, the middle of the casing band; for
      // example, body 8 and casing 2 give 5 pixels. Subtracting 0.5 before lround turns the
      // position into a pixel index.
      const float out = body / 2.0f + casing / 2.0f;
      const RGBA edge = pixelAt(image, static_cast<int>(std::lround(mid.x + nx * out - 0.5f)),
                                static_cast<int>(std::lround(mid.y + ny * out - 0.5f)));
      // The casing pixel only has to be nearer the outline colour than the fill colour, which
      // needs no fixed tolerance.
      EXPECT_LT(channelDistance(edge, record->line.outlineColor.value),
                channelDistance(edge, record->line.fillColor.value))
          << "casing beside midpoint " << i;
    }
    ++checked;
  }
  // At least one midpoint must have passed every filter above.
  EXPECT_GT(checked, 0);
  RecordProperty("midpoints_checked", checked);
}

}  // namespace
