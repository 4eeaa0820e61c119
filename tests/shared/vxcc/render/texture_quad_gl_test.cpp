/*
 * Uploads a 64×32 texture made of four coloured quadrants and draws it centred in a 128×128
 * target. It does this with the FixedPipeline and Fxaa programs, each unflipped and flipped. After
 * each draw it reads back one texel per quadrant plus two background points. Everything runs as
 * one task on a GL thread. The task ends by deleting the texture and resetting the shader library.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/ShaderProgram.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"
#include "shared/vxcc/style/gl/TextureFormat.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

// A texture put on the screen as a quad, by the plain program and the smoothing one alike.
namespace {

constexpr int kTarget = 128;
constexpr int kWidth = 64;
constexpr int kHeight = 32;
constexpr RGBA kRed{255, 0, 0, 255};
constexpr RGBA kGreen{0, 255, 0, 255};
constexpr RGBA kBlue{0, 0, 255, 255};
constexpr RGBA kWhite{255, 255, 255, 255};

// Quadrants in the order of the texture's rows: the first rows red and green, the last
// blue and white.
std::vector<uint8_t> quadrants() {
  // Four bytes per pixel, row by row, giving 64 × 32 × 4 = 8192 bytes.
  std::vector<uint8_t> pixels;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool right = x >= kWidth / 2;
      // For example, x = 40 and y = 20 gives right = true and a lower row, so the pixel is white.
      const RGBA& colour = y < kHeight / 2 ? (right ? kGreen : kRed) : (right ? kWhite : kBlue);
      pixels.insert(pixels.end(), colour.begin(), colour.end());
    }
  }
  return pixels;
}

TEST(TextureQuadGLTest, QuadrantsLieInPlaceAndUpsideDownWhenFlipped) {
  auto gl = startGLThread();
  ASSERT_NE(gl, nullptr);
  auto done = gl->run([] {
    ShaderSetup shaders{bundleShaderFolder()};
    ASSERT_EQ(ShaderLibrary::instance().init(shaders), 1);
    ShaderLibrary& library = ShaderLibrary::instance();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    const std::vector<uint8_t> pixels = quadrants();
    // GL_NEAREST sampling keeps each texel's colour exact, which the exact RGBA comparisons below
    // rely on.
    uploadTexture(texture, kWidth, kHeight, TextureFormat{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
                  pixels.data(), 1, 1, 0, GL_NEAREST);
    {
      // Each pass clears the target to opaque black, so the points outside the quad must read
      // exactly {0, 0, 0, 255}.
      DrawTarget target(kTarget, kTarget, {0, 0, 0, 255});
      for (const int kind : {FixedPipeline, Fxaa}) {
        for (const bool flip : {false, true}) {
          target.clear({0, 0, 0, 255});
          library.useProgram(kind);
          ASSERT_EQ(library.currentKind(), kind);
          if (kind == Fxaa) {
            const float size[2] = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
            // The Fxaa program is given the texture's size through u_size before drawing.
            library.currentProgram()->uniformNamed("u_size")->set(size, 2);
          }
          // The offsets are -32 and -16; around the target centre 64 they place the quad at
          // columns 32 to 95 and rows 48 to 79.
          MapRenderer::drawTextureQuad(texture, kWidth, kHeight, 1.0f, -kWidth / 2.0f,
                                       -kHeight / 2.0f, flip, kTarget, kTarget);
          library.useProgram(FixedPipeline);
          const platform::RGBAImage image = target.read();
          // The quad covers columns 32-95 and rows 48-79 from the top; a texel inside each
          // quadrant, clear of the edges the smoothing may touch.
          const auto at = [&image](int x, int y) {
            const auto p = image.pixel(x, y);
            return RGBA{p[0], p[1], p[2], p[3]};
          };
          const RGBA top[2] = {flip ? kBlue : kRed, flip ? kWhite : kGreen};
          const RGBA bottom[2] = {flip ? kRed : kBlue, flip ? kGreen : kWhite};
          // Columns 40 and 88 lie 8 texels in from the quad's sides and 24 from the seam at 64.
          // Rows 52 and 76 lie 4 in from its top and bottom and 12 from the seam at 64.
          EXPECT_EQ(at(40, 52), top[0]) << kind << flip;
          EXPECT_EQ(at(88, 52), top[1]) << kind << flip;
          EXPECT_EQ(at(40, 76), bottom[0]) << kind << flip;
          EXPECT_EQ(at(88, 76), bottom[1]) << kind << flip;
          // Nothing outside the quad.
          EXPECT_EQ(at(20, 64), (RGBA{0, 0, 0, 255})) << kind << flip;
          EXPECT_EQ(at(64, 40), (RGBA{0, 0, 0, 255})) << kind << flip;
        }
      }
      // A single error check after all four draws catches a GL error raised in any pass.
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    glDeleteTextures(1, &texture);
    library.reset();
  });
  ASSERT_TRUE(done.ok()) << done.error();
}

}  // namespace
