/*
 * Tests PNG decoding, GL texture creation from decoded images, the texture cache and 16-bit texel
 * packing. Odd PNG kinds are written straight through libpng, and RGBA images through the platform
 * writer. The reader tests check which kinds load, and that truncated files or a forged oversized
 * header are refused. The texture test runs all GL work on a helper GL thread and reads texels
 * back through a framebuffer.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/image/PNGWriter.h"
#include "shared/vxcc/style/gl/PngReader.h"
#include "shared/vxcc/style/gl/TextureImage.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

// PNG reading, textures made from decoded images, the image cache and texel packing.
namespace {

// Writes a PNG of any colour type and depth with libpng, for kinds the platform writer
// does not make.
void writeRawPng(const std::string& path, int width, int height, int colourType, int depth) {
  FILE* file = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, depth, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The palette has two entries, and palette rows are filled with index 1, so every pixel takes
  // the second entry; other kinds fill every byte with 0x80.
  png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, palette, 2);
  }
  png_write_info(png, info);
  // Palette and plain grey rows carry one sample per pixel, grey-alpha two and RGB three; only
  // these types are passed in here.
  const int channels = colourType == PNG_COLOR_TYPE_RGB ? 3 : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
  std::vector<png_byte> row(static_cast<std::size_t>(width) * channels * (depth / 8 + 1),
                            colourType == PNG_COLOR_TYPE_PALETTE ? 1 : 0x80);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// Every byte is 200, alpha included, so the image is not opaque.
platform::RGBAImage rgbaImage(int width, int height) {
  platform::RGBAImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width) * height * 4, 200);
  return image;
}

TEST(PngReaderTest, ReadsTheFourKindsAndRefusesTheRest) {
  ScratchFolder scratch;
  writeRawPng(scratch / "rgb.png", 256, 128, PNG_COLOR_TYPE_RGB, 8);
  writeRawPng(scratch / "greyalpha.png", 16, 16, PNG_COLOR_TYPE_GRAY_ALPHA, 8);
  writeRawPng(scratch / "palette.png", 16, 16, PNG_COLOR_TYPE_PALETTE, 8);
  // A 16-bit depth, like the palette image, is among the kinds the loader must refuse.
  writeRawPng(scratch / "deep.png", 16, 16, PNG_COLOR_TYPE_GRAY, 16);
  ASSERT_TRUE(platform::writePNG(scratch / "rgba.png", rgbaImage(100, 100)));
  DecodedImage image;
  ASSERT_TRUE(loadPNG(scratch / "rgb.png", image));
  EXPECT_EQ(image.bitsPerPixel, 24);
  // 256 × 128 pixels at three bytes each is 98304 bytes, so rows carry no padding.
  EXPECT_EQ(image.pixels.size(), 256u * 128u * 3u);
  ASSERT_TRUE(loadPNG(scratch / "greyalpha.png", image));
  EXPECT_EQ(image.bitsPerPixel, 16);
  EXPECT_EQ(image.pixels.size(), 256u);
  ASSERT_TRUE(loadPNG(scratch / "rgba.png", image));
  EXPECT_EQ(image.width, 100);
  for (const char* refused : {"palette.png", "deep.png", "missing.png"}) {
    EXPECT_FALSE(loadPNG(scratch / refused, image)) << refused;
  }
  writeWholeFile(scratch / "text.png", "not a picture at all");
  EXPECT_FALSE(loadPNG(scratch / "text.png", image));
  // Truncated anywhere: false, never a crash.
  const std::string whole = readWholeFile(scratch / "rgb.png");
  // Cutting every 97 bytes gives lengths 0, 97, 194 and so on, which land in the signature, chunk
  // headers and image data; length 0 leaves an empty file.
  for (std::size_t length = 0; length < whole.size(); length += 97) {
    writeWholeFile(scratch / "cut.png", whole.substr(0, length));
    EXPECT_FALSE(loadPNG(scratch / "cut.png", image)) << length;
  }
}

TEST(PngReaderTest, AHeaderClaimingAHugeImageIsRefusedBeforeAllocating) {
  ScratchFolder scratch;
  writeRawPng(scratch / "small.png", 8, 8, PNG_COLOR_TYPE_GRAY, 8);
  std::string bytes = readWholeFile(scratch / "small.png");
  // IHDR's width and height, then its CRC recomputed so libpng reads the header.
  const uint32_t side = 100000;
  // Offset 16 is the first IHDR data byte: an 8-byte signature, then the chunk's 4-byte length and
  // 4-byte type. Width sits at 16 and height at 20, both big-endian.
  for (int offset : {16, 20}) {
    bytes[offset] = static_cast<char>(side >> 24);
    bytes[offset + 1] = static_cast<char>(side >> 16);
    bytes[offset + 2] = static_cast<char>(side >> 8);
    bytes[offset + 3] = static_cast<char>(side);
  }
  // The CRC covers the chunk type at offset 12 plus the 13 data bytes, which is 17 bytes. It is
  // stored big-endian at 29, right after the data.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17);
  for (int index = 0; index < 4; ++index) {
    bytes[29 + index] = static_cast<char>(crc >> (24 - 8 * index));
  }
  writeWholeFile(scratch / "huge.png", bytes);
  DecodedImage image;
  // 100000 × 100000 is 10^10 pixels, so the loader must refuse on the header alone.
  EXPECT_FALSE(loadPNG(scratch / "huge.png", image));
}

TEST(TexelPackingTest, PacksTo16Bits) {
  uint16_t texel = 0;
  // White in 5-6-5 sets all 16 bits.
  packRGB565(texel, 255, 255, 255, 0);
  EXPECT_EQ(texel, 0xFFFF);
  // In 5-5-5-1 the fourth argument sets the lowest bit. White with 0 gives 0xFFFE, and black with
  // 1 gives 0x0001.
  packRGBA5551(texel, 255, 255, 255, 0);
  EXPECT_EQ(texel, 0xFFFE);
  packRGBA5551(texel, 0, 0, 0, 1);
  EXPECT_EQ(texel, 0x0001);
}

TEST(TextureImageTest, TexturesFromImagesAndTheCache) {
  ScratchFolder scratch;
  writeRawPng(scratch / "rgb.png", 256, 128, PNG_COLOR_TYPE_RGB, 8);
  writeRawPng(scratch / "greyalpha.png", 16, 16, PNG_COLOR_TYPE_GRAY_ALPHA, 8);
  ASSERT_TRUE(platform::writePNG(scratch / "odd.png", rgbaImage(100, 100)));
  const auto gl = startGLThread();
  ASSERT_NE(gl, nullptr);
  // All GL calls happen inside this lambda on the GL thread, and its outcome is checked at the
  // end.
  const auto result = gl->run([&] {
    DecodedImage rgb;
    EXPECT_TRUE(loadPNG(scratch / "rgb.png", rgb));
    TextureRecord record;
    // A three-channel source becomes a GL_RGBA texture, and the image is marked uploaded.
    EXPECT_TRUE(createTextureFromImage(rgb, record, true, false, false));
    EXPECT_EQ(record.format, static_cast<uint32_t>(GL_RGBA));
    EXPECT_TRUE(rgb.uploaded);
    // Read back through a framebuffer: alpha 255 everywhere.
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Attaching the texture as the colour target lets glReadPixels return its texels.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record.name, 0);
    std::vector<uint8_t> pixels(256u * 128u * 4u);
    glReadPixels(0, 0, 256, 128, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    bool opaque = true;
    // Starting at 3 and stepping by 4 visits only the alpha byte of each texel.
    for (std::size_t index = 3; index < pixels.size(); index += 4) {
      opaque = opaque && pixels[index] == 255;
    }
    EXPECT_TRUE(opaque);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);

    DecodedImage grey;
    EXPECT_TRUE(loadPNG(scratch / "greyalpha.png", grey));
    TextureRecord alpha;
    EXPECT_TRUE(createTextureFromImage(grey, alpha, true, false, false));
    // A grey-alpha source becomes a GL_ALPHA texture.
    EXPECT_EQ(alpha.format, static_cast<uint32_t>(GL_ALPHA));

    DecodedImage odd;
    EXPECT_TRUE(loadPNG(scratch / "odd.png", odd));
    TextureRecord none;
    // The 100 × 100 RGBA image is refused, and the record keeps name 0, so nothing is left to
    // delete.
    EXPECT_FALSE(createTextureFromImage(odd, none, true, false, false));
    EXPECT_EQ(none.name, 0u);

    // The same id twice decodes once: the file may go after the first load.
    TextureCache cache;
    TextureRecord first;
    TextureRecord second;
    EXPECT_TRUE(cache.loadTexture(7, scratch / "rgb.png", first, true, false));
    // The file is gone before the second load, so that load can only succeed from the cache.
    std::remove((scratch / "rgb.png").c_str());
    EXPECT_TRUE(cache.loadTexture(7, scratch / "rgb.png", second, true, false));
    // Even from the cache, each load makes a new GL texture with its own name.
    EXPECT_NE(first.name, second.name);
    // Another id naming the same path gets a texture of its own without decoding.
    TextureRecord third;
    EXPECT_TRUE(cache.loadTexture(8, scratch / "rgb.png", third, true, false));
    EXPECT_NE(third.name, second.name);
    // Entries are counted per id, so ids 7 and 8 make two entries even though they share a path.
    EXPECT_EQ(cache.size(), 2u);
    const GLuint names[] = {record.name, alpha.name, first.name, second.name, third.name};
    // The records do not free their textures here, so the test deletes all five names itself.
    glDeleteTextures(5, names);
  });
  EXPECT_TRUE(result);
}

}  // namespace
