/*
 * Builds the Monaco shape tiles that touch a 512-pixel square view at zoom 13 and keeps each drawn
 * feature's points in view-centred Mercator units. From that geometry alone it picks one grid
 * pixel lying well inside the sea and one well inside a land-use area, with no other area or line
 * near either. On the GL thread it then draws each tile's area queue for every code of the zoom,
 * starting from the end of the code list, into an offscreen target. It checks that both pixels
 * read their style's fill colour. SetUp must run the fixture, start the GL thread and load the
 * shaders before buildView runs, and TearDown drops the tiles and shaders on that same thread.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/image/PNGWriter.h"
#include "shared/vxcc/base/geometry/PointInPolygon.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/ShapeTile.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/items/tiles/ShapeRenderTile.h"
#include "shared/vxcc/items/tiles/TileRenderBuilder.h"
#include "shared/vxcc/state/ZoomScaleTable.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/render/MonacoTileFixture.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

// The Monaco shape tiles of a zoom-13 view drawn through their queues into a 512 × 512
// framebuffer: the sea and a land-use area read their style's fill colours. With
// YPK_WRITE_PNG naming a folder, the frame is written there as a picture.
namespace {

// Component mask with every bit set, passed to getShapeTile for each tile.
constexpr uint8_t kAllComponents = 255;
// Width and height of both the viewport and the framebuffer, in pixels.
constexpr int kSide = 512;
// Style codes of the two areas looked for; findPixel matches them against feature codes and fillOf
// against style records.
constexpr uint16_t kSea = 1012;
constexpr uint16_t kLandUse = 1001;
// A pixel is taken only when every point this far around it classifies the same.
constexpr double kMarginPixels = 6.0;

// One line or polygon of a drawn code, copied out of a shape tile so pixels can be classified
// without the GL objects. For an area, rings holds the point count of each ring, taken in order
// from points.
struct Feature {
  uint16_t code;
  bool area;
  std::vector<vec2<float>> points;  // Mercator, relative to the view centre
  std::vector<uint16_t> rings;
};

// Even-odd test: each ring containing the point flips the result, so a point inside both an outer
// ring and its hole comes out outside. A ring whose size would run past the stored points ends the
// scan, and only the rings before it count.
bool insideArea(const Feature& feature, float x, float y) {
  int inside = 0;
  std::size_t first = 0;
  for (const uint16_t size : feature.rings) {
    if (first + size > feature.points.size()) {
      break;
    }
    inside ^= pointInPolygonScan(x, y, feature.points.data() + first, size);
    first += size;
  }
  return inside != 0;
}

double distanceToLine(const Feature& feature, float x, float y) {
  // Starts huge, so a feature with fewer than two points has no segments and never rejects a
  // pixel.
  double best = 1e30;
  for (std::size_t i = 1; i < feature.points.size(); ++i) {
    const vec2<float>& a = feature.points[i - 1];
    const vec2<float>& b = feature.points[i];
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = dx * dx + dy * dy;
    // t projects the point onto the segment as a fraction of its length and is clamped so the
    // nearest point stays on the segment; a zero-length segment uses its start. For example, a
    // segment from (0,0) to (10,0) and the point (15,3) give t = 1.5, which is clamped to 1, so
    // the distance is hypot(-5, 3) ≈ 5.83.
    double t = length > 0.0 ? ((x - a.x) * dx + (y - a.y) * dy) / length : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(a.x + t * dx - x, a.y + t * dy - y));
  }
  return best;
}

class AreaPixelsGLTest : public MonacoTileFixture {
 protected:
  void SetUp() override {
    ZoomScaleTable::fill();
    // A fatal failure in the fixture's SetUp stops here rather than going on without map data.
    ASSERT_NO_FATAL_FAILURE(MonacoTileFixture::SetUp());
    gl = startGLThread();
    ASSERT_NE(gl, nullptr);
    // A failed ASSERT inside this job still fails the test, but it only leaves the lambda.
    onGL([] {
      ShaderSetup shaders{bundleShaderFolder()};
      ASSERT_EQ(ShaderLibrary::instance().init(shaders), 1);
    });
  }

  void TearDown() override {
    // If startGLThread failed, there is no GL thread to release anything on.
    if (gl != nullptr) {
      // Tiles are dropped before the shader library reset, both inside one job on the GL thread.
      onGL([this] {
        tiles.clear();
        ShaderLibrary::instance().reset();
      });
    }
  }

  template <typename Job>
  void onGL(Job&& job) {
    // A run that reports failure fails the test with its error text; the ASSERT returns only from
    // onGL.
    auto done = gl->run(std::forward<Job>(job));
    ASSERT_TRUE(done.ok()) << done.error();
  }

  // The view over the extract's centre, its shape tiles built and their features kept.
  VXViewState buildView(float zoom) {
    VXViewState view;
    const TileBox box = MonacoMapCopy::box();
    // Midpoint of the extract's tile box, in the same Mercator units as the tiles.
    view.centerX = (static_cast<double>(box.x0) + box.x1) / 2.0;
    view.centerY = (static_cast<double>(box.y0) + box.y1) / 2.0;
    view.zoom = zoom;
    // One pixel covers 2^(17 - zoom) units: at zoom 13 the scale is 1/16, so half below is 256 ×
    // 16 = 4096 units.
    view.scale = static_cast<float>(std::exp2(zoom - 17.0));
    view.density = 1.0f;
    view.viewportWidth = kSide;
    view.viewportHeight = kSide;
    const double half = kSide / 2.0 / view.scale;
    // Square of visible units around the centre, truncated to integers; only tiles whose box
    // touches it are built.
    view.visibleAreas[0] = {static_cast<int32_t>(view.centerX - half),
                            static_cast<int32_t>(view.centerY - half),
                            static_cast<int32_t>(view.centerX + half),
                            static_cast<int32_t>(view.centerY + half)};
    const auto content = style.snapshot();
    // Codes the style draws at this zoom; features of other codes are not recorded.
    const auto& drawn = content->shapeCodes[static_cast<std::size_t>(zoom)];
    for (const auto& entry : std::filesystem::directory_iterator(monaco.cacheFolder())) {
      if (entry.path().extension() != ".sng") {
        continue;
      }
      // Tile id comes from the decimal file stem; strtoul gives 0 for a stem that is not a number.
      const auto id = static_cast<uint32_t>(std::strtoul(entry.path().stem().c_str(), nullptr, 10));
      std::shared_ptr<ShapeTile> data = access->getShapeTile(0, id, kAllComponents);
      // Missing tiles and tiles wholly outside the visible square are skipped; a box that only
      // touches an edge still counts.
      if (data == nullptr || data->box.x1 < view.visibleAreas[0].minX ||
          data->box.x0 > view.visibleAreas[0].maxX || data->box.y1 < view.visibleAreas[0].minY ||
          data->box.y0 > view.visibleAreas[0].maxY) {
        continue;
      }
      auto tile = std::make_shared<ShapeRenderTile>();
      // The tile is kept even if build reports failure, so the draw below sees every loaded tile.
      EXPECT_TRUE(tile->build(data, *builder, view));
      tiles.push_back(tile);
      // Tile points are relative to the tile box origin; adding the origin and subtracting the
      // view centre gives the same units findPixel uses.
      const auto toView = [&](const MercatorPosition& p) {
        return vec2<float>(static_cast<float>(p.x + data->box.x0 - view.centerX),
                           static_cast<float>(p.y + data->box.y0 - view.centerY));
      };
      for (const auto& [code, range] : data->featureIndex) {
        if (std::find(drawn.begin(), drawn.end(), code) == drawn.end()) {
          continue;
        }
        // Each code's lines and polygons are consecutive index ranges in the tile, and each one
        // becomes its own Feature.
        for (int line = range.firstLine; line < range.firstLine + range.lineCount; ++line) {
          int32_t first = 0;
          int32_t end = 0;
          data->getElementRange(line, first, end);
          Feature feature{code, false, {}, {}};
          for (int32_t i = first; i < end; ++i) {
            feature.points.push_back(toView(data->points[static_cast<std::size_t>(i)]));
          }
          features.push_back(std::move(feature));
        }
        for (int polygon = range.firstPolygon; polygon < range.firstPolygon + range.polygonCount;
             ++polygon) {
          int32_t first = 0;
          int32_t end = 0;
          data->getPolygonRange(polygon, first, end);
          Feature feature{code, true, {}, {}};
          for (int32_t i = first; i < end; ++i) {
            feature.points.push_back(toView(data->points[static_cast<std::size_t>(i)]));
          }
          // Ring sizes are copied in order so insideArea can walk the polygon's points ring by
          // ring.
          for (const int16_t size : data->polygons[static_cast<std::size_t>(polygon)].ringSizes) {
            feature.rings.push_back(static_cast<uint16_t>(size));
          }
          features.push_back(std::move(feature));
        }
      }
    }
    return view;
  }

  // Which single area code covers the point, when no other area or line comes near it.
  std::optional<uint16_t> soleArea(float x, float y, float unitsPerPixel) const {
    std::optional<uint16_t> found;
    // Margin in Mercator units: at zoom 13 it is 6 pixels × 16 units = 96 units.
    const float margin = static_cast<float>(kMarginPixels) * unitsPerPixel;
    for (const Feature& feature : features) {
      if (!feature.area) {
        // Any line this close makes the pixel ambiguous, whatever areas cover it.
        if (distanceToLine(feature, x, y) < margin) {
          return std::nullopt;
        }
        continue;
      }
      int hits = 0;
      // The centre and four points one margin away along each axis.
      for (const auto& [dx, dy] : {std::pair{0.0f, 0.0f}, {margin, 0.0f}, {-margin, 0.0f},
                                   {0.0f, margin}, {0.0f, -margin}}) {
        hits += insideArea(feature, x + dx, y + dy) ? 1 : 0;
      }
      // An area touching none of the five points has no bearing on this pixel.
      if (hits == 0) {
        continue;
      }
      // Partial cover means an edge is near, and a second covering area means overlap; either way
      // the pixel cannot tell which fill it shows.
      if (hits != 5 || found.has_value()) {
        return std::nullopt;
      }
      found = feature.code;
    }
    return found;
  }

  // The first grid pixel whose point lies in `code` alone; false when none does.
  bool findPixel(uint16_t code, float scale, int& px, int& py) const {
    // Every 8th pixel, 16 pixels clear of each border, row by row; the first match wins.
    for (int y = 16; y < kSide - 16; y += 8) {
      for (int x = 16; x < kSide - 16; x += 8) {
        // Pixel centre to view-centred units: at scale 1/16, pixel 16 maps to (16.5 - 256) × 16 =
        // -3832.
        const float mx = (static_cast<float>(x) + 0.5f - kSide / 2.0f) / scale;
        const float my = (static_cast<float>(y) + 0.5f - kSide / 2.0f) / scale;
        if (soleArea(mx, my, 1.0f / scale) == code) {
          px = x;
          py = y;
          return true;
        }
      }
    }
    return false;
  }

  RGBA fillOf(uint16_t code, int zoom) {
    const auto record = style.findStyle(StyleCollection::StyleMap::Styles, code,
                                        static_cast<uint16_t>(zoom));
    // A code with no style record at this zoom yields a default-constructed GLColor.
    const GLColor colour = record != nullptr ? record->polygon.fillColor.value : GLColor{};
    // Each channel is clamped to 0–1, scaled and rounded: 0.5 gives lround(127.5) = 128.
    const auto byte = [](float value) {
      return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    };
    return {byte(colour.r), byte(colour.g), byte(colour.b), byte(colour.a)};
  }

  // Stays null if startGLThread failed, which TearDown checks before running anything.
  std::unique_ptr<platform::GLThread> gl;
  // Kept alive after buildView so their area queues can be drawn on the GL thread.
  std::vector<std::shared_ptr<ShapeRenderTile>> tiles;
  // Lines and areas of drawn codes in view-centred units, filled by buildView and read by
  // soleArea.
  std::vector<Feature> features;
};

TEST_F(AreaPixelsGLTest, SeaAndLandUseReadTheirFillColours) {
  const VXViewState view = buildView(13.0f);
  ASSERT_FALSE(tiles.empty());
  int seaX = 0;
  int seaY = 0;
  // Both pixels are chosen from geometry before anything is drawn.
  ASSERT_TRUE(findPixel(kSea, view.scale, seaX, seaY)) << "no sea pixel in the view";
  int landX = 0;
  int landY = 0;
  ASSERT_TRUE(findPixel(kLandUse, view.scale, landX, landY)) << "no land-use pixel in the view";
  const auto content = style.snapshot();
  const auto& codes = content->shapeCodes[13];

  onGL([&] {
    // Offscreen 512 × 512 target, given opaque black.
    DrawTarget target(kSide, kSide, {0, 0, 0, 255});
    MatrixStack& matrices = ShaderLibrary::instance().matrices();
    matrices.matrixMode(kMatrixProjection);
    matrices.loadIdentity();
    // Orthographic projection spanning ±256 on both axes: one unit per target pixel, centred on
    // the view.
    matrices.ortho(-kSide / 2.0f, kSide / 2.0f, -kSide / 2.0f, kSide / 2.0f, -1.0f, 1.0f);
    // Codes are walked from the end of the zoom's list, and for each code every tile's queue for
    // it is drawn before moving to the next code.
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
      for (const auto& tile : tiles) {
        RenderQueue* queue = tile->areaQueues.find(static_cast<uint16_t>(*code));
        if (queue != nullptr) {
          queue->draw(view, false, tile->originX, tile->originY, true, nullptr, true, true);
        }
      }
    }
    const auto image = target.read();
    // The picture is written only when the variable is set, and it does not affect the checks.
    if (const char* out = std::getenv("YPK_WRITE_PNG")) {
      platform::writePNG(std::filesystem::path(out) / "areas_zoom13.png", image);
    }
    // Alpha is not compared; only red, green and blue must be within 2 of the style's bytes.
    for (const auto& [x, y, code] : {std::tuple{seaX, seaY, kSea}, {landX, landY, kLandUse}}) {
      const RGBA read = pixelAt(image, x, y);
      const RGBA expected = fillOf(code, 13);
      for (int channel = 0; channel < 3; ++channel) {
        EXPECT_NEAR(read[static_cast<std::size_t>(channel)],
                    expected[static_cast<std::size_t>(channel)], 2)
            << "code " << code << " at " << x << "," << y << " channel " << channel;
      }
    }
  });
}

}  // namespace
