// Hill shading on a framebuffer over hand elevation tiles: the frame keeps its colours over
// level ground at any height and bearing; slopes change them; a multisampled frame shades as a
// single-sample one.
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "shared/vxcc/data/elevation/ElevationManager.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/terrain/HillShading.h"
#include "shared/vxcc/render/terrain/TerrainRenderer.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/data/elevation/ElevationTileFixture.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

namespace {

namespace fixture = elevation_fixture;

// Not powers of two: the frame is shaded in place, whatever its sides.
constexpr int kWidth = 96;
constexpr int kHeight = 80;
constexpr int kTileX = 533;
constexpr int kTileY = 373;
constexpr double kTile = 32768.0;
constexpr RGBA kNorthWest{200, 60, 40, 255};
constexpr RGBA kNorthEast{40, 120, 200, 255};
constexpr RGBA kSouthWest{90, 160, 70, 255};
constexpr RGBA kSouthEast{128, 128, 128, 255};

// Zoom 13 over the middle of the hand tile, flat, turned by `angle` degrees.
VXViewState viewOverTile(float angle) {
  VXViewState view;
  view.angle = angle;
  view.viewportWidth = kWidth;
  view.viewportHeight = kHeight;
  view.density = 1.0f;
  view.zoom = 13.0f;
  view.scale = 1.0f / 16.0f;
  view.centerX = (kTileX + 0.5) * kTile;
  view.centerY = (kTileY + 0.5) * kTile;
  return view;
}

// Paints the screen's quadrants as GL's rows lie: the north of the screen at the top.
void paint() {
  glEnable(GL_SCISSOR_TEST);
  const auto fill = [](int x, int y, const RGBA& colour) {
    glScissor(x, y, kWidth / 2, kHeight / 2);
    glClearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  };
  fill(0, kHeight / 2, kNorthWest);
  fill(kWidth / 2, kHeight / 2, kNorthEast);
  fill(0, 0, kSouthWest);
  fill(kWidth / 2, 0, kSouthEast);
  glDisable(GL_SCISSOR_TEST);
}

void flatProjection() {
  MatrixStack& matrices = ShaderLibrary::instance().matrices();
  matrices.matrixMode(kMatrixProjection);
  matrices.loadIdentity();
  matrices.ortho(-kWidth / 2.0f, kWidth / 2.0f, kHeight / 2.0f, -kHeight / 2.0f, -1.0f, 1.0f);
  matrices.matrixMode(kMatrixModelView);
  matrices.loadIdentity();
}

RGBA at(const platform::RGBAImage& image, int x, int y) {
  const auto p = image.pixel(x, y);
  return RGBA{p[0], p[1], p[2], p[3]};
}

bool near(const RGBA& a, const RGBA& b, int tolerance) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(a[c] - b[c]) > tolerance) {
      return false;
    }
  }
  return true;
}

// Multisampled framebuffers and their resolving blit are OpenGL ES 3.0 calls. GL thread only.
bool multisamplingOffered() {
  int major = 0;
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (version == nullptr || std::sscanf(version, "OpenGL ES %d", &major) != 1 || major < 3) {
    return false;
  }
  GLint maximum = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maximum);
  return maximum >= 2;
}

// A framebuffer of two samples per pixel, bound with its viewport set, as the map view draws
// with anti-aliasing on. GL thread only.
class MultisampledTarget {
 public:
  MultisampledTarget() {
    glGenRenderbuffers(1, &renderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, 2, GL_RGBA8, kWidth, kHeight);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer_);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, kWidth, kHeight);
  }
  ~MultisampledTarget() {
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &renderbuffer_);
  }
  MultisampledTarget(const MultisampledTarget&) = delete;
  MultisampledTarget& operator=(const MultisampledTarget&) = delete;

  // Both bindings still this framebuffer: whatever drew last drew here.
  void expectBound() const {
    GLint read = 0;
    GLint draw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    EXPECT_EQ(static_cast<GLuint>(read), framebuffer_);
    EXPECT_EQ(static_cast<GLuint>(draw), framebuffer_);
  }
  void resolveInto(const DrawTarget& target) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.framebuffer().framebuffer);
    glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
  }

 private:
  GLuint renderbuffer_ = 0;
  GLuint framebuffer_ = 0;
};

class HillShadingGLTest : public ::testing::Test {
 protected:
  // One GL thread and one set of programs for all cases, as in the engine.
  static void SetUpTestSuite() {
    gl = startGLThread().release();
    ASSERT_NE(gl, nullptr);
    auto started = gl->run([] {
      ShaderSetup shaders{bundleShaderFolder()};
      EXPECT_EQ(ShaderLibrary::instance().init(shaders), 1);
    });
    ASSERT_TRUE(started.ok()) << started.error();
  }
  static void TearDownTestSuite() {
    if (gl != nullptr) {
      auto stopped = gl->run([] { ShaderLibrary::instance().reset(); });
      EXPECT_TRUE(stopped.ok()) << stopped.error();
    }
    delete gl;
    gl = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(gl, nullptr);
    // No gradient entries: the ground is white, the frame keeps its colours on level ground.
    MapRenderer::gradient().clear();
  }

  void useTile(const fixture::Deltas& deltas) {
    ASSERT_TRUE(fixture::writeTile(scratch.path(), kTileX, kTileY, deltas));
    elevations.init(scratch.path(), nullptr);
  }

  // Paints, shades, and answers the screen (rows from the top), drawn into a multisampled
  // framebuffer when asked.
  platform::RGBAImage shade(float angle = 0.0f, bool multisampled = false) {
    auto image = gl->run([&] {
      DrawTarget target(kWidth, kHeight);
      std::optional<MultisampledTarget> multisampledTarget;
      if (multisampled) {
        multisampledTarget.emplace();
      }
      ShaderLibrary::instance().useProgram(FixedPipeline);
      flatProjection();
      paint();
      HillShading shading;
      shading.draw(viewOverTile(angle), &elevations);
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
      if (multisampledTarget) {
        multisampledTarget->expectBound();
        multisampledTarget->resolveInto(target);
      }
      return target.read();
    });
    EXPECT_TRUE(image.ok()) << image.error();
    return image.ok() ? image.value() : platform::RGBAImage{};
  }

  static inline platform::GLThread* gl = nullptr;
  ScratchFolder scratch;
  ElevationManager elevations;
};

// Inside each quadrant, clear of the edges where filtering blends neighbours.
constexpr int kWest = kWidth / 4;
constexpr int kEast = 3 * kWidth / 4;
constexpr int kNorth = kHeight / 4;
constexpr int kSouth = 3 * kHeight / 4;

TEST_F(HillShadingGLTest, LevelGroundKeepsTheFrameAsDrawnAtAnyHeightAndBearing) {
  struct Case {
    const char* name;
    fixture::Deltas deltas;
    float angle;
  };
  const Case cases[] = {
      {"sea level", fixture::flat(), 0.0f},
      // The mesh's heights scale with the map: 400 m lies 25 units deep at zoom 13, beyond
      // the flat projection's depth range.
      {"400 m", fixture::plateau(), 0.0f},
      {"400 m, turned", fixture::plateau(), 30.0f},
  };
  for (const Case& c : cases) {
    useTile(c.deltas);
    const platform::RGBAImage image = shade(c.angle);
    ASSERT_EQ(image.width, kWidth) << c.name;
    EXPECT_TRUE(near(at(image, kWest, kNorth), kNorthWest, 2)) << c.name;
    EXPECT_TRUE(near(at(image, kEast, kNorth), kNorthEast, 2)) << c.name;
    EXPECT_TRUE(near(at(image, kWest, kSouth), kSouthWest, 2)) << c.name;
    EXPECT_TRUE(near(at(image, kEast, kSouth), kSouthEast, 2)) << c.name;
  }
}

TEST_F(HillShadingGLTest, GroundFallingAlongTheScreenDarkensTheFrame) {
  // The ground rises eastwards; turned by 180 degrees the screen runs westwards, down the slope.
  useTile(fixture::ramp());
  std::atomic<float>& strength = TerrainRenderer::shadingStrength();
  const float before = strength.load();
  strength.store(6.4f);
  const platform::RGBAImage turned = shade(180.0f);
  strength.store(before);
  ASSERT_EQ(turned.width, kWidth);
  const RGBA shaded = at(turned, kEast, kSouth);
  for (int c = 0; c < 3; ++c) {
    EXPECT_LT(shaded[c] + 4, kSouthEast[c]) << c;
  }
}

TEST_F(HillShadingGLTest, MultisampledFrameShadesAsTheSingleSampleOne) {
  auto offered = gl->run([] { return multisamplingOffered(); });
  ASSERT_TRUE(offered.ok()) << offered.error();
  if (!offered.value()) {
    GTEST_SKIP() << "the context offers no multisampling";
  }
  // Sloping ground, so that a frame left as painted shows as well as a black one.
  useTile(fixture::ramp());
  std::atomic<float>& strength = TerrainRenderer::shadingStrength();
  const float before = strength.load();
  strength.store(6.4f);
  const platform::RGBAImage single = shade(180.0f);
  const platform::RGBAImage multisampled = shade(180.0f, true);
  strength.store(before);
  ASSERT_EQ(single.width, kWidth);
  ASSERT_EQ(multisampled.width, kWidth);
  for (const int x : {kWest, kEast}) {
    for (const int y : {kNorth, kSouth}) {
      EXPECT_TRUE(near(at(multisampled, x, y), at(single, x, y), 2)) << x << "," << y;
    }
  }
  const RGBA shaded = at(multisampled, kEast, kSouth);
  for (int c = 0; c < 3; ++c) {
    EXPECT_LT(shaded[c] + 4, kSouthEast[c]) << c;
    EXPECT_GT(shaded[c], 8) << c;
  }
}

}  // namespace
