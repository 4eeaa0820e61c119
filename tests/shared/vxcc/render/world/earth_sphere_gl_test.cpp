/*
 * Checks TextureLayer::recolourTile on a real GL thread. A tile's packed two-bit colour indexes
 * are expanded through a four-entry RGB565 palette into a GL texture, which is read back through a
 * framebuffer and compared channel by channel. A second test shows that tiles whose index data is
 * too short, tiles not marked loaded, and calls without a palette create no texture. It also shows
 * that recolouring a tile that already has a texture replaces it. Every GL call runs inside
 * gl->run, on the thread that owns the context.
 */
#include "shared/vxcc/render/world/EarthSphere.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/gl/GLThread.h"

namespace {

// Red, green, blue and white in RGB565; the expected RGBA bytes further down show each at full
// strength.
const uint16_t kPalette[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};

// On failure this records a test failure and returns null, so callers must ASSERT_NE before use.
std::unique_ptr<platform::GLThread> startGLThread() {
  auto started = platform::GLThread::start();
  EXPECT_TRUE(started.ok()) << started.error();
  return started.ok() ? std::move(started).value() : nullptr;
}

// Reads a texture back through a framebuffer, as RGBA bytes.
std::vector<uint8_t> readTexture(GLuint texture, int width, int height) {
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  // If the framebuffer is incomplete the buffer stays zeroed, so comparisons fail instead of
  // reading undefined memory.
  std::vector<uint8_t> pixels(static_cast<std::size_t>(width * height * 4), 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  // Rebinding the default framebuffer keeps later draws off this soon-deleted object.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  return pixels;
}

GlobeTile tileOf(int width, int height, std::vector<uint8_t> indexes) {
  GlobeTile tile;
  // recolourTile skips tiles whose loaded flag is 0, as the unloaded case below shows.
  tile.loaded = 1;
  tile.width = width;
  tile.height = height;
  tile.indexData = std::move(indexes);
  return tile;
}

TEST(EarthSphereGLTest, PaletteTextureExpandsTwoBitIndexesLowestFirst) {
  auto gl = startGLThread();
  ASSERT_NE(gl, nullptr);
  // 8 x 2 texels at 2 bits each need 4 bytes. 0xE4 is 11 10 01 00, and read lowest pair first it
  // gives indexes 0, 1, 2, 3.
  GlobeTile tile = tileOf(8, 2, {0xE4, 0xE4, 0xE4, 0xE4});
  struct Result {
    std::vector<uint8_t> pixels;
    GLint minFilter = 0;
    GLint unpackAlignment = 0;
  };
  const Result result =
      gl->run([&] {
          TextureLayer::recolourTile(tile, false, kPalette);
          Result read;
          glBindTexture(GL_TEXTURE_2D, tile.texture);
          glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &read.minFilter);
          glGetIntegerv(GL_UNPACK_ALIGNMENT, &read.unpackAlignment);
          read.pixels = readTexture(tile.texture, 8, 2);
          return read;
        }).value();
  ASSERT_NE(tile.texture, 0u);
  EXPECT_EQ(result.minFilter, 9987);
  // The upload does not leave its row alignment to later uploads.
  EXPECT_EQ(result.unpackAlignment, 4);
  const std::array<std::array<uint8_t, 3>, 4> expected = {
      {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}};
  // Every byte repeats indexes 0 to 3, so texel % 4 picks its palette colour.
  for (int texel = 0; texel < 16; ++texel) {
    const auto& colour = expected[static_cast<std::size_t>(texel % 4)];
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_EQ(result.pixels[static_cast<std::size_t>(texel * 4 + channel)], colour[channel])
          << "texel " << texel << " channel " << channel;
    }
  }
}

TEST(EarthSphereGLTest, ShortOrEmptyTilesUploadNothingAndReplaceDeletesTheOld) {
  auto gl = startGLThread();
  ASSERT_NE(gl, nullptr);
  ASSERT_TRUE(gl->run([&] {
                  // Three bytes cover only 12 of the 16 texels.
                  GlobeTile shortTile = tileOf(8, 2, {0xE4, 0xE4, 0xE4});
                  TextureLayer::recolourTile(shortTile, false, kPalette);
                  EXPECT_EQ(shortTile.texture, 0u);
                  GlobeTile unloaded = tileOf(8, 2, {1, 2, 3, 4});
                  unloaded.loaded = 0;
                  TextureLayer::recolourTile(unloaded, false, kPalette);
                  EXPECT_EQ(unloaded.texture, 0u);
                  GlobeTile noPalette = tileOf(8, 2, {1, 2, 3, 4});
                  TextureLayer::recolourTile(noPalette, false, nullptr);
                  EXPECT_EQ(noPalette.texture, 0u);

                  // 2 x 2 texels fit in one byte; 0xFF makes all four index 3.
                  GlobeTile narrow = tileOf(2, 2, {0xFF});
                  TextureLayer::recolourTile(narrow, false, kPalette);
                  ASSERT_NE(narrow.texture, 0u);
                  const GLuint first = narrow.texture;
                  // Passing true recolours a tile that already has a texture, replacing the first
                  // one.
                  TextureLayer::recolourTile(narrow, true, kPalette);
                  EXPECT_NE(narrow.texture, 0u);
                  // The driver may hand the freed name out again for the new texture.
                  if (narrow.texture != first) {
                    EXPECT_EQ(glIsTexture(first), GL_FALSE);
                  }
                  // The whole sequence, including the skipped uploads, must leave no GL error.
                  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
                }).ok());
}

}  // namespace
