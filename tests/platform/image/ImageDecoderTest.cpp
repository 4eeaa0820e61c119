/*
 * Builds PNG and JPEG files in memory and checks decodeImage and readImageDimensions on them. PNGs
 * are assembled here from raw rows, compressed with zlib and framed into chunks with CRCs. JPEGs
 * come from makeJPEG and may then be patched, either with the frame width rewritten or with the
 * scan data broken. The tests require a refusal with a reason for bad files, sizes read from
 * headers alone, and RGBA output for each colour layout.
 */
#include "platform/image/ImageDecoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/image/JPEGReader.h"
#include "platform/image/PNGReader.h"
#include "tests/platform/image/JPEGMaker.h"

namespace platform {
namespace {

// Hand-cut files: a real encoder's output, then damaged or rewritten where the case needs.

void appendBigEndian(std::string& out, std::uint32_t value) {
  // Most significant byte first, as PNG requires: 8193 becomes 00 00 20 01.
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += static_cast<char>((value >> shift) & 0xFF);
  }
}

// The length counts the data only, while the CRC covers type and data, so an empty IEND comes out
// as 12 bytes: zero length, type, CRC.
std::string pngChunk(const std::string& type, const std::string& data) {
  std::string chunk;
  appendBigEndian(chunk, static_cast<std::uint32_t>(data.size()));
  chunk += type + data;
  const std::string crcInput = type + data;
  appendBigEndian(chunk, static_cast<std::uint32_t>(
                             crc32(0, reinterpret_cast<const Bytef*>(crcInput.data()),
                                   static_cast<uInt>(crcInput.size()))));
  return chunk;
}

// A PNG of the given colour type; depth 8, one filter byte per row, pixels from `sample`.
std::string makePNG(std::uint32_t width, std::uint32_t height, int colourType, int channels,
                    const std::function<std::uint8_t(std::uint32_t, std::uint32_t, int)>& sample) {
  std::string header;
  appendBigEndian(header, width);
  appendBigEndian(header, height);
  // Bit depth 8 and the colour type, then compression, filter and interlace methods of 0,
  // completing the 13-byte IHDR body.
  header += std::string{8, static_cast<char>(colourType), 0, 0, 0};
  std::string raw;
  for (std::uint32_t y = 0; y < height; ++y) {
    // Filter type 0 starts each row, so the raw stream is height × (1 + width × channels) bytes,
    // which is 8 × 33 = 264 for an 8 × 8 RGBA image.
    raw += '\0';
    for (std::uint32_t x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        raw += static_cast<char>(sample(x, y, c));
      }
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
           reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
  packed.resize(packedSize);
  return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", packed) +
         pngChunk("IEND", "");
}

// An IHDR claiming a size, with a valid CRC and no pixel data behind it.
std::string pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
  std::string header;
  appendBigEndian(header, width);
  appendBigEndian(header, height);
  // Colour type 6. With no IDAT, a full decode must fail, but a header reader still finds the
  // size.
  header += std::string{8, 6, 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header);
}

std::uint8_t flatGreen(int, int, int c) { return c == 1 ? 200 : (c == 0 ? 170 : 51); }

// Rewrites the width in the JPEG's start-of-frame header.
std::string withJPEGWidth(std::string jpeg, std::uint16_t width) {
  // Skips the two-byte start-of-image marker and rewrites only the first baseline frame marker
  // found. The width sits seven bytes in, after marker (2), length (2), precision (1) and height
  // (2).
  for (std::size_t at = 2; at + 8 < jpeg.size(); ++at) {
    if (static_cast<unsigned char>(jpeg[at]) == 0xFF && static_cast<unsigned char>(jpeg[at + 1]) == 0xC0) {
      jpeg[at + 7] = static_cast<char>(width >> 8);
      jpeg[at + 8] = static_cast<char>(width & 0xFF);
      break;
    }
  }
  return jpeg;
}

// Damages the entropy-coded data after the start-of-scan header.
std::string withDamagedScan(std::string jpeg) {
  const std::size_t scan = jpeg.find("\xFF\xDA");
  // Starting 20 bytes past the scan marker, every seventh pair becomes 0xFF followed by a non-zero
  // byte, which entropy-coded data cannot hold. The last few bytes, holding the end marker, stay
  // intact so the scan fails on its content rather than on truncation.
  for (std::size_t at = scan + 20; at < jpeg.size() - 4; at += 7) {
    jpeg[at] = static_cast<char>(0xFF);
    jpeg[at + 1] = static_cast<char>(0xFE);
  }
  return jpeg;
}

TEST(ImageDecoder, RefusesBadFilesWithAReason) {
  const std::string png = makePNG(8, 8, 6, 4, [](auto x, auto y, int c) {
    return static_cast<std::uint8_t>(x * 30 + y * 3 + c);
  });
  std::string pngBadCrc = png;
  // Lands two bytes into the IDAT data; flipping bits there leaves the stored CRC stale.
  pngBadCrc[pngBadCrc.find("IDAT") + 6] ^= 0x5A;
  const std::string jpeg = makeJPEG(64, 48, {}, flatGreen);

  // Each case must be refused: no image at all, a cut or checksum-damaged PNG, PNG headers stating
  // zero width, 8193 width or 8000 × 8000 = 64 million pixels, a cut or scan-damaged JPEG, a JPEG
  // frame claiming 9000 or 0 wide, and a progressive JPEG.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"wrong magic", "GIF89a" + std::string(64, '\0')},
      {"text", "<html>not a picture</html>"},
      {"PNG signature only", png.substr(0, 8)},
      {"truncated PNG", png.substr(0, png.size() / 2)},
      {"PNG with a CRC error", pngBadCrc},
      {"PNG zero wide", pngHeaderOnly(0, 10)},
      {"PNG 8193 wide", pngHeaderOnly(8193, 1)},
      {"PNG over 32 Mpixel", pngHeaderOnly(8000, 8000)},
      {"JPEG marker only", "\xFF\xD8\xFF"},
      {"truncated JPEG", jpeg.substr(0, jpeg.size() * 2 / 3)},
      {"JPEG with Huffman errors", withDamagedScan(jpeg)},
      {"JPEG 9000 wide", withJPEGWidth(jpeg, 9000)},
      {"JPEG zero wide", withJPEGWidth(jpeg, 0)},
      {"progressive JPEG", makeJPEG(32, 32, {JCS_RGB, 3, true}, flatGreen)},
  };
  for (const auto& c : cases) {
    const auto decoded = decodeImage(c.bytes);
    EXPECT_FALSE(decoded.ok()) << c.name;
    EXPECT_FALSE(decoded.error().empty()) << c.name;
  }
}

TEST(ImageDecoder, ReadsTheStatedSizeWithoutDecoding) {
  // Sizes come from headers as stated. The 20-byte PNG stops after signature (8), chunk length
  // (4), type (4) and width (4), so with the height missing the read fails.
  const struct {
    const char* name;
    std::string bytes;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  } cases[] = {
      {"PNG", makePNG(3, 2, 6, 4, [](auto, auto, int) { return 0; }), std::pair{3u, 2u}},
      // Past the decode limits: the header is all that is read.
      {"PNG header of 8193 x 9000", pngHeaderOnly(8193, 9000), std::pair{8193u, 9000u}},
      {"JPEG", makeJPEG(64, 48, {}, flatGreen), std::pair{64u, 48u}},
      {"JPEG stating 9000 wide", withJPEGWidth(makeJPEG(64, 48, {}, flatGreen), 9000), std::pair{9000u, 48u}},
      {"PNG signature only", pngHeaderOnly(1, 1).substr(0, 20), std::nullopt},
      {"JPEG marker only", "\xFF\xD8\xFF", std::nullopt},
      {"text", "<html>not a picture</html>", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto read = readImageDimensions(c.bytes);
    ASSERT_EQ(read.ok(), c.size.has_value()) << c.name;
    if (c.size) {
      EXPECT_EQ(std::pair(read.value().width, read.value().height), *c.size) << c.name;
    }
  }
}

TEST(ImageDecoder, DecodesEveryColourTypeToStraightRGBA) {
  // At (2, 1) the colour channels are 2 × 50 + 1 × 10 + c = 110, 111, 112, and alpha 128 must come
  // through as stored, not premultiplied into them.
  const auto rgba = decodeImage(makePNG(3, 2, 6, 4, [](auto x, auto y, int c) {
    return static_cast<std::uint8_t>(c == 3 ? 128 : x * 50 + y * 10 + c);
  }));
  ASSERT_TRUE(rgba.ok()) << rgba.error();
  EXPECT_EQ(rgba.value().width, 3);
  EXPECT_EQ(rgba.value().height, 2);
  EXPECT_EQ(rgba.value().pixel(2, 1), (std::array<std::uint8_t, 4>{110, 111, 112, 128}));

  // Colour type 0 holds one grey sample, which must fill all three colour channels, with alpha set
  // to 255.
  const auto grey = decodeImage(makePNG(2, 2, 0, 1, [](auto, auto, int) { return 77; }));
  ASSERT_TRUE(grey.ok()) << grey.error();
  EXPECT_EQ(grey.value().pixel(1, 1), (std::array<std::uint8_t, 4>{77, 77, 77, 255}));

  const auto colour = decodeImage(makeJPEG(64, 48, {}, flatGreen));
  ASSERT_TRUE(colour.ok()) << colour.error();
  const auto green = colour.value().pixel(30, 20);
  // JPEG is lossy, so 3 levels of drift are allowed per channel; alpha must be exact.
  EXPECT_NEAR(green[0], 170, 3);
  EXPECT_NEAR(green[1], 200, 3);
  EXPECT_NEAR(green[2], 51, 3);
  EXPECT_EQ(green[3], 255);

  const auto greyJPEG =
      decodeImage(makeJPEG(16, 16, {JCS_GRAYSCALE, 1, false}, [](int, int, int) { return 90; }));
  ASSERT_TRUE(greyJPEG.ok()) << greyJPEG.error();
  const auto g = greyJPEG.value().pixel(8, 8);
  EXPECT_NEAR(g[0], 90, 2);
  EXPECT_EQ(g[0], g[1]);
  EXPECT_EQ(g[1], g[2]);

  // No ink but yellow: red and green stay full, blue goes. The encoder marks CMYK as
  // Adobe's, whose samples are stored inverted (255 is no ink).
  const auto cmyk = decodeImage(makeJPEG(16, 16, {JCS_CMYK, 4, false},
                                         [](int, int, int c) { return c == 2 ? 0 : 255; }));
  ASSERT_TRUE(cmyk.ok()) << cmyk.error();
  const auto yellow = cmyk.value().pixel(8, 8);
  // The bounds leave room for JPEG loss around the ideal 255, 255, 0.
  EXPECT_GT(yellow[0], 240);
  EXPECT_GT(yellow[1], 240);
  EXPECT_LT(yellow[2], 15);
}

}  // namespace
}  // namespace platform
