/*
 * Draws with the fixed-pipeline programs and the Fxaa smoothing program into a 64 x 64 target
 * cleared to black, then reads the pixels back and checks them exactly or within a small
 * tolerance. The fixture's draw loads the bundled shaders, makes the target and sets a pixel
 * projection, so vertex coordinates are pixel coordinates, before it runs the test body. drawQuad
 * sets the client arrays and calls prepareDraw before each draw, so uniforms changed through the
 * library reach GL first. texture uploads byte images through uploadTexture, and the tests switch
 * the texture-coordinate or colour array on through setClientState around the draws that need it.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "shared/vxcc/style/gl/ShaderProgram.h"
#include "shared/vxcc/style/gl/TextureFormat.h"
#include "tests/shared/vxcc/style/gl/LineTestDrawing.h"
#include "tests/shared/vxcc/style/gl/ShaderLibraryFixture.h"

// Programs 0 to 2 drawn into a 64 x 64 engine framebuffer and read back.
namespace {

// Width and height of the target in pixels. Every loop over the read-back image runs over this
// side.
constexpr int kSide = 64;
// Clear colour of the target. Any pixel left at this value counts as unlit.
const RGBA kBlack = {0, 0, 0, 255};

// A quad from (x0, y0) to (x1, y1) as a triangle strip, with texture coordinates from (0, 0)
// to (1, 1) and, when given, a colour per corner (left corners first, then right).
void drawQuad(ShaderLibrary& library, float x0, float y0, float x1, float y1,
              const std::vector<float>* colours = nullptr) {
  // The corner order (x0, y0), (x0, y1), (x1, y0), (x1, y1) makes the strip's two triangles cover
  // the rectangle with no gap. Each texture coordinate follows the position at the same index.
  const float positions[] = {x0, y0, x0, y1, x1, y0, x1, y1};
  const float coordinates[] = {0, 0, 0, 1, 1, 0, 1, 1};
  // Only the position array is enabled here. The texture-coordinate and colour arrays take effect
  // only once a test enables them with setClientState.
  glEnableVertexAttribArray(kAttribPosition);
  glVertexAttribPointer(kAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, positions);
  glVertexAttribPointer(kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
  if (colours != nullptr) {
    glVertexAttribPointer(kAttribColor, 4, GL_FLOAT, GL_FALSE, 0, colours->data());
  }
  // prepareDraw comes after the pointers are set and right before the draw, so the current program
  // and its pending uniforms are in place for this draw.
  library.prepareDraw();
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// Generates a texture name and uploads unsigned bytes, with the same format used as both internal
// and external format. clamp is passed on as uploadTexture's wrap flag, and the texture matrix
// case passes 0 so that shifted coordinates wrap around.
GLuint texture(int width, int height, GLenum format, const std::vector<std::uint8_t>& pixels,
               int clamp) {
  GLuint name = 0;
  glGenTextures(1, &name);
  uploadTexture(name, width, height, TextureFormat{format, format, GL_UNSIGNED_BYTE},
                pixels.data(), 1, clamp, 0, 0);
  return name;
}

// Runs each test body with the library loaded, a fresh black target and a pixel projection set up.
// A failed init stops the body through ASSERT_EQ.
class FixedPipelinePixelsTest : public ShaderLibraryTest {
 protected:
  template <typename Draw>
  void draw(Draw body) {
    onGL([&] {
      ASSERT_EQ(initLibrary(bundleShaderFolder()), 1);
      DrawTarget target(kSide, kSide, kBlack);
      usePixelProjection(*library, kSide, kSide);
      body(target);
    });
  }
};

// Edges on whole pixel coordinates cover exactly the pixels whose centres (x + 0.5) fall in [8,
// 24). That gives 16 x 16 = 256 red pixels and none outside the square.
TEST_F(FixedPipelinePixelsTest, ColouredQuadFillsExactlyItsPixels) {
  draw([this](DrawTarget& target) {
    library->setColor(1, 0, 0, 1);
    drawQuad(*library, 8, 8, 24, 24);
    const auto image = target.read();
    int red = 0;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const bool inside = x >= 8 && x < 24 && y >= 8 && y < 24;
        const RGBA expected = inside ? RGBA{255, 0, 0, 255} : kBlack;
        EXPECT_EQ(pixelAt(image, x, y), expected) << x << "," << y;
        red += inside ? 1 : 0;
      }
    }
    EXPECT_EQ(red, 256);
  });
}

// The 2 x 2 texture's first row (red, green) is the bottom row at t = 0 and the second row (blue,
// white) is the top. On the 32 x 32 quad, each texel fills a 16 x 16 quadrant.
TEST_F(FixedPipelinePixelsTest, TextureQuadrantsAndTheTextureMatrix) {
  draw([this](DrawTarget& target) {
    const std::vector<std::uint8_t> texels = {255, 0, 0, 255, 0, 255, 0, 255,
                                              0, 0, 255, 255, 255, 255, 255, 255};
    GLuint name = texture(2, 2, GL_RGBA, texels, 1);
    library->setClientState(kClientTexCoordArray, 1);
    drawQuad(*library, 32, 32, 64, 64);
    auto image = target.read();
    const RGBA red = {255, 0, 0, 255};
    const RGBA green = {0, 255, 0, 255};
    const RGBA blue = {0, 0, 255, 255};
    const RGBA white = {255, 255, 255, 255};
    for (int y = 32; y < 64; ++y) {
      for (int x = 32; x < 64; ++x) {
        const bool right = x >= 48;
        const bool top = y >= 48;
        const RGBA expected = top ? (right ? white : blue) : (right ? green : red);
        ASSERT_EQ(pixelAt(image, x, y), expected) << x << "," << y;
      }
    }

    glDeleteTextures(1, &name);
    // The texture is uploaded again with clamp 0, so the coordinates shifted by the texture matrix
    // wrap instead of sticking at the edge.
    name = texture(2, 2, GL_RGBA, texels, 0);
    MatrixStack& matrices = library->matrices();
    matrices.matrixMode(kMatrixTexture);
    // Shifting s by 0.5 makes the left half sample the right texel and wraps the right half onto
    // the left texel. Red and green swap, and so do blue and white.
    matrices.translate(0.5f, 0, 0);
    // Going back to model-view keeps later transforms off the texture matrix.
    matrices.matrixMode(kMatrixModelView);
    drawQuad(*library, 32, 32, 64, 64);
    image = target.read();
    EXPECT_EQ(pixelAt(image, 40, 40), green);
    EXPECT_EQ(pixelAt(image, 56, 40), red);
    EXPECT_EQ(pixelAt(image, 40, 56), white);
    EXPECT_EQ(pixelAt(image, 56, 56), blue);
    library->setClientState(kClientTexCoordArray, 0);
    glDeleteTextures(1, &name);
  });
}

// The left corners are red and the right corners green, so red falls and green rises linearly with
// x. At pixel x the centre lies at t = (x + 0.5) / 64. For x = 31, t ≈ 0.492, which gives red ≈
// 129.5 and green ≈ 125.5, within 2 of the read value. Any row would do, since the colour does not
// vary in y.
TEST_F(FixedPipelinePixelsTest, VertexColoursInterpolateAcrossTheQuad) {
  draw([this](DrawTarget& target) {
    const std::vector<float> colours = {1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    library->setClientState(kClientColorArray, 1);
    drawQuad(*library, 0, 0, kSide, kSide, &colours);
    library->setClientState(kClientColorArray, 0);
    const auto image = target.read();
    for (int x = 0; x < kSide; ++x) {
      const float t = (static_cast<float>(x) + 0.5f) / kSide;
      const RGBA pixel = pixelAt(image, x, 30);
      EXPECT_NEAR(pixel[0], 255.0f * (1.0f - t), 2.0f) << x;
      EXPECT_NEAR(pixel[1], 255.0f * t, 2.0f) << x;
    }
  });
}

// A 3-texel alpha row is 3 bytes and an RGB row 9 bytes, neither a multiple of 4, so the upload
// must read the rows unpadded or every row after the first would shift.
TEST_F(FixedPipelinePixelsTest, AlphaAndRgbRowsThatAreNotWholeWordsReadBackExact) {
  draw([this](DrawTarget& target) {
    const std::vector<std::uint8_t> alphas = {0, 128, 255, 255, 128, 0};
    GLuint alphaTexture = texture(3, 2, GL_ALPHA, alphas, 1);
    library->useProgram(FixedPipelineAlpha);
    library->setClientState(kClientTexCoordArray, 1);
    library->setColor(0, 0, 1, 1);
    // The 48 x 32 quad gives each of the six alpha texels a 16 x 16 block. The sample point (block
    // % 3) * 16 + 8, (block / 3) * 16 + 8 is that block's centre. With colour blue, the blue
    // channel must match the texel's alpha within 1, and red stays 0.
    drawQuad(*library, 0, 0, 48, 32);
    auto image = target.read();
    for (int block = 0; block < 6; ++block) {
      const int x = (block % 3) * 16 + 8;
      const int y = (block / 3) * 16 + 8;
      EXPECT_NEAR(pixelAt(image, x, y)[2], alphas[static_cast<std::size_t>(block)], 1) << block;
      EXPECT_EQ(pixelAt(image, x, y)[0], 0);
    }

    std::vector<std::uint8_t> rgb(27);
    for (std::size_t index = 0; index < rgb.size(); ++index) {
      // Values run from 10 to 26 * 9 + 10 = 244, so they fit in a byte and no two texels are
      // equal.
      rgb[index] = static_cast<std::uint8_t>(index * 9 + 10);
    }
    GLuint rgbTexture = texture(3, 3, GL_RGB, rgb, 1);
    library->useProgram(FixedPipeline);
    library->setColor(1, 1, 1, 1);
    // The target is cleared so pixels left by the alpha draw cannot pass for RGB results.
    target.clear(kBlack);
    drawQuad(*library, 0, 0, 48, 48);
    image = target.read();
    for (int texel = 0; texel < 9; ++texel) {
      const RGBA pixel = pixelAt(image, (texel % 3) * 16 + 8, (texel / 3) * 16 + 8);
      for (int channel = 0; channel < 3; ++channel) {
        EXPECT_EQ(pixel[static_cast<std::size_t>(channel)],
                  rgb[static_cast<std::size_t>(texel * 3 + channel)])
            << texel;
      }
    }
    library->setClientState(kClientTexCoordArray, 0);
    glDeleteTextures(1, &alphaTexture);
    glDeleteTextures(1, &rgbTexture);
  });
}

// A 9-pixel point centred at (20.5, 20.5) spans 16 to 25 on each axis. That covers the pixels 16
// to 24, 9 x 9 = 81 of them, and nothing else.
TEST_F(FixedPipelinePixelsTest, PointSizeLightsASquare) {
  draw([this](DrawTarget& target) {
    library->setColor(1, 1, 1, 1);
    library->setPointSize(9);
    const float position[] = {20.5f, 20.5f};
    glEnableVertexAttribArray(kAttribPosition);
    glVertexAttribPointer(kAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, position);
    library->prepareDraw();
    glDrawArrays(GL_POINTS, 0, 1);
    const auto image = target.read();
    int lit = 0;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        lit += pixelAt(image, x, y) != kBlack ? 1 : 0;
      }
    }
    EXPECT_EQ(lit, 81);
  });
}

// The source texture is white above the diagonal (y > x) and black elsewhere. Smoothing must leave
// every pixel whose clamped 3 x 3 neighbourhood is all one colour at exactly 0 or 255. At least a
// quarter of the pixels with |x - y| <= 1 (190 of them on this 64 x 64 image) must end up strictly
// between.
TEST_F(FixedPipelinePixelsTest, SmoothingSoftensTheStaircaseAndKeepsFlatAreas) {
  draw([this](DrawTarget& target) {
    std::vector<std::uint8_t> source(kSide * kSide * 4);
    auto white = [](int x, int y) { return y > x; };
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const std::uint8_t value = white(x, y) ? 255 : 0;
        std::uint8_t* texel = &source[static_cast<std::size_t>((y * kSide + x) * 4)];
        texel[0] = texel[1] = texel[2] = value;
        texel[3] = 255;
      }
    }
    GLuint name = texture(kSide, kSide, GL_RGBA, source, 1);
    library->useProgram(Fxaa);
    ShaderProgram* smoothing = library->program(Fxaa);
    const float size[] = {kSide, kSide};
    // The size is set on the uniform by name before drawQuad, so its prepareDraw finds it set.
    smoothing->uniformNamed("u_size")->set(size, 2);
    library->setClientState(kClientTexCoordArray, 1);
    drawQuad(*library, 0, 0, kSide, kSide);
    library->setClientState(kClientTexCoordArray, 0);
    const auto image = target.read();
    int band = 0;
    int between = 0;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const std::uint8_t value = pixelAt(image, x, y)[0];
        bool uniform = true;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = std::clamp(x + dx, 0, kSide - 1);
            const int ny = std::clamp(y + dy, 0, kSide - 1);
            uniform = uniform && white(nx, ny) == white(x, y);
          }
        }
        if (uniform) {
          EXPECT_EQ(value, white(x, y) ? 255 : 0) << x << "," << y;
        }
        if (std::abs(x - y) <= 1) {
          ++band;
          between += value > 0 && value < 255 ? 1 : 0;
        }
      }
    }
    EXPECT_GE(between * 4, band);
    glDeleteTextures(1, &name);
  });
}

}  // namespace
