/*
 * Decodes an X window dump into an RGBA image. The whole file is read, its first 25 words are
 * decoded as big-endian header fields, and the version, format, depth and sizes are checked before
 * any pixel is touched. The image data is then found past the header and colour map, each pixel is
 * assembled in the byte order the header names, and channel scales the bits under each colour mask
 * to 8 bits. Any rejection is a failure result naming the file and the reason.
 */
#include "tests/platform/ui/window/XwdReader.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace platform::testing {

namespace {

// The header is read as 25 32-bit words, so a file under 100 bytes is refused.
constexpr std::size_t kHeaderWords = 25;
// Each colour map entry takes 12 bytes; the entries are skipped, not used.
constexpr std::size_t kColorBytes = 12;

// Indices into the header words; only these fields are consulted.
enum Field {
  kHeaderSize = 0,
  kFileVersion = 1,
  kPixmapFormat = 2,
  kWidth = 4,
  kHeight = 5,
  kByteOrder = 7,
  kBitsPerPixel = 11,
  kBytesPerLine = 12,
  kRedMask = 14,
  kGreenMask = 15,
  kBlueMask = 16,
  kColorCount = 19,
};

// Callers must keep at + 3 inside bytes.
std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// The channel of the pixel selected by the mask, scaled to 8 bits.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) {
    return 0;
  }
  // The shift is the position of the mask's lowest set bit. For mask 0xFF0000 it is 16 and maximum
  // is 255, so the value passes through unchanged; a 5-bit mask 0x1F gives maximum 31, so 31 maps
  // to 255 and 16 to 131.
  int shift = 0;
  while (((mask >> shift) & 1) == 0) {
    ++shift;
  }
  const std::uint32_t maximum = mask >> shift;
  return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / maximum);
}

}  // namespace

ImageResult<RGBAImage> readXwdFile(const std::filesystem::path& path) {
  using Result = ImageResult<RGBAImage>;
  std::ifstream file(path, std::ios::binary);
  // A missing or unreadable file reads as empty and fails the length check below.
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.size() < kHeaderWords * 4) {
    return Result::failure(path.string() + ": too short for a window dump");
  }
  std::array<std::uint32_t, kHeaderWords> header{};
  for (std::size_t i = 0; i < kHeaderWords; ++i) {
    header[i] = bigEndian(bytes, i * 4);
  }
  const std::uint32_t bitsPerPixel = header[kBitsPerPixel];
  // Only version 7, pixmap format 2 and 24 or 32 bits per pixel are accepted.
  if (header[kFileVersion] != 7 || header[kPixmapFormat] != 2 || (bitsPerPixel != 24 && bitsPerPixel != 32)) {
    return Result::failure(path.string() + ": not a true-colour window dump");
  }
  const std::size_t width = header[kWidth];
  const std::size_t height = header[kHeight];
  const std::size_t lineBytes = header[kBytesPerLine];
  const std::size_t pixelBytes = bitsPerPixel / 8;
  // Pixel data begins after the header's own stated size plus 12 bytes for each colour map entry.
  const std::size_t imageStart = header[kHeaderSize] + header[kColorCount] * kColorBytes;
  // Each side is capped at 16384, each line must hold width pixels, and every line must lie inside
  // the file; a 640x1136 dump at 32 bits needs at least 2560 bytes a line and 2,908,160 bytes
  // after imageStart.
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || lineBytes < width * pixelBytes ||
      imageStart + lineBytes * height > bytes.size()) {
    return Result::failure(path.string() + ": the dump's sizes do not add up");
  }
  // A byte order of 1 reads each pixel's bytes most significant first; any other value reads them
  // least significant first.
  const bool mostSignificantFirst = header[kByteOrder] == 1;
  RGBAImage image{static_cast<int>(width), static_cast<int>(height), {}};
  image.pixels.reserve(width * height * 4);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      const std::size_t at = imageStart + y * lineBytes + x * pixelBytes;
      std::uint32_t pixel = 0;
      for (std::size_t b = 0; b < pixelBytes; ++b) {
        const std::uint32_t byte = static_cast<unsigned char>(bytes[at + b]);
        // For the 24-bit bytes 11 22 33 in hex, most significant first gives 0x112233 and the
        // other order gives 0x332211.
        pixel |= mostSignificantFirst ? byte << (8 * (pixelBytes - 1 - b)) : byte << (8 * b);
      }
      image.pixels.push_back(channel(pixel, header[kRedMask]));
      image.pixels.push_back(channel(pixel, header[kGreenMask]));
      image.pixels.push_back(channel(pixel, header[kBlueMask]));
      // Every pixel is opaque, whatever the dump's depth.
      image.pixels.push_back(255);
    }
  }
  return Result::success(std::move(image));
}

}  // namespace platform::testing
