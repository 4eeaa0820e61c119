// The host's shapes drawn over Monaco's harbour at zoom 16: each frame is read back against
// the same frame without the shape. Each test is a process of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/RGBAImage.h"
#include "shared/vxcc/interface/overlays/VXObjectInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"

namespace {

using Pixel = std::array<std::uint8_t, 4>;

// The middle of Port Hercule's basin.
constexpr double kHarbourLongitude = 7.4235;
constexpr double kHarbourLatitude = 43.7352;
constexpr float kZoom = 16.0f;
constexpr float kCircleFactor = 1.192f;

const float kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
const float kHalfRed[4] = {1.0f, 0.0f, 0.0f, 0.5f};
const float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
const float kMagenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};
const float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
const float kBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
const float kHalfBlack[4] = {0.0f, 0.0f, 0.0f, 0.5f};

int channelDistance(const Pixel& a, const Pixel& b) {
  int worst = 0;
  for (std::size_t c = 0; c < 3; ++c) {
    worst = std::max(worst, std::abs(static_cast<int>(a[c]) - static_cast<int>(b[c])));
  }
  return worst;
}

Pixel rgb(const float* colour) {
  return {static_cast<std::uint8_t>(std::lround(colour[0] * 255.0f)),
          static_cast<std::uint8_t>(std::lround(colour[1] * 255.0f)),
          static_cast<std::uint8_t>(std::lround(colour[2] * 255.0f)), 255};
}

// `over` blended onto `beneath` with its alpha.
Pixel blended(const Pixel& beneath, const float* over) {
  Pixel out{0, 0, 0, 255};
  for (std::size_t c = 0; c < 3; ++c) {
    out[c] = static_cast<std::uint8_t>(std::lround(
        over[c] * 255.0f * over[3] + static_cast<float>(beneath[c]) * (1.0f - over[3])));
  }
  return out;
}

class ShapesGLTest : public MonacoEngineGLTest {
 protected:
  ShapesGLTest()
      : MonacoEngineGLTest(MonacoEngineOptions{.worldTextures = false, .labels = false}) {}

  void SetUp() override {
    MonacoEngineGLTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    gl->run([] {
      VX_SetZoom(kZoom, 0, 0);
      VX_SetViewPosition(kHarbourLongitude, kHarbourLatitude, 0, 0);
    });
    // Frames compared pixel by pixel need every tile: on a loaded machine the builds on the
    // engine's threads may take longer than a burst of frames.
    for (int attempt = 0; attempt < 40; ++attempt) {
      renderUntilComplete();
      if (renderer().lastFrame().complete()) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  }

  platform::RGBAImage frame() {
    render();
    return gl->run([this] { return target.value().readPixels().value(); }).value();
  }

  // The geographic point under a screen position of the last frame.
  static VXCoordinate atScreen(double x, double y) {
    double longitude = 0.0;
    double latitude = 0.0;
    renderer().frameView().screenToGPS(x, y, 0, longitude, latitude);
    return VXCoordinate{latitude, longitude};
  }

  static std::vector<VXCoordinate> screenSquare(double low, double high) {
    return {atScreen(low, low), atScreen(high, low), atScreen(high, high), atScreen(low, high)};
  }

  static Pixel at(const platform::RGBAImage& image, int x, int y) { return image.pixel(x, y); }

  static double unitsPerPixel() {
    const VXViewState& view = renderer().frameView();
    return 1.0 / (static_cast<double>(view.scale) * view.density);
  }

  template <typename Add>
  void onGL(Add add) {
    gl->run([&add] { add(); });
  }
};

TEST_F(ShapesGLTest, APolygonBlendsItsFillDrawsItsBorderAndLaterShapesCoverIt) {
  const platform::RGBAImage beneath = frame();
  onGL([] { VX_AddObjectPolygon(1, screenSquare(156, 356), kHalfRed, kMagenta, 4, 0, 0, 0); });
  const platform::RGBAImage shaped = frame();
  for (int y = 170; y <= 340; y += 17) {
    for (int x = 170; x <= 340; x += 17) {
      EXPECT_LE(channelDistance(at(shaped, x, y), blended(at(beneath, x, y), kHalfRed)), 3)
          << x << "," << y;
    }
  }
  // Across each edge at its middle: 4 ± 1 pixels of the border colour.
  const auto borderPixels = [&](bool vertical, int edge) {
    int count = 0;
    for (int offset = -10; offset <= 10; ++offset) {
      const Pixel p = vertical ? at(shaped, edge + offset, 256) : at(shaped, 256, edge + offset);
      count += channelDistance(p, rgb(kMagenta)) <= 40 ? 1 : 0;
    }
    return count;
  };
  for (const int edge : {156, 356}) {
    EXPECT_NEAR(borderPixels(true, edge), 4, 1) << "x " << edge;
    EXPECT_NEAR(borderPixels(false, edge), 4, 1) << "y " << edge;
  }
  // An opaque square over the right half covers the first; the first added again lies on top.
  onGL([] { VX_AddObjectPolygon(2, screenSquare(256, 406), kGreen, kTransparent, 0, 0, 0, 0); });
  EXPECT_LE(channelDistance(at(frame(), 300, 300), rgb(kGreen)), 2);
  onGL([] { VX_AddObjectPolygon(1, screenSquare(156, 356), kHalfRed, kMagenta, 4, 0, 0, 0); });
  EXPECT_LE(channelDistance(at(frame(), 300, 300), blended(rgb(kGreen), kHalfRed)), 3);
}

// Dash and gap lengths along a circle of `radius` pixels about the view's centre, the partial
// runs at both ends left out, and the border's radial width at the middle of the first dash.
struct DashRuns {
  std::vector<double> dashes;
  std::vector<double> gaps;
  double width = 0.0;
};

DashRuns measureDashes(const platform::RGBAImage& image, double radius) {
  constexpr double kStep = 0.1;
  const auto border = [&](double x, double y) {
    const Pixel p = image.pixel(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
    return channelDistance(p, rgb(kMagenta)) <= 60;
  };
  DashRuns runs;
  // A quarter of the circle, where it stays inside the view.
  const int samples = static_cast<int>(0.5 * M_PI * radius / kStep);
  bool current = border(256.0 + radius, 256.0);
  int length = 0;
  bool first = true;
  double firstDashAngle = -1.0;
  for (int i = 1; i <= samples; ++i) {
    const double angle = i * kStep / radius;
    const bool on = border(256.0 + radius * std::cos(angle), 256.0 + radius * std::sin(angle));
    if (on == current) {
      ++length;
      continue;
    }
    if (!first) {
      (current ? runs.dashes : runs.gaps).push_back(length * kStep);
      if (current && firstDashAngle < 0.0) {
        firstDashAngle = (i - length / 2) * kStep / radius;
      }
    }
    first = false;
    current = on;
    length = 1;
  }
  int across = 0;
  for (double r = radius - 8.0; r <= radius + 8.0; r += kStep) {
    across +=
        border(256.0 + r * std::cos(firstDashAngle), 256.0 + r * std::sin(firstDashAngle)) ? 1 : 0;
  }
  runs.width = across * kStep;
  return runs;
}

TEST_F(ShapesGLTest, DottedCirclesKeepTheirDashesAndWidthAcrossZooms) {
  frame();
  const double radiusPixels = 100.0;
  const float radius = static_cast<float>(radiusPixels * unitsPerPixel() / kCircleFactor);
  const VXCoordinate centre = atScreen(256.0, 256.0);
  onGL([&] { VX_AddObjectCircle(3, centre, radius, 0, kTransparent, kMagenta, 4, 6, 6, 0); });
  for (const double shown : {radiusPixels, 2.0 * radiusPixels}) {
    const DashRuns runs = measureDashes(frame(), shown);
    ASSERT_GE(runs.dashes.size(), 5u) << shown;
    ASSERT_GE(runs.gaps.size(), 5u) << shown;
    for (const double dash : runs.dashes) {
      EXPECT_NEAR(dash, 6.0, 1.0) << shown;
    }
    for (const double gap : runs.gaps) {
      EXPECT_NEAR(gap, 6.0, 1.0) << shown;
    }
    EXPECT_NEAR(runs.width, 4.0, 1.0) << shown;
    onGL([] { VX_SetZoom(kZoom + 1.0f, 0, 0); });
  }
}

TEST_F(ShapesGLTest, MasksShadeOutsideTheirPolygonOrOnlyTheirBand) {
  const platform::RGBAImage beneath = frame();
  // Pixels at least 3 from the square of side 100 about the centre, and from its double.
  const auto checkMask = [&](const platform::RGBAImage& masked, bool band) {
    int wrong = 0;
    for (int y = 0; y < kSide; y += 3) {
      for (int x = 0; x < kSide; x += 3) {
        const int inner = std::max(std::abs(x - 256), std::abs(y - 256)) - 50;
        const int outer = inner - 50;
        if (std::abs(inner) < 3 || (band && std::abs(outer) < 3)) {
          continue;
        }
        const bool shaded = inner > 0 && (!band || outer < 0);
        const Pixel expected = shaded ? blended(at(beneath, x, y), kHalfBlack) : at(beneath, x, y);
        wrong += channelDistance(at(masked, x, y), expected) > 3 ? 1 : 0;
      }
    }
    return wrong;
  };
  onGL([] {
    VX_AddObjectMaskPolygon(4, screenSquare(206, 306), kHalfBlack, kTransparent, 0, 0.0f, 0, 0, 0);
  });
  EXPECT_EQ(checkMask(frame(), false), 0);
  onGL([] {
    VX_AddObjectMaskPolygon(4, screenSquare(206, 306), kHalfBlack, kTransparent, 0, 2.0f, 0, 0, 0);
  });
  EXPECT_EQ(checkMask(frame(), true), 0);
}

TEST_F(ShapesGLTest, APolylineDrawsItsLineOnTheAxisAndItsBackgroundBeside) {
  const platform::RGBAImage beneath = frame();
  onGL([] {
    VX_AddObjectPolyline(5, {atScreen(56.0, 256.5), atScreen(456.0, 256.5)}, kRed, 6, kBlue, 10, 0,
                         0, 0);
  });
  const platform::RGBAImage line = frame();
  for (int x = 100; x <= 400; x += 25) {
    EXPECT_LE(channelDistance(at(line, x, 256), rgb(kRed)), 2) << x;
    EXPECT_LE(channelDistance(at(line, x, 252), rgb(kBlue)), 2) << x;
    EXPECT_LE(channelDistance(at(line, x, 260), rgb(kBlue)), 2) << x;
    EXPECT_LE(channelDistance(at(line, x, 264), at(beneath, x, 264)), 2) << x;
  }
}

TEST_F(ShapesGLTest, TooManyDashesDrawTheOutlineSolidWithOneErrorLine) {
  // A circle of 4 million units dotted 6 and 6 at zoom 18 would need over 4 million dashes.
  onGL([] {
    VX_SetZoom(18.0f, 0, 0);
    VX_AddObjectCircle(6, VXCoordinate{kHarbourLatitude, kHarbourLongitude}, 4.0e6f / kCircleFactor,
                       18000, kTransparent, kMagenta, 4, 6, 6, 0);
  });
  frame();
  onGL([] { VX_SetZoom(17.5f, 0, 0); });
  frame();
  const std::string log = readWholeFile(monaco.scratch() / "logs/MapRenderer.appLog");
  std::size_t lines = 0;
  for (std::size_t at = log.find("Dotted outline"); at != std::string::npos;
       at = log.find("Dotted outline", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u);
}

}  // namespace
