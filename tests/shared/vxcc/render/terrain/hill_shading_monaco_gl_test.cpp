// Hill shading in whole flat frames over Monaco and the heights the map compiler interpolates
// from the extract: the sea keeps its colour, high ground is shaded below zoom 16 and shows its
// plain fill from zoom 16 on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/frame/ShapeLayerCodes.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"

namespace {

constexpr int kSeaCode = 1012;

class HillShadingMonacoTest : public MonacoEngineGLTest {
 protected:
  HillShadingMonacoTest()
      : MonacoEngineGLTest(
            MonacoEngineOptions{.log = false, .worldTextures = false, .labels = false}) {}

  // The flat view centred on a Mercator point, drawn until its tiles are complete.
  platform::RGBAImage show(const vec2<double>& at, float zoom) {
    const vec2<double> gps = mercatorToGPS(at.x, at.y);
    VX_SetViewPosition(gps.x, gps.y, 0, 0);
    VX_SetZoom(zoom, 0, 0);
    renderUntilComplete();
    render();
    return gl->run([this] { return target.value().readPixels().value(); }).value();
  }

  static float height(const vec2<double>& at) {
    return VXEngineState::instance().mapAccess->elevationManager().getElevation(
        at.x, at.y, ElevationManager::kQueryLevel, ElevationManager::kAllComponents, false);
  }

  static RGBA fillOf(int32_t code, int zoom) {
    const auto record = VXEngineState::instance().currentStyle.load()->findStyle(
        StyleCollection::StyleMap::Styles, static_cast<uint16_t>(code),
        static_cast<uint16_t>(zoom));
    const GLColor colour = record != nullptr ? record->polygon.fillColor.value : GLColor{};
    return RGBA{static_cast<uint8_t>(std::lround(colour.r * 255.0f)),
                static_cast<uint8_t>(std::lround(colour.g * 255.0f)),
                static_cast<uint8_t>(std::lround(colour.b * 255.0f)), 255};
  }

  // The fills of the area codes of a zoom that `pick` keeps.
  template <typename Pick>
  static std::vector<RGBA> fills(int zoom, Pick&& pick) {
    const auto content = VXEngineState::instance().currentStyle.load()->snapshot();
    std::vector<RGBA> colours;
    for (const int32_t code : pick(content->shapeCodes[static_cast<std::size_t>(zoom)])) {
      colours.push_back(fillOf(code, zoom));
    }
    return colours;
  }

  // The screen pixel of a Mercator point in the last frame.
  static RGBA pixelAt(const platform::RGBAImage& image, const vec2<double>& at) {
    double x = 0.0;
    double y = 0.0;
    renderer().frameView().mercatorToScreen(at.x, at.y, x, y);
    const auto p = image.pixel(static_cast<int>(x), static_cast<int>(y));
    return RGBA{p[0], p[1], p[2], p[3]};
  }
};

bool near(const RGBA& a, const RGBA& b, int tolerance) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(a[c] - b[c]) > tolerance) {
      return false;
    }
  }
  return true;
}

bool nearAny(const RGBA& colour, const std::vector<RGBA>& colours, int tolerance) {
  return std::any_of(colours.begin(), colours.end(),
                     [&](const RGBA& other) { return near(colour, other, tolerance); });
}

TEST_F(HillShadingMonacoTest, TheSeaKeepsItsFillAndHighGroundIsShadedUntilZoom16) {
  // Points of the hills above Monaco whose ground lies above 100 m.
  std::vector<vec2<double>> high;
  for (double longitude = 7.40; longitude <= 7.46; longitude += 0.006) {
    for (double latitude = 43.745; latitude <= 43.77; latitude += 0.005) {
      const vec2<double> at = gpsToMercator(longitude, latitude);
      if (height(at) > 100.0f) {
        high.push_back(at);
      }
    }
  }
  ASSERT_FALSE(high.empty());
  const vec2<double> sea = gpsToMercator(7.43, 43.725);
  const platform::RGBAImage overview = show(high.front(), 13.0f);
  ASSERT_TRUE(renderer().frameSetup().shading.visible);
  EXPECT_TRUE(near(pixelAt(overview, sea), fillOf(kSeaCode, 13), 1));

  // A high point whose ground is a shaded area at zoom 16: its plain fill there, and none of
  // the plain fills of zoom 13 where it is shaded.
  const auto shadedCodes = [](const std::vector<int32_t>& codes) {
    return hillShadedCodes(codes, 16.0f);
  };
  const auto allCodes = [](const std::vector<int32_t>& codes) { return codes; };
  const std::vector<RGBA> shadedFills16 = fills(16, shadedCodes);
  const std::vector<RGBA> fills13 = fills(13, allCodes);
  int checked = 0;
  for (std::size_t i = 0; i < high.size() && checked == 0;
       i += std::max<std::size_t>(1, high.size() / 6)) {
    const platform::RGBAImage close = show(high[i], 16.0f);
    EXPECT_FALSE(renderer().frameSetup().shading.visible);
    const RGBA plain = pixelAt(close, high[i]);
    if (!nearAny(plain, shadedFills16, 2)) {
      continue;
    }
    const platform::RGBAImage far = show(high[i], 13.0f);
    const RGBA shaded = pixelAt(far, high[i]);
    EXPECT_FALSE(nearAny(shaded, fills13, 2))
        << int(shaded[0]) << "," << int(shaded[1]) << "," << int(shaded[2]) << " at "
        << height(high[i]) << " m";
    ++checked;
  }
  EXPECT_EQ(checked, 1) << "no high ground covered by a shaded area";
}

TEST_F(HillShadingMonacoTest, NoPixelOfTheOpenSeaIsShadedAtZoom13) {
  const platform::RGBAImage frame = show(gpsToMercator(7.42, 43.725), 13.0f);
  ASSERT_TRUE(renderer().frameSetup().shading.visible);
  // Far from the spot heights the ground is flat on both sides of the extract's southern edge
  // at 43.71 degrees: the sea areas inside keep their fill, and whatever is drawn outside is
  // not shaded either. Each side's largest difference in any channel, and where.
  struct Side {
    RGBA plain;
    int worst = 0;
    vec2<double> at{};
    int pixels = 0;
  };
  Side inside{fillOf(kSeaCode, 13)};
  Side beyond{pixelAt(frame, gpsToMercator(7.42, 43.705))};
  for (double longitude = 7.385; longitude <= 7.455; longitude += 0.0005) {
    for (double latitude = 43.7005; latitude <= 43.716; latitude += 0.0005) {
      if (std::fabs(latitude - 43.71) < 0.001) {
        continue;  // the box's edge between the two
      }
      Side& side = latitude > 43.71 ? inside : beyond;
      const RGBA seen = pixelAt(frame, gpsToMercator(longitude, latitude));
      for (int c = 0; c < 3; ++c) {
        const int difference = std::abs(seen[c] - side.plain[c]);
        if (difference > side.worst) {
          side.worst = difference;
          side.at = {longitude, latitude};
        }
      }
      ++side.pixels;
    }
  }
  EXPECT_LE(inside.worst, 3) << "at " << inside.at.x << "," << inside.at.y;
  EXPECT_LE(beyond.worst, 3) << "at " << beyond.at.x << "," << beyond.at.y;
  EXPECT_GT(inside.pixels, 1000);
  EXPECT_GT(beyond.pixels, 1000);
}

}  // namespace
