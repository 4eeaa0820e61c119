#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shared/vxcc/overlays/clusters/ClusterLayer.h"
#include "shared/vxcc/style/gl/PngReader.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"
#include "shared/vxcc/style/gl/TextureFormat.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

// Cluster count badges drawn from the kit's digit strip.
namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 128;
constexpr int kSeven = 7;
constexpr int kPlus = 10;
// Left, top, right, bottom of "7" and "+" in the strip.
constexpr std::array<int, 4> kSevenRect{303, 6, 342, 58};
constexpr std::array<int, 4> kPlusRect{435, 6, 479, 58};
const GLColor kText{1.0f, 0.0f, 0.0f, 1.0f};

bool near(const RGBA& pixel, int r, int g, int b) {
  return std::abs(pixel[0] - r) <= 8 && std::abs(pixel[1] - g) <= 8 && std::abs(pixel[2] - b) <= 8;
}

class ClusterBadgesGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(loadPNG(std::string(YPK_BUILT_STYLES) + "DayStyle/cluster_digits.png", strip));
    ASSERT_EQ(strip.width, 512);
    ASSERT_EQ(strip.height, 64);
    ASSERT_EQ(strip.bitsPerPixel, 8);
    gl = startGLThread();
    ASSERT_NE(gl, nullptr);
  }

  // Draws the batch with a projection whose units are framebuffer pixels from the middle,
  // y down, and reads the picture back.
  platform::RGBAImage draw(ClusterBadgeBatch& batch) {
    platform::RGBAImage image;
    auto done = gl->run([&] {
      ShaderSetup shaders{bundleShaderFolder()};
      ShaderLibrary& library = ShaderLibrary::instance();
      ASSERT_EQ(library.init(shaders), 1);
      GLuint texture = 0;
      glGenTextures(1, &texture);
      uploadTexture(texture, strip.width, strip.height,
                    TextureFormat{GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE}, strip.pixels.data(), 1, 1,
                    0, GL_NEAREST);
      {
        DrawTarget target(kWidth, kHeight, {0, 0, 0, 255});
        library.useProgram(FixedPipeline);
        MatrixStack& matrices = library.matrices();
        matrices.matrixMode(kMatrixProjection);
        matrices.loadIdentity();
        matrices.ortho(-kWidth / 2.0f, kWidth / 2.0f, kHeight / 2.0f, -kHeight / 2.0f, -1.0f, 1.0f);
        matrices.matrixMode(kMatrixModelView);
        matrices.loadIdentity();
        ClusterLayer layer(nullptr, nullptr);
        layer.setBadgeTexture(texture);
        layer.setupBadgeBatch(batch, nullptr, nullptr);
        layer.drawBadges(batch);
        EXPECT_EQ(library.currentKind(), FixedPipeline);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        image = target.read();
      }
      glDeleteTextures(1, &texture);
      library.reset();
    });
    EXPECT_TRUE(done.ok()) << done.error();
    return image;
  }

  uint8_t coverage(int x, int y) const {
    return strip.pixels[static_cast<std::size_t>(y) * 512 + static_cast<std::size_t>(x)];
  }

  // Every full-coverage texel of the glyph, drawn at scale 1 with its left and top edge on
  // (left, top), reads the text colour.
  void expectGlyph(const platform::RGBAImage& image, const std::array<int, 4>& rect, int left,
                   int top, const char* name) {
    int checked = 0;
    for (int y = rect[1]; y < rect[3]; ++y) {
      for (int x = rect[0]; x < rect[2]; ++x) {
        if (coverage(x, y) != 255) {
          continue;
        }
        const auto p = image.pixel(left + x - rect[0], top + y - rect[1]);
        EXPECT_TRUE(near({p[0], p[1], p[2], p[3]}, 255, 0, 0))
            << name << " texel " << x << "," << y;
        ++checked;
      }
    }
    EXPECT_GT(checked, 50) << name;
  }

  // Columns holding any pixel of the colour, in rows top to bottom.
  static std::pair<int, int> columnsOf(const platform::RGBAImage& image, int r, int g, int b) {
    int first = kWidth;
    int last = -1;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const auto p = image.pixel(x, y);
        if (near({p[0], p[1], p[2], p[3]}, r, g, b)) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
      }
    }
    return {first, last};
  }

  DecodedImage strip;
  std::unique_ptr<platform::GLThread> gl;
};

TEST_F(ClusterBadgesGLTest, SevenAndPlusReadTheTextColourAtTheirPlaces) {
  ClusterBadgeBatch batch;
  batch.textColour = kText;
  batch.haloColour = GLColor{0.0f, 0.0f, 1.0f, 0.0f};
  // Centres chosen so that the glyphs' edges fall on whole pixels: "7" is 39 wide, "+" 44.
  batch.addBadge({-63.5f, 0.0f}, "7", 1.0f);
  batch.addBadge({64.0f, 0.0f}, "+", 1.0f);
  const platform::RGBAImage image = draw(batch);
  ASSERT_EQ(image.width, kWidth);
  expectGlyph(image, kSevenRect, 128 - 64 - 19, 64 - 26, "7");
  expectGlyph(image, kPlusRect, 128 + 64 - 22, 64 - 26, "+");
  // A halo of alpha 0 draws nothing: no blue anywhere.
  EXPECT_EQ(columnsOf(image, 0, 0, 255).second, -1);
  EXPECT_EQ(ClusterBadgeBatch::glyphIndex('7'), kSeven);
  EXPECT_EQ(ClusterBadgeBatch::glyphIndex('+'), kPlus);
}

TEST_F(ClusterBadgesGLTest, AnOpaqueHaloShowsAroundTheGlyph) {
  ClusterBadgeBatch batch;
  batch.textColour = kText;
  batch.haloColour = GLColor{0.0f, 0.0f, 1.0f, 1.0f};
  batch.addBadge({0.0f, 0.0f}, "+", 1.0f);
  const platform::RGBAImage image = draw(batch);
  const auto [first, last] = columnsOf(image, 0, 0, 255);
  EXPECT_GE(first, 0);
  // The halo reaches 10 percent past the glyph's own quad on each side, no farther.
  EXPECT_GE(first, 128 - 25);
  EXPECT_LE(last, 128 + 25);
}

TEST_F(ClusterBadgesGLTest, TwoCharactersAreCentredAndUnknownOnesDrawNothing) {
  ClusterBadgeBatch batch;
  batch.textColour = kText;
  batch.haloColour = GLColor{0.0f, 0.0f, 0.0f, 0.0f};
  batch.addBadge({0.0f, 0.0f}, "77", 0.5f);
  batch.addBadge({-100.0f, 0.0f}, "x", 1.0f);
  const platform::RGBAImage image = draw(batch);
  const auto [first, last] = columnsOf(image, 255, 0, 0);
  ASSERT_GE(first, 0);
  // Both glyphs side by side, as far left of the middle as right of it.
  EXPECT_LE(std::abs((first + last + 1) - kWidth), 2) << first << " " << last;
  EXPECT_GT(last - first, 30);
  EXPECT_GT(first, 80);
}

}  // namespace
