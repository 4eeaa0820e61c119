/*
 * Fills a TextureFont's glyph atlas from a worker thread until addSpacedText refuses a letter. It
 * then checks that the refusal empties the CPU-side glyph and metric maps, zeroes both pixel
 * buffers and sets atlasReset, while the GL texture still holds what was uploaded during setup.
 * While atlasReset stays set, every add call and both drawBatch calls refuse. The test then clears
 * the flag and the map batch by hand, adds one glyph, and checks that the next draw on the GL
 * thread uploads the CPU pixels. Font creation, draws, texture reads and teardown all run inside
 * gl->run jobs.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/RGBAImage.h"
#include "shared/vxcc/items/fonts/TextureFont.h"
#include "shared/vxcc/style/gl/ProgramDescription.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"
#include "tests/shared/vxcc/items/fonts/BundleFonts.h"
#include "tests/shared/vxcc/items/fonts/FontTestSupport.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"
#include "tests/shared/vxcc/style/gl/LineTestDrawing.h"

// A full atlas on a label job's thread, which has no GL context: the reset stays in the CPU
// copies until the GL thread uploads them.
namespace {

const GLColor kBlack = GLColor::fromBytes(0, 0, 0, 255);
const GLColor kWhite = GLColor::fromBytes(255, 255, 255, 255);

// Encodes a code point below 0x10000 as one to three UTF-8 bytes; every letter used below is under
// 0x800, so only the first two branches run. Example: 0x410 gives 0xC0|0x10 = 0xD0, then 0x80|0x10
// = 0x90.
std::string utf8(uint32_t codePoint) {
  std::string bytes;
  if (codePoint < 0x80) {
    bytes += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    bytes += static_cast<char>(0xC0 | (codePoint >> 6));
    bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    bytes += static_cast<char>(0xE0 | (codePoint >> 12));
    bytes += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  return bytes;
}

TEST(TextureFontOverflowTest, FullAtlasOnAWorkerWaitsForTheGLThread) {
  auto gl = startGLThread();
  ASSERT_NE(gl, nullptr);
  std::unique_ptr<TextureFont> font;
  std::vector<uint8_t> uploaded;
  // Shaders and the font are created on the GL thread, and the atlas after the first text is
  // copied to uploaded, which stands for what the texture holds before the worker starts.
  auto setUp = gl->run([&] {
    ShaderSetup shaders{bundleShaderFolder()};
    ASSERT_EQ(ShaderLibrary::instance().init(shaders), 1);
    font = std::make_unique<TextureFont>(std::vector<std::string>{bundleFont("DejaVuSans.ttf")},
                                         true, 1.0f, 1, 48.0f, 1);
    ASSERT_TRUE(font->addText("Monaco", 0, 0, kBlack, kWhite));
    uploaded = font->glyphPixels;
  });
  // If the GL job failed, font may be null, so the test stops before dereferencing it.
  ASSERT_TRUE(setUp.ok()) << setUp.error();
  ASSERT_TRUE(font->hasAtlas());

  // Latin Extended, Greek and Cyrillic letters, one call each, until one answers false.
  std::vector<uint32_t> letters;
  // The ranges give 128 Latin Extended, 57 Greek and 64 Cyrillic letters, 249 in all, and the
  // atlas must fill before the list ends or refused stays false.
  for (uint32_t c = 0x100; c < 0x180; ++c)
    letters.push_back(c);
  for (uint32_t c = 0x391; c < 0x3CA; ++c)
    letters.push_back(c);
  for (uint32_t c = 0x410; c < 0x450; ++c)
    letters.push_back(c);
  bool refused = false;
  // The adds run on a plain thread with no GL context, and the loop stops at the first refusal so
  // no letter is tried after the reset.
  std::thread worker([&] {
    for (const uint32_t letter : letters) {
      if (!font->addSpacedText(utf8(letter), 0, 0, kBlack, kWhite, 0.0f)) {
        refused = true;
        break;
      }
    }
  });
  // Joining before reading refused makes the worker's write visible to this thread.
  worker.join();
  ASSERT_TRUE(refused);
  // A refusal must leave the font fully reset: flag set, both maps empty and both pixel buffers
  // all zero.
  EXPECT_TRUE(font->atlasReset);
  EXPECT_TRUE(font->glyphs.empty());
  EXPECT_TRUE(font->metrics.empty());
  EXPECT_TRUE(std::all_of(font->glyphPixels.begin(), font->glyphPixels.end(),
                          [](uint8_t v) { return v == 0; }));
  EXPECT_TRUE(std::all_of(font->haloPixels.begin(), font->haloPixels.end(),
                          [](uint8_t v) { return v == 0; }));
  // While atlasReset is set, all three add paths refuse even a single ASCII letter.
  EXPECT_FALSE(font->addSpacedText("a", 0, 0, kBlack, kWhite, 0.0f));
  EXPECT_FALSE(font->addText("a", 0, 0, kBlack, kWhite));
  EXPECT_FALSE(font->addTextAlongPath("a", {}, kBlack, kWhite, 0.0f));

  auto check = gl->run([&] {
    // Nothing was uploaded off the GL thread.
    EXPECT_EQ(readTextureAlpha(font->glyphTexture, font->atlasWidth), uploaded);
    EXPECT_FALSE(font->drawBatch(false, TextureFont::kMapBatch));
    EXPECT_FALSE(font->drawBatch(true, TextureFont::kMapBatch));
  });
  ASSERT_TRUE(check.ok()) << check.error();

  // Clearing the flag and the map batch by hand lets adds work again, and the next add packs into
  // the emptied atlas.
  font->atlasReset = false;
  font->clearBatch(TextureFont::kMapBatch);
  std::thread again([&] { EXPECT_TRUE(font->addSpacedText("Z", 0, 0, kBlack, kWhite, 0.0f)); });
  again.join();
  // at throws if Z is missing, which fails the test instead of reading a default glyph.
  const TexGlyph z = font->glyphs.at('Z');
  // Scaled by 512, Z's texture origin is 3, 3, so packing started again from the emptied atlas
  // instead of continuing after the old letters.
  EXPECT_FLOAT_EQ(z.texLeft * 512.0f, 3.0f);
  EXPECT_FLOAT_EQ(z.texTop * 512.0f, 3.0f);
  auto redraw = gl->run([&] {
    // This draw runs with a context and is expected to upload the CPU pixels, so texture and
    // glyphPixels match afterwards.
    EXPECT_TRUE(font->drawBatch(false, TextureFont::kMapBatch));
    EXPECT_EQ(readTextureAlpha(font->glyphTexture, font->atlasWidth), font->glyphPixels);
  });
  ASSERT_TRUE(redraw.ok()) << redraw.error();

  // Preloading inserts the letters in order, skipping those present.
  font->preloadLetters();
  // The count of 52 includes the Z already present, and Z's texLeft is still 3 below, so the
  // existing entry was skipped and not replaced.
  EXPECT_EQ(font->glyphs.size(), 52u);
  EXPECT_LT(font->glyphs.at('a').texLeft, font->glyphs.at('b').texLeft);
  EXPECT_FLOAT_EQ(font->glyphs.at('Z').texLeft * 512.0f, 3.0f);

  auto tearDown = gl->run([&] {
    // The font holds glyphTexture, so it is destroyed inside a GL job, before the shader library
    // is reset.
    font.reset();
    ShaderLibrary::instance().reset();
  });
  ASSERT_TRUE(tearDown.ok()) << tearDown.error();
}

}  // namespace
