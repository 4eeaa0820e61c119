/*
 * Draws polylines through PolylineDrawable onto a 512-pixel square GL target and checks the pixels
 * read back. The fixture loads a hand-typed style into a StyleCollection, gives it to the builder
 * through a slot, and sets the view at zoom 16.5. draw() turns points into offsets from the first
 * one and starts the shader library on the GL thread. It then builds a RenderQueue on the test
 * thread and, back on the GL thread, draws it under a pixel-for-pixel orthographic projection and
 * reads the image. Buffers are released and the shader library reset before the GL task ends.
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
#include "shared/vxcc/items/pipeline/PipelineItem.h"
#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/items/tiles/PolylineDrawable.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/state/ZoomScaleTable.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

// Point lists drawn as styled map features with a hand-typed style: an outlined wide line
// along the longest Monaco primary road, the alternative route's colours and the caps of a
// straight line, read back pixel by pixel.
namespace {

// Side of the square viewport and draw target in pixels; the view's centre lands on pixel (256,
// 256).
constexpr int kSize = 512;
constexpr float kZoom = 16.5f;
// Compared with the attribute table's type for the first segment of each road element.
constexpr uint16_t kPrimary = 13;
const RGBA kBackground{255, 255, 255, 255};
// kFill and kOutline are record 12's fill and outline colours as RGBA, and kBlue is record 11's
// fill colour.
const RGBA kFill{200, 30, 30, 255};
const RGBA kOutline{20, 20, 20, 255};
const RGBA kBlue{0, 0, 255, 255};

// An entry below zoom 18 hands its values on to the next one: each code ends at zoom 18 so
// that the next code starts from the defaults (no outline, solid). The dashes have no caps,
// which would reach half a width into each gap and close the "1,1" pattern's gaps.
constexpr const char* kStyle = R"({"style": [
  {"id": "12.16", "line": {"fill": {"color": "C81E1E", "width": 10},
                           "outline": {"color": "141414", "width": 3}}},
  {"id": "12.17", "line": {"fill": {"color": "C81E1E", "width": 10},
                           "outline": {"color": "141414", "width": 3}}},
  {"id": "12.18"},
  {"id": "11.16", "line": {"fill": {"color": "0000FF", "width": 6},
                           "lineattributes": {"dashpatternindex": 9, "linepatterntype": 1,
                                              "dashstartcaptype": 0, "dashendcaptype": 0}}},
  {"id": "11.17", "line": {"fill": {"color": "0000FF", "width": 6}}},
  {"id": "11.18"},
  {"id": "3.16", "line": {"fill": {"color": "808080", "width": 10}}},
  {"id": "3.17", "line": {"fill": {"color": "808080", "width": 10}}},
  {"id": "3.18"},
  {"id": "5.16", "line": {"fill": {"color": "00FF00", "width": 2}}},
  {"id": "5.17", "line": {"fill": {"color": "00FF00", "width": 2}}}
]})";

// Largest absolute difference over the colour channels, with alpha left out: (200, 30, 30) against
// (198, 31, 30) gives 2.
int channelDistance(const RGBA& a, const RGBA& b) {
  int worst = 0;
  for (std::size_t c = 0; c < 3; ++c) {
    worst = std::max(worst, std::abs(static_cast<int>(a[c]) - static_cast<int>(b[c])));
  }
  return worst;
}

// Projects p onto the line through a and b and clamps t to [0, 1], so points beyond either end
// measure to that end. A zero-length segment uses t = 0, the distance to a. For example, p = (5,
// 5), a = (0, 0) and b = (10, 0) give t = 0.5 and a distance of 5.
float distanceToSegment(vec2<float> p, vec2<float> a, vec2<float> b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float squared = dx * dx + dy * dy;
  float t = squared > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / squared : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

class PolylineDrawableGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table must be filled before the scale below and the builds read it.
    ZoomScaleTable::fill();
    style.prepareLoad(0, scratch.path() + "/", scratch / "style.json", 0, 0);
    style.loadFromText(kStyle);
    slot.store(&style);
    view.zoom = kZoom;
    // The scale doubles with each zoom level from the table's zoom-0 value, here 2^16.5 times it.
    view.scale = ZoomScaleTable::scale(0) * std::exp2(kZoom);
    view.density = 1.0f;
    view.viewportWidth = kSize;
    view.viewportHeight = kSize;
  }

  void centreOn(double x, double y) {
    view.centerX = x;
    view.centerY = y;
    // Reach is one full viewport width in map units, so the visible area extends a whole viewport
    // on each side of the centre, twice what the screen shows.
    const auto reach = static_cast<int32_t>(kSize / view.scale);
    view.visibleAreas[0] = {static_cast<int32_t>(x) - reach, static_cast<int32_t>(y) - reach,
                            static_cast<int32_t>(x) + reach, static_cast<int32_t>(y) + reach};
  }

  // Pixels from map units: the centre maps to (256, 256), and both axes keep the sign of the map's
  // axes.
  vec2<float> toScreen(double x, double y) const {
    return {static_cast<float>(kSize / 2.0 + (x - view.centerX) * view.scale),
            static_cast<float>(kSize / 2.0 + (y - view.centerY) * view.scale)};
  }

  // Builds `points` (Mercator) as `type` and draws the queue on a white framebuffer.
  platform::RGBAImage draw(const std::vector<vec2<double>>& points, int type, const char* png) {
    // Offsets from the first point stay small, so float keeps far more of their precision than it
    // would for Mercator coordinates near a million. queue.draw is then given the first point as
    // its origin.
    std::vector<vec2<float>> relative;
    for (const vec2<double>& p : points) {
      relative.push_back(
          {static_cast<float>(p.x - points[0].x), static_cast<float>(p.y - points[0].y)});
    }
    // The GL layer starts first, as in the engine: builds read its dash support and pattern rows.
    auto started = gl->run([] {
      ShaderSetup shaders{bundleShaderFolder()};
      // The shader library must be started before the build, and init is expected to return 1.
      EXPECT_EQ(ShaderLibrary::instance().init(shaders), 1);
    });
    EXPECT_TRUE(started.ok());
    RenderQueue queue;
    EXPECT_TRUE(
        PolylineDrawable::buildFromPoints(builder, relative, queue, view, type, 0, true, nullptr));
    platform::RGBAImage image;
    auto done = gl->run([&] {
      {
        // The target lives in its own block so that it is gone before the shader library is reset.
        // The image is read, and the queue's GL buffers released, while both still exist.
        DrawTarget target(kSize, kSize, kBackground);
        useFrameBlending();
        MatrixStack& matrices = ShaderLibrary::instance().matrices();
        matrices.matrixMode(kMatrixProjection);
        matrices.loadIdentity();
        // A ±256 projection with identity model-view makes one unit one pixel with the origin at
        // the screen centre, which matches the kSize / 2 offset in toScreen.
        matrices.ortho(-kSize / 2.0f, kSize / 2.0f, -kSize / 2.0f, kSize / 2.0f, -1000.0f, 1000.0f);
        matrices.matrixMode(kMatrixModelView);
        queue.draw(view, false, points[0].x, points[0].y, true, nullptr, true, true);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        image = target.read();
        queue.releaseGLBuffers();
      }
      ShaderLibrary::instance().reset();
    });
    EXPECT_TRUE(done.ok());
    // Writing the PNG happens only when the variable names a folder.
    if (const char* out = std::getenv("YPK_WRITE_PNG")) {
      platform::writePNG(std::filesystem::path(out) / png, image);
    }
    return image;
  }

  RGBA at(const platform::RGBAImage& image, vec2<float> p) const {
    // Flooring picks the pixel that contains the point.
    return pixelAt(image, static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
  }

  ScratchFolder scratch;
  StyleCollection style;
  StyleCollectionSlot slot{nullptr};
  TileRenderBuilder builder{&slot, nullptr};
  VXViewState view;
  // Members are built in declaration order, so the slot exists before the builder takes its
  // address.
  std::unique_ptr<platform::GLThread> gl = startGLThread();
};

// Reads every road tile of the Monaco data and keeps the longest element whose first segment has
// the primary type, then centres the view on its middle point.
TEST_F(PolylineDrawableGLTest, OutlinedRoadFromPointsReadsFillOutlineAndBackground) {
  MonacoMapCopy monaco;
  ASSERT_TRUE(monaco.available()) << "compiled Monaco data missing";
  MapVersionRegistry registry;
  MapAccess access(monaco.parameters, 0, registry);
  const RoadAttributeTable attributes = access.getAttributes(0);
  std::vector<std::vector<vec2<double>>> elements;
  std::size_t best = 0;
  double bestLength = 0.0;
  for (const auto& entry : std::filesystem::directory_iterator(monaco.cacheFolder())) {
    if (entry.path().extension() != ".rng") {
      continue;
    }
    // The file's stem is the tile id in decimal.
    const auto id = static_cast<uint32_t>(std::strtoul(entry.path().stem().c_str(), nullptr, 10));
    const auto tile = access.getRoadTile(0, id, 255, RoadTileDecodeOptions::kElementBoxes);
    ASSERT_NE(tile, nullptr);
    for (uint32_t e = 0; e < tile->elements.size(); ++e) {
      const MercatorPosition* begin = nullptr;
      const MercatorPosition* end = nullptr;
      tile->getRoadPoints(e, begin, end);
      std::vector<vec2<double>> points;
      double length = 0.0;
      for (const MercatorPosition* p = begin; p < end; ++p) {
        points.push_back(
            {static_cast<double>(p->x) + tile->box.x0, static_cast<double>(p->y) + tile->box.y0});
        if (p > begin) {
          length += std::hypot(static_cast<double>(p->x) - (p - 1)->x,
                               static_cast<double>(p->y) - (p - 1)->y);
        }
      }
      const RoadSegment& segment = tile->segments[tile->elements[e].firstSegment];
      if (attributes.type(segment.attributeIndex) == kPrimary && length > bestLength) {
        bestLength = length;
        // best indexes elements, which holds every element read, not only the primary ones.
        best = elements.size();
      }
      elements.push_back(std::move(points));
    }
  }
  ASSERT_GT(bestLength, 0.0);
  const std::vector<vec2<double>>& road = elements[best];
  centreOn(road[road.size() / 2].x, road[road.size() / 2].y);

  std::vector<vec2<float>> relative;
  for (const vec2<double>& p : road) {
    relative.push_back({static_cast<float>(p.x - road[0].x), static_cast<float>(p.y - road[0].y)});
  }
  RenderQueue stamped;
  ASSERT_TRUE(
      PolylineDrawable::buildFromPoints(builder, relative, stamped, view, 12, 0, true, nullptr));
  // A build at zoom 16.5 stamps the integer zoom 16 and that zoom's scale. There are 19 style
  // records, and record 16 matches record 12.16's fill width of 10.
  EXPECT_EQ(stamped.styleZoom, 16);
  EXPECT_EQ(stamped.density, 1.0f);
  EXPECT_EQ(stamped.buildScale, ZoomScaleTable::scale(16));
  EXPECT_EQ(stamped.dirty, 1);
  ASSERT_EQ(stamped.styleRecords.size(), 19u);
  EXPECT_EQ(stamped.styleRecords[16], 10.0f);
  EXPECT_FALSE(stamped.pendingFrontItems.empty());

  const platform::RGBAImage image = draw(road, 12, "polyline-road.png");
  int checked = 0;
  for (std::size_t i = 1; i < road.size(); ++i) {
    const vec2<float> a = toScreen(road[i - 1].x, road[i - 1].y);
    const vec2<float> b = toScreen(road[i].x, road[i].y);
    const float length = std::hypot(b.x - a.x, b.y - a.y);
    const vec2<float> mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
    // Left out are segments under 4 px, whose normal is unreliable, and midpoints within 30 px of
    // the image edges.
    if (length < 4.0f || mid.x < 30 || mid.y < 30 || mid.x > kSize - 30 || mid.y > kSize - 30) {
      continue;
    }
    const vec2<float> first = toScreen(road.front().x, road.front().y);
    const vec2<float> last = toScreen(road.back().x, road.back().y);
    // Within 20 px of either end of the road, the caps may change what lies across the line.
    bool clear = std::hypot(mid.x - first.x, mid.y - first.y) > 20.0f &&
                 std::hypot(mid.x - last.x, mid.y - last.y) > 20.0f;
    // The road's own other segments, which may come back close.
    for (std::size_t j = 1; j < road.size() && clear; ++j) {
      // Segments i - 1, i and i + 1 share an end with segment i and always lie close to it, so
      // they are not counted as coming back.
      if (j + 1 >= i && j <= i + 1) {
        continue;
      }
      clear = distanceToSegment(mid, toScreen(road[j - 1].x, road[j - 1].y),
                                toScreen(road[j].x, road[j].y)) > 20.0f;
    }
    if (!clear) {
      continue;
    }
    // Unit normal of the segment on screen; across(d) steps d pixels from the midpoint along it.
    const vec2<float> n{-(b.y - a.y) / length, (b.x - a.x) / length};
    const auto across = [&](float d) { return vec2<float>{mid.x + n.x * d, mid.y + n.y * d}; };
    // Samples that the neighbouring segments' own bands may reach at a bend are left out.
    const auto alone = [&](vec2<float> p) {
      // 9 px is more than the 8 px an outlined band reaches from its centre line: half the 10 px
      // fill plus the 3 px outline.
      for (std::size_t j = 1; j < road.size(); ++j) {
        if (j != i && distanceToSegment(p, toScreen(road[j - 1].x, road[j - 1].y),
                                        toScreen(road[j].x, road[j].y)) <= 9.0f) {
          return false;
        }
      }
      return true;
    };
    // 0 and ±3.5 lie within the fill's half width of 5.
    for (const float d : {0.0f, -3.5f, 3.5f}) {
      EXPECT_LE(channelDistance(at(image, across(d)), kFill), 2) << "fill " << i << " " << d;
    }
    for (const float d : {-6.5f, 6.5f, -10.0f, 10.0f}) {
      if (!alone(across(d))) {
        continue;
      }
      // ±6.5 falls in the outline band between 5 and 8 px and is allowed 2 levels of blending. ±10
      // is past the band and must be exact background.
      const RGBA wanted = std::fabs(d) < 8.0f ? kOutline : kBackground;
      EXPECT_LE(channelDistance(at(image, across(d)), wanted), std::fabs(d) < 8.0f ? 2 : 0)
          << "at " << d << " from midpoint " << i;
    }
    ++checked;
  }
  EXPECT_GT(checked, 0);
  // Records the number of midpoints checked in the test's output properties.
  RecordProperty("midpoints_checked", checked);
}

TEST_F(PolylineDrawableGLTest, AlternativeRouteTakesTheRouteColourAtFourFifthsWidth) {
  centreOn(1000000.0, 1000000.0);
  // Type 31 draws with the builder's colour instead of a record colour.
  builder.colour = GLColor{0.0f, 0.6f, 0.0f, 1.0f};
  const std::vector<vec2<float>> points{{0.0f, 0.0f}, {300.0f, 0.0f}, {300.0f, 200.0f}};
  RenderQueue queue;
  ASSERT_TRUE(
      PolylineDrawable::buildFromPoints(builder, points, queue, view, 31, 0, true, nullptr));
  // currentStyle still holds what the last build resolved, so its fill width of 8 and outline
  // colour can be read afterwards.
  EXPECT_FLOAT_EQ(builder.currentStyle.line.fillWidth, 8.0f);
  EXPECT_EQ(builder.currentStyle.line.fillColor.value, builder.colour);
  const float lightness = GLColor::toHsl(builder.colour).lightness;
  EXPECT_NEAR(GLColor::toHsl(builder.currentStyle.line.outlineColor.value).lightness,
              lightness - 0.2f, 0.005f);
  ASSERT_FALSE(queue.pendingFrontItems.empty());
  EXPECT_EQ(queue.pendingFrontItems[0]->colour, builder.colour);
  // The body is a fifth narrower than the plain route's, whatever the item adds around it.
  const float alternativeWidth = queue.pendingFrontItems[0]->lineWidth;
  RenderQueue plain;
  ASSERT_TRUE(PolylineDrawable::buildFromPoints(builder, points, plain, view, 3, 0, true, nullptr));
  ASSERT_FALSE(plain.pendingFrontItems.empty());
  // The plain route, type 3, has a 10 px record, so the alternative is narrower by 0.2 × 10 = 2.
  EXPECT_FLOAT_EQ(alternativeWidth, plain.pendingFrontItems[0]->lineWidth - 0.2f * 10.0f);
  // Type 5 has a record but is not drawn this way: the queue is cleared.
  EXPECT_FALSE(
      PolylineDrawable::buildFromPoints(builder, points, queue, view, 5, 0, true, nullptr));
  EXPECT_TRUE(queue.pendingFrontItems.empty());
  // Clearing the queue also sets its style zoom back to -1.
  EXPECT_EQ(queue.styleZoom, -1);
}

// Pattern "1,1" measures in whole line widths: 6 px of blue, then 6 px of the background.
TEST_F(PolylineDrawableGLTest, DashedTrackAlternatesAtThePatternPeriod) {
  centreOn(1000000.0, 1000000.0);
  // The line spans 100 px on each side of the centre, 200 px in all.
  const double half = 100.0 / view.scale;
  const std::vector<vec2<double>> line{{1000000.0 - half, 1000000.0},
                                       {1000000.0 + half, 1000000.0}};
  const platform::RGBAImage image = draw(line, 11, "polyline-dashed.png");
  struct Run {
    bool blue;
    int first;
    int length;
  };
  std::vector<Run> runs;
  for (int x = kSize / 2 - 100; x < kSize / 2 + 100; ++x) {
    // Antialiased dash ends count for the colour they are nearer to.
    const RGBA pixel = pixelAt(image, x, kSize / 2);
    // Each pixel counts as a dash or a gap by whichever colour it is nearer to, and a new run
    // starts at each change.
    const bool blue = channelDistance(pixel, kBlue) < channelDistance(pixel, kBackground);
    if (runs.empty() || runs.back().blue != blue) {
      runs.push_back({blue, x, 0});
    }
    ++runs.back().length;
  }
  // 200 px at 6 px a run gives about 33 runs, so 20 leaves room for edge effects.
  ASSERT_GE(runs.size(), 20u);
  // The first and last runs are cut by the sampled stretch's ends.
  for (std::size_t i = 1; i + 1 < runs.size(); ++i) {
    EXPECT_NEAR(runs[i].length, 6, 1) << (runs[i].blue ? "dash " : "gap ") << i;
    // The middle of a run is away from its antialiased ends, so it must be close to the pure
    // colour.
    const RGBA middle = pixelAt(image, runs[i].first + runs[i].length / 2, kSize / 2);
    EXPECT_LE(channelDistance(middle, runs[i].blue ? kBlue : kBackground), 2) << i;
  }
}

TEST_F(PolylineDrawableGLTest, BothEndsOfAStraightLineAreCapped) {
  centreOn(1000000.0, 1000000.0);
  // The line runs from pixel 196 to 316 along the middle row.
  const double half = 60.0 / view.scale;
  const std::vector<vec2<double>> line{{1000000.0 - half, 1000000.0},
                                       {1000000.0 + half, 1000000.0}};
  const platform::RGBAImage image = draw(line, 12, "polyline-caps.png");
  // Pixels 192 and 319 are 4 and 3 px past the ends, inside the 5 px a cap adds. Pixel 176 is 20
  // px past the left end and must be untouched background.
  EXPECT_LE(channelDistance(pixelAt(image, kSize / 2 - 64, kSize / 2), kFill), 2);
  EXPECT_LE(channelDistance(pixelAt(image, kSize / 2 + 63, kSize / 2), kFill), 2);
  EXPECT_EQ(channelDistance(pixelAt(image, kSize / 2 - 80, kSize / 2), kBackground), 0);
}

}  // namespace
