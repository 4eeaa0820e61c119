/*
 * Exercises TextureFont on the GL test thread. It checks the atlas side, the bytes insertGlyph
 * writes into the CPU glyph and halo atlases against FreeType's bitmaps, and the uploaded textures
 * read back. It also checks screen text composited pixel by pixel, the layout of spaced, turned,
 * tilted, two-line and path text, and behaviour on bad input and atlas overflow. Every GL call
 * runs inside onGL. Text goes into the screen or map batch first, and drawBatch then draws the
 * halo pass before the glyph pass. Error lines are counted from the fixture's log folder.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/image/PNGWriter.h"
#include "platform/image/RGBAImage.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/streams/ReadWholeFile.h"
#include "shared/vxcc/items/texts/MapLabel.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/state/GLObjectList.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/gl/ProgramDescription.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"
#include "shared/vxcc/view/VXViewState.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/items/fonts/BundleFonts.h"
#include "tests/shared/vxcc/items/fonts/FontTestSupport.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"
#include "tests/shared/vxcc/style/gl/LineTestDrawing.h"
#include "tests/shared/vxcc/style/gl/ShaderProgramsGLTest.h"

// The glyph atlas on the surfaceless GL thread: its sides, its bytes against FreeType's own
// bitmaps, the textures read back, and text drawn through it.
namespace {

const GLColor kBlack = GLColor::fromBytes(0, 0, 0, 255);
const GLColor kWhite = GLColor::fromBytes(255, 255, 255, 255);

class TextureFontGLTest : public ShaderProgramsGLTest {
 protected:
  // The constructor takes halo, then scale, then size, an order that differs from this helper's
  // parameters; the two 1 arguments are fixed.
  static std::unique_ptr<TextureFont> sans(float size, float scale = 1.0f, bool halo = true) {
    return std::make_unique<TextureFont>(std::vector<std::string>{bundleFont("DejaVuSans.ttf")},
                                         halo, scale, 1, size, 1);
  }
};

// Draws the screen batch as the frame's screen pass does: textured program, halo first.
void drawScreenText(TextureFont& font, int width, int height) {
  // The setup matches readTextureAlpha except that frame blending is on, so the halo composites
  // over the background and the ink over the halo.
  ShaderLibrary& library = ShaderLibrary::instance();
  library.useProgram(FixedPipelineAlpha);
  usePixelProjection(library, width, height);
  library.setColor(1.0f, 1.0f, 1.0f, 1.0f);
  library.setClientState(kClientPositionArray, 1);
  library.setClientState(kClientTexCoordArray, 1);
  library.setClientState(kClientColorArray, 1);
  useFrameBlending();
  // The halo pass (true) must come first, or the glyph ink would be covered by its own halo.
  EXPECT_TRUE(font.drawBatch(true, TextureFont::kScreenBatch));
  EXPECT_TRUE(font.drawBatch(false, TextureFont::kScreenBatch));
  library.setClientState(kClientTexCoordArray, 0);
  library.setClientState(kClientColorArray, 0);
}

// The atlases are row-major with side bytes per row.
uint8_t atlasByte(const std::vector<uint8_t>& atlas, int side, int x, int y) {
  return atlas[static_cast<std::size_t>(y) * static_cast<std::size_t>(side) +
               static_cast<std::size_t>(x)];
}

TEST_F(TextureFontGLTest, AtlasSideFollowsScaleAndDriverLimit) {
  struct Case {
    float scale;
    int maxTexture;
    int side;
  };
  const std::vector<Case> cases = {{1.0f, -1, 512},
                                   {0.5f, -1, 512},
                                   {2.0f, -1, 1024},
                                   {3.0f, -1, 1024},
                                   {std::numeric_limits<float>::quiet_NaN(), -1, 512},
                                   {1.0f, 256, 256}};
  for (const Case& entry : cases) {
    onGL([&] {
      DriverStandIn driver;
      driver.textureSize = entry.maxTexture;
      TextureFont font({bundleFont("DejaVuSans.ttf")}, true, entry.scale, 1, 8.0f, 1, driver);
      EXPECT_EQ(font.atlasWidth, entry.side) << entry.scale;
      EXPECT_EQ(font.atlasHeight, entry.side);
      EXPECT_NE(font.glyphTexture, 0u);
      EXPECT_NE(font.haloTexture, 0u);
      // Construction creates both textures and leaves the atlas clean.
      EXPECT_FALSE(font.atlasDirty);
    });
  }
}

TEST_F(TextureFontGLTest, MissingFallbackFileKeepsTheAtlas) {
  onGL([&] {
    TextureFont font({bundleFont("DejaVuSans.ttf"), scratch / "missing.ttf"}, true, 1.0f, 1, 16.0f,
                     1);
    ASSERT_TRUE(font.hasAtlas());
    EXPECT_TRUE(font.addText("Monaco", 10, 10, kBlack, kWhite));
    // Six glyphs of six vertices each give 36, so the atlas works without the fallback face.
    EXPECT_EQ(font.screenBatch.vertexCount(), 36u);
  });
  // The missing second file produces exactly one "Error loading fonts" line.
  EXPECT_EQ(countContaining(rendererLogErrors(logFolder()), "Error loading fonts"), 1);
}

TEST_F(TextureFontGLTest, AtlasHoldsFreeTypeBitmapsWithMarginsAndHalos) {
  onGL([&] {
    auto font = sans(24.0f);
    const int side = font->atlasWidth;
    for (const uint32_t codePoint :
         {uint32_t{'M'}, uint32_t{0x03A9}, uint32_t{0x0416}, uint32_t{0x0627}}) {
      // The cursor before insertGlyph is where this glyph's slot begins.
      const int x = font->cursorX;
      const int y = font->cursorY;
      TexGlyph glyph;
      ASSERT_EQ(font->insertGlyph(codePoint, glyph), 1);
      const ReferenceBitmap reference =
          renderReference(bundleFont("DejaVuSans.ttf"), 24.0f, codePoint);
      ASSERT_GT(reference.width, 0);
      // A glyph is FreeType's bitmap plus a one-pixel border on each side. For example, a
      // 20-pixel-wide bitmap at x = 3 in a 512 atlas spans 22 texels, so texLeft is 3/512 and
      // texRight is 25/512.
      const int width = reference.width + 2;
      const int height = reference.rows + 2;
      EXPECT_EQ(glyph.width, width);
      EXPECT_EQ(glyph.height, height);
      EXPECT_FLOAT_EQ(glyph.texLeft, static_cast<float>(x) / static_cast<float>(side));
      EXPECT_FLOAT_EQ(glyph.texRight, static_cast<float>(x + width) / static_cast<float>(side));
      EXPECT_FLOAT_EQ(glyph.texTop, static_cast<float>(y) / static_cast<float>(side));
      EXPECT_FLOAT_EQ(glyph.texBottom, static_cast<float>(y + height) / static_cast<float>(side));
      // The cursor moves on by the padded width plus a 3-pixel gap.
      EXPECT_EQ(font->cursorX, x + reference.width + 2 + 3);
      // The padded image, and its dilation by one pixel in both directions.
      std::vector<uint8_t> padded(static_cast<std::size_t>(width * height), 0);
      for (int row = 0; row < reference.rows; ++row) {
        for (int column = 0; column < reference.width; ++column) {
          padded[static_cast<std::size_t>((row + 1) * width + column + 1)] =
              reference.pixels[static_cast<std::size_t>(row * reference.width + column)];
        }
      }
      // The expected halo is 255 wherever any pixel in the 3 by 3 neighbourhood of the padded
      // image is non-zero, and 0 elsewhere. The one-pixel border is what gives this dilation room.
      for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
          bool lit = false;
          for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
              const int r = row + dy;
              const int c = column + dx;
              lit = lit || (r >= 0 && r < height && c >= 0 && c < width &&
                            padded[static_cast<std::size_t>(r * width + c)] != 0);
            }
          }
          ASSERT_EQ(atlasByte(font->glyphPixels, side, x + column, y + row),
                    padded[static_cast<std::size_t>(row * width + column)])
              << std::hex << codePoint << std::dec << " at " << column << "," << row;
          ASSERT_EQ(atlasByte(font->haloPixels, side, x + column, y + row), lit ? 255 : 0);
        }
      }
    }
    // Rows lie a whole slot and a gap apart.
    const int firstRow = font->cursorY;
    // Glyphs are inserted until cursorY changes, that is, until the row wraps, with 0x500 as an
    // upper bound.
    for (uint32_t codePoint = 'A'; font->cursorY == firstRow && codePoint < 0x500; ++codePoint) {
      TexGlyph glyph;
      ASSERT_EQ(font->insertGlyph(codePoint, glyph), 1);
    }
    // A new row starts cellHeight plus 5 below the last one, and cursorX returns to the 3-pixel
    // left gap.
    EXPECT_EQ(font->cursorY, firstRow + font->cellHeight + 5);
    EXPECT_EQ(font->cursorX, 3);
  });
}

TEST_F(TextureFontGLTest, TexturesReadBackAsTheCpuCopies) {
  onGL([&] {
    auto font = sans(24.0f);
    TexGlyph glyph;
    for (uint32_t codePoint = 'A'; codePoint <= 'z'; ++codePoint) {
      font->insertGlyph(codePoint, glyph);
    }
    // After the upload, both textures must match their CPU copies byte for byte.
    font->uploadAtlas();
    EXPECT_EQ(readTextureAlpha(font->glyphTexture, font->atlasWidth), font->glyphPixels);
    EXPECT_EQ(readTextureAlpha(font->haloTexture, font->atlasWidth), font->haloPixels);
  });
}

TEST_F(TextureFontGLTest, ScreenTextComposesHaloThenGlyphOverTheBackground) {
  onGL([&] {
    auto font = sans(24.0f);
    const std::string text =
        "Monaco \xCE\x9C\xCE\xBF\xCE\xBD\xCE\xB1\xCE\xBA\xCF\x8C "
        "\xD0\x9C\xD0\xBE\xD0\xBD\xD0\xB0\xD0\xBA\xD0\xBE "
        "\xE6\x91\xA9\xE7\xBA\xB3\xE5\x93\xA5";
    ASSERT_TRUE(font->addText(text, 20, 100, kBlack, kWhite));
    // 21 covered code points, blanks included; the three Han characters add nothing.
    ASSERT_EQ(font->screenBatch.vertexCount(), 21u * 6u);
    const std::vector<float> positions = font->screenBatch.positions;
    font->clearBatch(TextureFont::kScreenBatch);
    // Dropping the last ten bytes removes the final blank and the nine bytes of the three
    // uncovered characters, leaving 20 quads.
    ASSERT_TRUE(font->addText(text.substr(0, text.size() - 10), 20, 100, kBlack, kWhite));
    ASSERT_EQ(font->screenBatch.vertexCount(), 20u * 6u);
    // std::equal over the shorter batch compares it with the first 20 quads of the full run, so
    // the trailing characters moved no earlier glyph.
    EXPECT_TRUE(std::equal(font->screenBatch.positions.begin(), font->screenBatch.positions.end(),
                           positions.begin()));
    font->clearBatch(TextureFont::kScreenBatch);
    ASSERT_TRUE(font->addText(text, 20, 100, kBlack, kWhite));
    EXPECT_FALSE(font->atlasDirty);

    const RGBA background = {128, 128, 128, 255};
    DrawTarget target(512, 512, background);
    drawScreenText(*font, 512, 512);
    const platform::RGBAImage image = target.read();
    // When YPK_WRITE_PNG is set, the frame is written there for inspection.
    if (const char* out = std::getenv("YPK_WRITE_PNG")) {
      platform::writePNG(std::filesystem::path(out) / "screen_text.png", image);
    }

    // Which quad covers each pixel (GL window coordinates), and how many do.
    const std::vector<BatchQuad> quads = batchQuads(font->screenBatch);
    // cover counts the quads over each pixel and owner keeps the last one. Pixels under two quads
    // are skipped below, because their colour depends on draw order.
    std::vector<int> cover(512 * 512, 0);
    std::vector<int> owner(512 * 512, -1);
    for (std::size_t q = 0; q < quads.size(); ++q) {
      const BatchQuad& quad = quads[q];
      // Whole-pixel quad edges make each pixel land on exactly one texel.
      ASSERT_EQ(quad.left, std::floor(quad.left));
      ASSERT_EQ(quad.top, std::floor(quad.top));
      // In GL window coordinates top is greater than bottom, so rows run from bottom up.
      for (int y = static_cast<int>(quad.bottom); y < static_cast<int>(quad.top); ++y) {
        for (int x = static_cast<int>(quad.left); x < static_cast<int>(quad.right); ++x) {
          cover[static_cast<std::size_t>(y * 512 + x)] += 1;
          owner[static_cast<std::size_t>(y * 512 + x)] = static_cast<int>(q);
        }
      }
    }
    const int first = font->glyphs.at('M').left;
    const IntBox box = font->measureText(text, 0.0f);
    // The test places the pen origin the first glyph's left bearing to the left of x = 20, and
    // offsets the measured box from there.
    const int originX = 20 - first;
    int wrong = 0;
    int changedOutsideBox = 0;
    for (int y = 0; y < 512; ++y) {
      for (int x = 0; x < 512; ++x) {
        const RGBA pixel = pixelAt(image, x, y);
        const std::size_t index = static_cast<std::size_t>(y * 512 + x);
        // Any changed pixel more than two pixels outside the measured box counts as a failure.
        if (pixel != background &&
            (x < originX + box.minimum.x - 2 || x > originX + box.maximum.x + 2 ||
             y < 100 + box.minimum.y - 2 || y > 100 + box.maximum.y + 2)) {
          ++changedOutsideBox;
        }
        if (cover[index] == 0) {
          wrong += pixel != background ? 1 : 0;
          continue;
        }
        if (cover[index] != 1) {
          continue;
        }
        const BatchQuad& quad = quads[static_cast<std::size_t>(owner[index])];
        // The texel is the quad's texture origin in texels plus the pixel's offset from the quad's
        // corner. The vertical offset is counted down from the top, so pixel row top-1 reads texel
        // row texTop.
        const int texelX =
            static_cast<int>(std::lround(quad.texLeft * 512)) + (x - static_cast<int>(quad.left));
        const int texelY =
            static_cast<int>(std::lround(quad.texTop * 512)) + (static_cast<int>(quad.top) - 1 - y);
        const float halo = atlasByte(font->haloPixels, 512, texelX, texelY) / 255.0f;
        const float ink = atlasByte(font->glyphPixels, 512, texelX, texelY) / 255.0f;
        // Grey 128 is blended toward white by the halo alpha, then darkened toward black by the
        // ink: a halo of 1 and ink of 0.5 give 127.5.
        const float withHalo = 128.0f * (1.0f - halo) + 255.0f * halo;
        const float expected = withHalo * (1.0f - ink);
        for (int channel = 0; channel < 3; ++channel) {
          // Each colour channel may differ from that value by up to 2.
          if (std::fabs(pixel[static_cast<std::size_t>(channel)] - expected) > 2.0f) {
            ++wrong;
            break;
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(changedOutsideBox, 0);
  });
}

TEST_F(TextureFontGLTest, SpacingAndKerningMoveThePen) {
  onGL([&] {
    auto font = sans(20.0f);
    const IntBox plain = font->measureText("Monaco", 0.0f);
    const IntBox spaced = font->measureText("Monaco", 10.0f);
    // Spacing 10 moves the right edge out by 10 pixels, that is 2 pixels for each of the 5 gaps in
    // six letters, and leaves the left edge unchanged.
    EXPECT_EQ(spaced.maximum.x - plain.maximum.x, 5 * 2);
    EXPECT_EQ(spaced.minimum.x, plain.minimum.x);
    EXPECT_EQ(font->kerning('A', 'V'), -1);
    EXPECT_EQ(font->kerning('T', 'o'), -3);
    ASSERT_TRUE(font->addSpacedText("AV", 0, 0, kBlack, kWhite, 0.0f));
    const std::vector<BatchQuad> quads = batchQuads(font->mapBatch);
    ASSERT_EQ(quads.size(), 2u);
    const TexGlyph& a = font->glyphs.at('A');
    const TexGlyph& v = font->glyphs.at('V');
    // From pen 0, V's left edge is A's advance, plus the -1 kerning, plus V's left bearing.
    EXPECT_FLOAT_EQ(quads[1].left, a.advance - 1.0f + static_cast<float>(v.left));
  });
}

TEST_F(TextureFontGLTest, TurnedAndPathTextFollowTheirFormulas) {
  onGL([&] {
    auto font = sans(20.0f);
    MapLabel label("Monaco", 0, 0, 0, 0, 0, kBlack, kWhite, 1, 0, 0, false, 0);
    VXViewState view;
    ASSERT_TRUE(font->addSpacedText("Monaco", 40, 60, kBlack, kWhite, 0.0f));
    const std::vector<float> straight = font->mapBatch.positions;
    font->clearBatch(TextureFont::kMapBatch);
    // A quarter turn about (30,50) maps x to 30 + (y - 50) and y to 50 - (x - 30), so a vertex at
    // (40,60) becomes (40,40).
    view.angleSin = 1.0f;
    view.angleCos = 0.0f;
    ASSERT_TRUE(font->addRotatedText(label, 40, 60, 30, 50, kBlack, kWhite, view, false));
    const std::vector<float>& turned = font->mapBatch.positions;
    ASSERT_EQ(turned.size(), straight.size());
    for (std::size_t i = 0; i < straight.size(); i += 3) {
      EXPECT_NEAR(turned[i], 30.0f + (straight[i + 1] - 50.0f), 1e-4f);
      EXPECT_NEAR(turned[i + 1], 50.0f - (straight[i] - 30.0f), 1e-4f);
    }

    font->clearBatch(TextureFont::kMapBatch);
    view.angleSin = 0.0f;
    view.angleCos = 1.0f;
    // With tilt on, a vertex's offset from y = 50 shrinks by cos 30 degrees and moves into z by
    // sin 30 degrees: an offset of 10 gives y 58.66 and z 5.
    view.camera[0].tilt = 30.0f;
    ASSERT_TRUE(font->addRotatedText(label, 40, 60, 30, 50, kBlack, kWhite, view, true));
    // Degrees to radians.
    const float a = 30.0f * 0.01745329f;
    for (std::size_t i = 0; i < straight.size(); i += 3) {
      const float dy = straight[i + 1] - 50.0f;
      EXPECT_NEAR(font->mapBatch.positions[i + 1], 50.0f + dy * std::cos(a), 1e-4f);
      EXPECT_NEAR(font->mapBatch.positions[i + 2], dy * std::sin(a), 1e-4f);
    }

    font->clearBatch(TextureFont::kMapBatch);
    view.camera[0].tilt = 0.0f;
    // "Port" and "Hercule" give 4 + 7 = 11 quads. The first line sits on baseline 100 and the
    // second, starting at quad 4 with H, on baseline 70.
    ASSERT_TRUE(font->addPoiLabelText(label, 10, 100, 10, 70, 0, 0, "Port", "Hercule", kBlack,
                                      kWhite, view, false));
    const std::vector<BatchQuad> lines = batchQuads(font->mapBatch);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_FLOAT_EQ(lines[0].top, 100.0f + static_cast<float>(font->glyphs.at('P').top));
    EXPECT_FLOAT_EQ(lines[4].top, 70.0f + static_cast<float>(font->glyphs.at('H').top));

    // Along an L: glyphs past the corner are turned by 90 degrees.
    font->clearBatch(TextureFont::kMapBatch);
    // The path runs 60 units along x, then 200 along y.
    const std::vector<vec2<float>> path = {{0, 0}, {60, 0}, {60, 200}};
    ASSERT_TRUE(font->addTextAlongPath("MMMMMMMM", path, kBlack, kWhite, 0.0f));
    const std::vector<float>& along = font->mapBatch.positions;
    ASSERT_EQ(along.size(), 8u * 6u * 3u);
    // A quad's angle is taken from vertex 0 to vertex 3: 0 on the first leg, and pi/2 for the last
    // quad after the corner.
    auto direction = [&](std::size_t quad) {
      const float* a0 = &along[quad * 18];
      const float* c0 = &along[quad * 18 + 9];
      return std::atan2(c0[1] - a0[1], c0[0] - a0[0]);
    };
    EXPECT_NEAR(direction(0), 0.0f, 1e-4f);
    EXPECT_NEAR(direction(7), 1.5707963f, 1e-4f);

    font->clearBatch(TextureFont::kMapBatch);
    const std::vector<vec2<float>> onePoint = {{5, 5}};
    // A single point gives no direction to follow, yet the call succeeds and adds nothing.
    EXPECT_TRUE(font->addTextAlongPath("Monaco", onePoint, kBlack, kWhite, 0.0f));
    EXPECT_TRUE(font->mapBatch.empty());
  });
}

TEST_F(TextureFontGLTest, EntryPointsSurviveBadText) {
  onGL([&] {
    auto font = sans(24.0f);
    EXPECT_TRUE(font->addText("", 0, 0, kBlack, kWhite));
    // Text made only of uncovered characters succeeds with an empty batch, zero width and an
    // invalid box.
    EXPECT_TRUE(font->addText("\xE6\x91\xA9\xE7\xBA\xB3", 0, 0, kBlack, kWhite));
    EXPECT_TRUE(font->screenBatch.empty());
    EXPECT_EQ(font->measureWidth("\xE6\x91\xA9\xE7\xBA\xB3"), 0.0f);
    const IntBox uncovered = font->measureText("\xE6\x91\xA9", 0.0f);
    EXPECT_FALSE(uncovered.valid());

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The paths are a repeated point, all-NaN points and a NaN corner. Each must add only finite
    // positions, and together they add nothing at all.
    const std::vector<std::vector<vec2<float>>> paths = {
        {{3, 3}, {3, 3}, {3, 3}}, {{nan, 1}, {2, nan}, {nan, nan}}, {{0, 0}, {nan, 5}, {0, 0}}};
    for (const auto& path : paths) {
      EXPECT_TRUE(font->addTextAlongPath("Monaco", path, kBlack, kWhite, 0.0f));
      for (const float value : font->mapBatch.positions) {
        ASSERT_TRUE(std::isfinite(value));
      }
    }
    EXPECT_TRUE(font->mapBatch.empty());
    std::vector<vec2<float>> longPath;
    // The 100000-point zigzag checks only that every position produced stays finite.
    for (int i = 0; i < 100000; ++i) {
      longPath.push_back({static_cast<float>(i % 7), static_cast<float>(i)});
    }
    EXPECT_TRUE(font->addTextAlongPath("Monaco Ville", longPath, kBlack, kWhite, 2.0f));
    for (const float value : font->mapBatch.positions) {
      ASSERT_TRUE(std::isfinite(value));
    }

    // Ten thousand distinct code points overflow the atlas: false, nothing past the arrays.
    std::string many;
    for (uint32_t codePoint = 0x100; codePoint < 0x100 + 10000; ++codePoint) {
      // This is the three-byte UTF-8 form: 0x100 becomes E0 84 80, from 0x100 >> 12 = 0 and (0x100
      // >> 6) & 0x3F = 4.
      many += static_cast<char>(0xE0 | (codePoint >> 12));
      many += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
      many += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    font->clearBatch(TextureFont::kMapBatch);
    // On overflow, addSpacedText fails, atlasReset is set and the next draw fails. The batch still
    // holds whole quads: positions come in multiples of 18, with two texture floats for every
    // three position floats.
    EXPECT_FALSE(font->addSpacedText(many, 0, 0, kBlack, kWhite, 0.0f));
    EXPECT_TRUE(font->atlasReset);
    EXPECT_FALSE(font->drawBatch(false, TextureFont::kMapBatch));
    EXPECT_EQ(font->mapBatch.positions.size() % 18, 0u);
    EXPECT_EQ(font->mapBatch.texCoords.size() * 3, font->mapBatch.positions.size() * 2);
  });
}

TEST_F(TextureFontGLTest, GlyphLargerThanItsSlotIsCut) {
  onGL([&] {
    auto font = sans(24.0f);
    // Shrinking the slot to 4 by 4 before insertion cuts the glyph to 4 pixels plus the 2 border
    // pixels, a 6-texel span.
    font->cellWidth = 4;
    font->cellHeight = 4;
    TexGlyph glyph;
    ASSERT_EQ(font->insertGlyph('M', glyph), 1);
    EXPECT_EQ(glyph.width, 6);
    EXPECT_EQ(glyph.height, 6);
    EXPECT_FLOAT_EQ(glyph.texRight - glyph.texLeft, 6.0f / 512.0f);
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        // The slot starts at the cursor, (3,3). Every atlas byte outside its 6 by 6 square must
        // stay 0.
        if (x >= 3 && x < 9 && y >= 3 && y < 9) {
          continue;
        }
        ASSERT_EQ(atlasByte(font->glyphPixels, 512, x, y), 0) << x << "," << y;
        ASSERT_EQ(atlasByte(font->haloPixels, 512, x, y), 0) << x << "," << y;
      }
    }
  });
}

TEST_F(TextureFontGLTest, SizesAndScalesThatCannotFitDrawNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float size;
    float scale;
    bool atlas;
  };
  // FreeType refuses a million pixels (the faces keep their sizes); 600 pixels and a scale
  // of 100 give cells wider than any atlas.
  const std::vector<Case> cases = {{0.0f, 1.0f, true}, {-4.0f, 1.0f, true},   {nan, 1.0f, true},
                                   {1e6f, 1.0f, true}, {600.0f, 1.0f, false}, {12.0f, 0.0f, true},
                                   {12.0f, nan, true}, {12.0f, 100.0f, false}};
  for (const Case& entry : cases) {
    onGL([&] {
      TextureFont font({bundleFont("DejaVuSans.ttf")}, true, entry.scale, 1, entry.size, 1);
      // The two cases without an atlas account for the two "does not fit" lines. Every case still
      // accepts text, draws without error and leaves atlasReset unset.
      EXPECT_EQ(font.hasAtlas(), entry.atlas) << entry.size << " " << entry.scale;
      EXPECT_TRUE(font.addText("Monaco", 5, 5, kBlack, kWhite));
      EXPECT_TRUE(font.addSpacedText("Monaco", 5, 5, kBlack, kWhite, 10.0f));
      EXPECT_FALSE(font.atlasReset);
      EXPECT_TRUE(font.drawBatch(false, TextureFont::kMapBatch));
      if (!entry.atlas) {
        EXPECT_TRUE(font.screenBatch.empty());
        EXPECT_EQ(font.glyphTexture, 0u);
      }
    });
  }
  const auto errors = rendererLogErrors(logFolder());
  EXPECT_EQ(countContaining(errors, "does not fit"), 2);
  EXPECT_EQ(countContaining(errors, "TextureFont: error setting character size"), 1);
}

TEST_F(TextureFontGLTest, TexturesOfAFontFreedAwayFromTheGLThreadAreQueued) {
  // The Android log module is enabled so that texture deletions are written to Android.appLog.
  EngineLog::instance().setModuleEnabled(static_cast<int32_t>(EngineLogModule::Android), true);
  GLObjectList list;
  // With glObjects set, a font destroyed off the GL thread queues its textures in this list.
  VXEngineState::instance().glObjects = &list;
  std::unique_ptr<TextureFont> font;
  unsigned names[2] = {0, 0};
  onGL([&] {
    font = sans(12.0f);
    names[0] = font->glyphTexture;
    names[1] = font->haloTexture;
  });
  // Destroying the font on the test thread queues both of its textures instead of deleting them.
  font.reset();
  EXPECT_EQ(list.pendingTextures(), 2u);
  onGL([&] {
    // release on the GL thread deletes the queued names.
    list.release();
    EXPECT_FALSE(glIsTexture(names[0]));
    auto other = sans(12.0f);
    const unsigned name = other->glyphTexture;
    // A font destroyed on the GL thread deletes its texture at once, so the queue stays empty.
    other.reset();
    EXPECT_FALSE(glIsTexture(name));
  });
  EXPECT_EQ(list.pendingTextures(), 0u);
  // The global pointer is cleared so that no later test reaches this stack list.
  VXEngineState::instance().glObjects = nullptr;
  const std::string log = readWholeFile(logFolder() + "/Android.appLog");
  // Each deletion line carries the texture name and fontID 1.
  EXPECT_NE(log.find("Delete | Font glTexture: " + std::to_string(names[0]) + " with fontID = 1"),
            std::string::npos);
  EXPECT_NE(log.find("Delete | FontHalo : " + std::to_string(names[1]) + " with fontID = 1"),
            std::string::npos);
}

}  // namespace
