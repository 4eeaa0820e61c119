/*
 * Renders strips from the span, crack-free and thick-polyline builders into a 256×256 off-screen
 * framebuffer on a dedicated GL thread, and checks every pixel. A staircase with a hole must light
 * exactly its even-odd interior once. The Monaco area with the most rings must match
 * `pointInPolygonScan` except within 0.05 of an edge. A capped polyline must light its two
 * rectangles once.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gl/GLThread.h"
#include "platform/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/base/geometry/CrackFreeStrip.h"
#include "shared/vxcc/base/geometry/PointInPolygon.h"
#include "shared/vxcc/base/geometry/PolygonSpans.h"
#include "shared/vxcc/base/geometry/ThickPolyline.h"
#include "tests/shared/vxcc/base/geometry/GeometryTestSupport.h"
#include "tests/shared/vxcc/base/geometry/MonacoShapes.h"

// Draws strips the way the renderer does and reads the pixels back: with additive
// blending and a colour of 0.25, a pixel covered once reads 64 and twice 128, so gaps
// and overlaps between the strip's triangles both show.
namespace {

constexpr int kSide = 256;
constexpr int kOnce = 64;

// Red channel of every pixel, indexed [y * kSide + x] with y counted from the bottom,
// as the strip coordinates are.
using Coverage = std::vector<int>;

// Runs every GL call inside `gl.run` on the GL thread. On any failure it returns an empty
// `Coverage`, which the callers' size checks then catch.
Coverage drawStrip(platform::GLThread& gl, const std::vector<float>& positions) {
  auto result = gl.run([&positions]() -> Coverage {
    auto framebuffer = platform::OffscreenFramebuffer::create({kSide, kSide});
    if (!framebuffer.ok()) {
      ADD_FAILURE() << framebuffer.error();
      return {};
    }
    // Maps strip coordinates 0 to 256 onto clip space −1 to 1. For example, x = 128 gives 128/128
    // − 1 = 0.
    const char* vertexSource =
        "#version 100\n"
        "attribute vec2 a_position;\n"
        "void main() { gl_Position = vec4(a_position / 128.0 - 1.0, 0.0, 1.0); }\n";
    const char* fragmentSource =
        "#version 100\n"
        "precision mediump float;\n"
        "void main() { gl_FragColor = vec4(0.25); }\n";
    const GLuint program = glCreateProgram();
    for (const auto& [kind, source] : {std::pair{GL_VERTEX_SHADER, vertexSource},
                                       std::pair{GL_FRAGMENT_SHADER, fragmentSource}}) {
      const GLuint shader = glCreateShader(kind);
      glShaderSource(shader, 1, &source, nullptr);
      glCompileShader(shader);
      glAttachShader(program, shader);
      // The shader is only flagged for deletion here; the attached program keeps it alive until
      // the program itself is deleted.
      glDeleteShader(shader);
    }
    // Must come before linking so that attribute 0 is `a_position`, matching the pointer set
    // below.
    glBindAttribLocation(program, 0, "a_position");
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);

    framebuffer.value().bind();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glUseProgram(program);
    // Unbinding the array buffer makes `glVertexAttribPointer` read from the client-side vector.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(positions.size() / 2));
    glDisableVertexAttribArray(0);
    glDisable(GL_BLEND);
    glDeleteProgram(program);

    auto image = framebuffer.value().readPixels();
    if (!image.ok()) {
      ADD_FAILURE() << image.error();
      return {};
    }
    Coverage coverage(kSide * kSide);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        // Reads image row `kSide − 1 − y`, so index y counts from the bottom as the strip
        // coordinates do.
        coverage[y * kSide + x] = image.value().pixel(x, kSide - 1 - y)[0];
      }
    }
    return coverage;
  });
  if (!result.ok()) {
    ADD_FAILURE() << result.error();
    return {};
  }
  return std::move(result).value();
}

class GlesPixels : public ::testing::Test {
 protected:
  // One GL thread serves the whole suite. If it cannot start, `gl_` stays null and `SetUp` fails
  // each test.
  static void SetUpTestSuite() {
    auto started = platform::GLThread::start();
    ASSERT_TRUE(started.ok()) << "no off-screen GL context: " << started.error();
    // Ownership moves into the raw pointer, which `TearDownTestSuite` deletes.
    gl_ = std::move(started).value().release();
  }
  static void TearDownTestSuite() {
    delete gl_;
    gl_ = nullptr;
  }

  void SetUp() override { ASSERT_NE(gl_, nullptr) << "no GL thread"; }

  static platform::GLThread* gl_;
};

platform::GLThread* GlesPixels::gl_ = nullptr;

// A staircase with a hole, every point scaled by 6: area 904 × 36 pixels.
struct Staircase {
  std::vector<vec2<int>> points;
  std::vector<std::uint16_t> sizes{10, 4};

  Staircase() {
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0},
                                                               {10, 0},
                                                               {10, 10},
                                                               {20, 10},
                                                               {20, 20},
                                                               {30, 20},
                                                               {30, 30},
                                                               {40, 30},
                                                               {40, 40},
                                                               {0, 40},
                                                               {2, 20},
                                                               {8, 20},
                                                               {8, 36},
                                                               {2, 36}}) {
      points.emplace_back(6 * x, 6 * y);
    }
  }
};

void expectLitExactlyInside(const Coverage& coverage, const Staircase& shape, int expectedLit) {
  ASSERT_EQ(coverage.size(), static_cast<std::size_t>(kSide * kSide));
  int lit = 0;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      // Tests pixel centres, as rasterisation samples them. The first mismatch stops the loop with
      // that pixel's position.
      const bool inside = insideEvenOdd(x + 0.5, y + 0.5, shape.points.data(), shape.sizes);
      const int value = coverage[y * kSide + x];
      ASSERT_EQ(value, inside ? kOnce : 0) << "pixel " << x << "," << y;
      lit += value == kOnce;
    }
  }
  EXPECT_EQ(lit, expectedLit);
}

TEST_F(GlesPixels, StaircaseStripsCoverEachPixelOnce) {
  const Staircase shape;
  std::vector<float> spans;
  multiRingPolygonToSpans(spans, shape.points.data(), 2, shape.sizes.data(), 0, nullptr);
  expectLitExactlyInside(drawStrip(*gl_, spans), shape, 32544);

  std::vector<float> crackFree;
  buildCrackFreePolygonStrip(crackFree, shape.points.data(), 2, shape.sizes.data());
  // The crack-free strip must light exactly the same pixels as the spans.
  expectLitExactlyInside(drawStrip(*gl_, crackFree), shape, 32544);
}

TEST_F(GlesPixels, MonacoAreaWithTheMostHolesMatchesTheEvenOddReference) {
  const MonacoShapes shapes = loadMonacoShapes();
  ASSERT_FALSE(shapes.areas.empty()) << "run the monaco_shapes build step";
  const MonacoArea* mostHoles = &shapes.areas.front();
  for (const MonacoArea& area : shapes.areas) {
    // The strict comparison keeps the first area on ties.
    if (area.ringSizes.size() > mostHoles->ringSizes.size())
      mostHoles = &area;
  }
  const MonacoArea area = relativeToMinimumCorner(*mostHoles);
  // Starts at 1 so the scale never divides by zero.
  int extent = 1;
  for (const vec2<int>& p : area.points)
    extent = std::max({extent, p.x, p.y});
  // Scales the largest coordinate to the full 256-pixel side.
  const float scale = static_cast<float>(kSide) / static_cast<float>(extent);
  std::vector<vec2<float>> points;
  for (const vec2<int>& p : area.points) {
    points.emplace_back(static_cast<float>(p.x) * scale, static_cast<float>(p.y) * scale);
  }
  std::vector<float> spans;
  multiRingPolygonToSpans(spans, points.data(), static_cast<int>(area.ringSizes.size()),
                          area.ringSizes.data(), 0, nullptr);
  const Coverage coverage = drawStrip(*gl_, spans);
  ASSERT_EQ(coverage.size(), static_cast<std::size_t>(kSide * kSide));

  int checked = 0;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const float cx = static_cast<float>(x) + 0.5f;
      const float cy = static_cast<float>(y) + 0.5f;
      int inside = 0;
      bool nearEdge = false;
      int start = 0;
      for (std::uint16_t size : area.ringSizes) {
        // XOR over all the rings gives the even-odd rule.
        inside ^= pointInPolygonScan(cx, cy, points.data() + start, size);
        nearEdge = nearEdge || distanceToRing(cx, cy, points.data() + start, size) <= 0.05;
        start += size;
      }
      // Pixel centres within 0.05 of an edge are skipped, since float rounding may put them on
      // either side there.
      if (nearEdge)
        continue;
      ++checked;
      ASSERT_EQ(coverage[y * kSide + x], inside ? kOnce : 0) << "pixel " << x << "," << y;
    }
  }
  // Requires that more than half of all pixels were actually compared.
  EXPECT_GT(checked, kSide * kSide / 2);
}

TEST_F(GlesPixels, WidePolylineLightsItsSquareCappedOutlineOnce) {
  const auto points = pointsOf<int>({{8, 8}, {40, 8}, {40, 40}});
  std::vector<float> positions;
  std::vector<float> texture;
  // The expected rectangles show the band reaching 4 pixels to each side of the line and 4 past
  // each end.
  appendThickPolyline(points.data(), 3, positions, texture, 4.0f, 1.0f, 1, nullptr);
  const Coverage coverage = drawStrip(*gl_, positions);
  ASSERT_EQ(coverage.size(), static_cast<std::size_t>(kSide * kSide));
  int lit = 0;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      // The horizontal band is 40×8 = 320 pixels, and the vertical one is also 8×40 = 320. They
      // overlap by 8×8 = 64 at the corner, which must be lit only once: 320 + 320 − 64 = 576.
      const bool inside =
          (x >= 4 && x < 44 && y >= 4 && y < 12) || (x >= 36 && x < 44 && y >= 4 && y < 44);
      ASSERT_EQ(coverage[y * kSide + x], inside ? kOnce : 0) << "pixel " << x << "," << y;
      lit += inside;
    }
  }
  EXPECT_EQ(lit, 576);
}

}  // namespace
