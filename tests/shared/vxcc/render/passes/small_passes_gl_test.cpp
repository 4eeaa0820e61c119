#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "shared/vxcc/render/passes/DebugPoints.h"
#include "shared/vxcc/render/passes/HeadingIndicator.h"
#include "shared/vxcc/render/passes/ScreenSky.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"
#include "shared/vxcc/style/gl/TextureFormat.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

// The sky, the heading indicator and the debug points drawn into a framebuffer on the
// surfaceless GL thread, with a screen projection like the flat map's (y down, the origin
// at the centre).
namespace {

constexpr RGBA kBlack{0, 0, 0, 255};

// A GL thread with the bundle's programs; each test body runs on it.
class SmallPassesGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gl = startGLThread();
    ASSERT_NE(gl, nullptr);
  }

  template <typename Body>
  void onGL(Body body) {
    auto done = gl->run([&] {
      ShaderSetup shaders{bundleShaderFolder()};
      ASSERT_EQ(ShaderLibrary::instance().init(shaders), 1);
      body();
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
      ShaderLibrary::instance().reset();
    });
    ASSERT_TRUE(done.ok()) << done.error();
  }

  std::unique_ptr<platform::GLThread> gl;
};

// The flat map's projection for a target: screen units about its centre, y down.
void screenProjection(int width, int height) {
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  matrices.matrixMode(kMatrixProjection);
  matrices.loadIdentity();
  matrices.ortho(-width / 2.0f, width / 2.0f, height / 2.0f, -height / 2.0f, -1.0f, 1.0f);
  matrices.matrixMode(kMatrixModelView);
  matrices.loadIdentity();
}

RGBA at(const platform::RGBAImage& image, int x, int y) {
  const auto p = image.pixel(x, y);
  return RGBA{p[0], p[1], p[2], p[3]};
}

// ---- The sky.

constexpr int kSkyWidth = 512;
constexpr int kSkyHeight = 64;

// 512 columns, each told apart by its red and green: column c is (c % 256, c / 256 * 255).
unsigned columnTexture() {
  std::vector<uint8_t> pixels;
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 512; ++column) {
      pixels.insert(pixels.end(), {static_cast<uint8_t>(column % 256),
                                   static_cast<uint8_t>(column / 256 * 255), 128, 255});
    }
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  uploadTexture(texture, 512, 2, TextureFormat{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE}, pixels.data(),
                1, 0, 0, GL_NEAREST);
  return texture;
}

int columnOf(const RGBA& pixel) {
  return pixel[0] + (pixel[1] > 128 ? 256 : 0);
}

// Columns apart around the repeating texture: a pixel's centre may fall half a texel
// before the start, into the last column.
int columnsApart(int a, int b) {
  const int apart = std::abs(a - b) % 512;
  return std::min(apart, 512 - apart);
}

TEST_F(SmallPassesGLTest, TheSkyTurnsWithTheBearingAndEndsAtTheHorizonLine) {
  onGL([] {
    const unsigned texture = columnTexture();
    DrawTarget target(kSkyWidth, kSkyHeight, kBlack);
    screenProjection(kSkyWidth, kSkyHeight);
    struct Case {
      float angle;
      int leftColumn;
    };
    for (const Case& c : {Case{0.0f, 0}, Case{90.0f, 128}, Case{-90.0f, 384}, Case{450.0f, 128}}) {
      target.clear(kBlack);
      ScreenSky::draw(texture, kSkyHeight, kSkyWidth, c.angle, 0.6f, false);
      const platform::RGBAImage image = target.read();
      EXPECT_LE(columnsApart(columnOf(at(image, 0, 2)), c.leftColumn), 1) << c.angle;
      // Across the screen the texture runs backwards by one whole image.
      EXPECT_LE(columnsApart(columnOf(at(image, 256, 2)), c.leftColumn + 256), 1) << c.angle;
    }
    // The horizon at 0.6 of the half height above the centre: rows 0 to 12 from the top.
    target.clear(kBlack);
    ScreenSky::draw(texture, kSkyHeight, kSkyWidth, 0.0f, 0.6f, false);
    platform::RGBAImage image = target.read();
    EXPECT_NE(at(image, 10, 12), kBlack);
    EXPECT_EQ(at(image, 10, 14), kBlack);
    // In a terrain frame the sky reaches the middle of the screen.
    target.clear(kBlack);
    ScreenSky::draw(texture, kSkyHeight, kSkyWidth, 0.0f, 0.6f, true);
    image = target.read();
    EXPECT_NE(at(image, 10, 30), kBlack);
    EXPECT_EQ(at(image, 10, 33), kBlack);
    // Without a texture, or at a bearing with no turn, nothing is drawn.
    for (const float angle : {0.0f, NAN, INFINITY}) {
      target.clear(kBlack);
      ScreenSky::draw(angle == 0.0f ? 0u : texture, kSkyHeight, kSkyWidth, angle, 0.6f, false);
      image = target.read();
      EXPECT_EQ(at(image, 10, 2), kBlack) << angle;
    }
    GLuint name = texture;
    glDeleteTextures(1, &name);
  });
}

// ---- The heading indicator.

constexpr int kSide = 96;
constexpr GLColor kConeColour{0.0f, 1.0f, 0.0f, 1.0f};

bool isCone(const RGBA& pixel) {
  return pixel[1] > 200 && pixel[0] < 30 && pixel[2] < 30;
}

VXViewState flatView(float zoom, float density) {
  VXViewState view;
  view.viewportWidth = kSide;
  view.viewportHeight = kSide;
  view.zoom = zoom;
  view.density = density;
  view.scale = 1.0f;
  return view;
}

TEST_F(SmallPassesGLTest, TheConeRadiusAndFanFollowTheZoomAndDensity) {
  onGL([] {
    DrawTarget target(kSide, kSide, kBlack);
    screenProjection(kSide, kSide);
    HeadingIndicator indicator;
    HeadingIndicator::Frame frame;
    frame.coneColour = kConeColour;
    VXViewState view = flatView(12.0f, 2.0f);
    frame.view = &view;
    indicator.draw(frame);
    EXPECT_FLOAT_EQ(indicator.radius(), 20.0f / std::sqrt(3.0f) * 2.0f);
    // The centre and 120 rim points.
    EXPECT_EQ(indicator.fan().size(), 2u * 121u);
    view = flatView(14.0f, 3.0f);
    indicator.draw(frame);
    EXPECT_FLOAT_EQ(indicator.radius(), 30.0f);
    // The fixed image's radius is kept even when the style has no image to draw.
    frame.mode = 2;
    indicator.draw(frame);
    EXPECT_FLOAT_EQ(indicator.radius(), 64.0f * 3.0f);
    // Mode 0 draws nothing and keeps the radius; a NaN zoom draws nothing.
    target.clear(kBlack);
    frame.mode = 0;
    indicator.draw(frame);
    EXPECT_FLOAT_EQ(indicator.radius(), 192.0f);
    frame.mode = 1;
    view = flatView(NAN, 1.0f);
    indicator.draw(frame);
    const platform::RGBAImage image = target.read();
    for (int y = 0; y < kSide; y += 4) {
      for (int x = 0; x < kSide; x += 4) {
        ASSERT_FALSE(isCone(at(image, x, y))) << x << "," << y;
      }
    }
  });
}

TEST_F(SmallPassesGLTest, TheConeFillsTheWedgeAheadOfTheHeading) {
  onGL([] {
    DrawTarget target(kSide, kSide, kBlack);
    screenProjection(kSide, kSide);
    HeadingIndicator indicator;
    HeadingIndicator::Frame frame;
    frame.coneColour = kConeColour;
    // Radius 40 about the centre.
    const VXViewState view = flatView(14.0f, 2.0f);
    frame.view = &view;
    const int c = kSide / 2;
    struct Case {
      float heading;
      int aheadX, aheadY;
      int behindX, behindY;
    };
    // Heading 0 points up the screen (north), 90 to the right (east).
    for (const Case& k : {Case{0.0f, c, c - 30, c, c + 30}, Case{90.0f, c + 30, c, c - 30, c}}) {
      target.clear(kBlack);
      frame.heading = k.heading;
      indicator.draw(frame);
      const platform::RGBAImage image = target.read();
      EXPECT_TRUE(isCone(at(image, k.aheadX, k.aheadY))) << k.heading;
      EXPECT_FALSE(isCone(at(image, k.behindX, k.behindY))) << k.heading;
    }
    // Outside the 60-degree wedge, 45 degrees off the heading, nothing is drawn.
    target.clear(kBlack);
    frame.heading = 0.0f;
    indicator.draw(frame);
    const platform::RGBAImage image = target.read();
    EXPECT_FALSE(isCone(at(image, c + 20, c - 20)));
    EXPECT_TRUE(isCone(at(image, c + 8, c - 30)));
  });
}

TEST_F(SmallPassesGLTest, TheHeadingImageStandsAheadOfThePosition) {
  onGL([] {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 4; ++i) {
      pixels.insert(pixels.end(), {255, 0, 0, 255});
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    uploadTexture(texture, 2, 2, TextureFormat{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE}, pixels.data(),
                  1, 1, 0, GL_NEAREST);
    DrawTarget target(kSide, kSide, kBlack);
    screenProjection(kSide, kSide);
    HeadingIndicator indicator;
    HeadingIndicator::Frame frame;
    frame.mode = 2;
    frame.imageTexture = texture;
    // Radius 64 x 0.5 = 32 device pixels, 16 map units at scale 2, drawn at density x scale
    // = 1: a 16-pixel square standing on the position, 10 units east of the view centre.
    VXViewState view = flatView(14.0f, 0.5f);
    view.scale = 2.0f;
    frame.view = &view;
    frame.x = view.centerX + 10.0;
    frame.y = view.centerY;
    indicator.draw(frame);
    const platform::RGBAImage image = target.read();
    const int x = kSide / 2 + 10;
    const int y = kSide / 2;
    const RGBA redPixel{255, 0, 0, 255};
    EXPECT_EQ(at(image, x, y - 8), redPixel);
    EXPECT_EQ(at(image, x - 6, y - 14), redPixel);
    EXPECT_EQ(at(image, x, y + 3), kBlack);
    EXPECT_EQ(at(image, x - 12, y - 8), kBlack);
    EXPECT_EQ(at(image, x, y - 19), kBlack);
    glDeleteTextures(1, &texture);
  });
}

// ---- Debug points and the tracker's picture.

constexpr RGBA kRed{255, 0, 0, 255};

// A colour drawn at 0.9 alpha over `under`.
RGBA over(const GLColor& colour, const RGBA& under = kBlack) {
  const float source[3] = {colour.r, colour.g, colour.b};
  RGBA result{0, 0, 0, 255};
  for (int c = 0; c < 3; ++c) {
    result[c] = static_cast<uint8_t>(std::lround(source[c] * 0.9f * 255.0f + under[c] * 0.1f));
  }
  return result;
}

bool near(const RGBA& a, const RGBA& b) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(a[c] - b[c]) > 2) {
      return false;
    }
  }
  return true;
}

// How many pixels of the image are near `colour`.
int count(const platform::RGBAImage& image, const RGBA& colour) {
  int found = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      found += near(at(image, x, y), colour) ? 1 : 0;
    }
  }
  return found;
}

TEST_F(SmallPassesGLTest, PositionPointsAreFourPixelSquaresAboutTheOrigin) {
  onGL([] {
    DrawTarget target(kSide, kSide, kBlack);
    screenProjection(kSide, kSide);
    DebugPoints points;
    const vec2<double> origin{33554000.0, 16777000.0};
    const std::vector<vec2<int32_t>> positions{{33554000 - 20, 16777000},
                                               {33554000 + 30, 16777000 + 10}};
    points.drawPositionPoints(positions, GLColor{1.0f, 0.0f, 0.0f, 1.0f}, origin);
    platform::RGBAImage image = target.read();
    EXPECT_EQ(count(image, kRed), 2 * 16);
    EXPECT_EQ(at(image, kSide / 2 - 20, kSide / 2), kRed);
    EXPECT_EQ(at(image, kSide / 2 + 30, kSide / 2 + 10), kRed);
    target.clear(kBlack);
    points.drawPositionPoints({}, GLColor{1.0f, 0.0f, 0.0f, 1.0f}, origin);
    image = target.read();
    EXPECT_EQ(count(image, kRed), 0);
  });
}

TEST_F(SmallPassesGLTest, TheTrackerPictureMarksTheLastPlaceInRed) {
  onGL([] {
    DrawTarget target(kSide, kSide, kBlack);
    screenProjection(kSide, kSide);
    useFrameBlending();
    DebugPoints points;
    const vec2<double> origin{1000.0, 1000.0};
    const RGBA orange = over({1.0f, 0.5f, 0.0f, 1.0f});
    const RGBA red = over({1.0f, 0.0f, 0.0f, 1.0f});
    const RGBA redOverOrange = over({1.0f, 0.0f, 0.0f, 1.0f}, orange);
    const RGBA line = over({1.0f, 0.8f, 0.5f, 1.0f});
    const RGBA vertex = over({1.0f, 0.2f, 0.0f, 1.0f});
    const RGBA vertexOverLine = over({1.0f, 0.2f, 0.0f, 1.0f}, line);
    struct Case {
      std::vector<vec2<int32_t>> places;
      int orangePixels;
      int redPixels;
      int redOverOrangePixels;
    };
    const std::vector<Case> cases{
        {{}, 0, 0, 0},
        {{{1000, 1000}}, 0, 225, 0},
        // The last place is drawn again over its orange point.
        {{{970, 980}, {1000, 980}, {1030, 980}}, 2 * 225, 0, 225},
        // A last place at (0, 0) is not marked again.
        {{{980, 980}, {0, 0}}, 225, 0, 0},
    };
    for (const Case& c : cases) {
      target.clear(kBlack);
      points.drawTrackerDebug(c.places, {}, origin);
      const platform::RGBAImage image = target.read();
      EXPECT_EQ(count(image, orange), c.orangePixels) << c.places.size();
      EXPECT_EQ(count(image, red), c.redPixels) << c.places.size();
      EXPECT_EQ(count(image, redOverOrange), c.redOverOrangePixels) << c.places.size();
    }
    // The watched polyline: a 5-pixel line with 7-pixel points at its vertices, (18, 68) and
    // (78, 68) on the screen.
    target.clear(kBlack);
    points.drawTrackerDebug({}, {{970, 1020}, {1030, 1020}}, origin);
    const platform::RGBAImage image = target.read();
    int lineRows = 0;
    for (int y = 0; y < kSide; ++y) {
      lineRows += near(at(image, kSide / 2, y), line) ? 1 : 0;
    }
    EXPECT_EQ(lineRows, 5);
    // The line's last column is left to the next segment, so only the first vertex lies over it.
    EXPECT_TRUE(near(at(image, 18, 68), vertexOverLine));
    for (const int x : {18, 78}) {
      EXPECT_TRUE(near(at(image, x, 65), vertex)) << x;
      EXPECT_TRUE(near(at(image, x, 71), vertex)) << x;
      EXPECT_EQ(at(image, x, 73), kBlack) << x;
    }
  });
}

TEST_F(SmallPassesGLTest, AMillionPointsGrowTheScratchListOnce) {
  onGL([] {
    DrawTarget target(kSide, kSide, kBlack);
    screenProjection(kSide, kSide);
    DebugPoints points;
    const std::vector<vec2<int32_t>> many(1'000'000, vec2<int32_t>{5, 5});
    points.drawPositionPoints(many, GLColor{}, {0.0, 0.0});
    const float* storage = points.vertices().data();
    points.drawPositionPoints({{1, 1}}, GLColor{}, {0.0, 0.0});
    points.drawPositionPoints(many, GLColor{}, {0.0, 0.0});
    EXPECT_EQ(points.vertices().data(), storage);
    EXPECT_EQ(points.vertices().size(), 2'000'000u);
  });
}

}  // namespace
