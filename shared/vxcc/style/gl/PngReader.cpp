/*
 * Decodes 8-bit PNG files into a DecodedImage through libpng. The FILE overload reads and checks
 * the 8-byte signature itself, then decode reads the header and refuses unsupported shapes. It
 * then reads every row into caller-owned buffers and copies the pixels out. Results land in a
 * local DecodedImage that is moved into the caller's only on success, so a failure leaves `image`
 * as it was. The path overload adds opening, closing and recording the path.
 */
#include "shared/vxcc/style/gl/PngReader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kSignatureBytes = 8;

// Failures are answered by the result; libpng's own messages would only clutter the log.
[[noreturn]] void onPngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

// Owns libpng's two structures; the reader's error handler long-jumps to the caller.
struct PngRead {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngRead() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
};

// `rows` and `rowPointers` live in the caller so that a long jump out of libpng skips
// no destructor.
bool decode(FILE* file, DecodedImage& image, std::vector<uint8_t>& rows,
            std::vector<png_bytep>& rowPointers) {
  PngRead read;
  read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
  if (read.png == nullptr) {
    return false;
  }
  read.info = png_create_info_struct(read.png);
  if (read.info == nullptr) {
    return false;
  }
  // Everything below that libpng can fail in runs after this point; nothing with a
  // destructor is created between setjmp and the jumps.
  if (setjmp(png_jmpbuf(read.png)) != 0) {
    return false;
  }
  png_init_io(read.png, file);
  // loadPNG has already consumed the signature, so libpng is told to start at the header.
  png_set_sig_bytes(read.png, static_cast<int>(kSignatureBytes));
  png_read_info(read.png, read.info);
  const png_uint_32 width = png_get_image_width(read.png, read.info);
  const png_uint_32 height = png_get_image_height(read.png, read.info);
  const int colourType = png_get_color_type(read.png, read.info);
  const int bitDepth = png_get_bit_depth(read.png, read.info);
  const int channels = png_get_channels(read.png, read.info);
  if (width == 0 || height == 0 || width > kMaxPngSide || height > kMaxPngSide || bitDepth != 8) {
    return false;
  }
  int bytesPerPixel = 0;
  // Bytes kept per pixel: grey with alpha keeps only its alpha byte, so it counts 1. Palette files
  // fall to default and are refused.
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      bytesPerPixel = 1;
      break;
    case PNG_COLOR_TYPE_RGB:
      bytesPerPixel = 3;
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      bytesPerPixel = 4;
      break;
    default:
      return false;
  }
  // This lets png_read_image de-interlace Adam7 files into full rows.
  png_set_interlace_handling(read.png);
  png_read_update_info(read.png, read.info);
  const std::size_t rowBytes = png_get_rowbytes(read.png, read.info);
  // With 8-bit samples and no transforms the row must be width × channels bytes, for example 640 ×
  // 3 = 1920 for an RGB file. The copy below relies on that.
  if (rowBytes != static_cast<std::size_t>(width) * static_cast<std::size_t>(channels)) {
    return false;
  }
  rows.resize(rowBytes * height);
  rowPointers.resize(height);
  for (png_uint_32 row = 0; row < height; ++row) {
    rowPointers[row] = rows.data() + row * rowBytes;
  }
  png_read_image(read.png, rowPointers.data());

  image.width = static_cast<int32_t>(width);
  image.height = static_cast<int32_t>(height);
  image.bitsPerPixel = static_cast<uint8_t>(bitDepth * channels);
  const std::size_t pixelCount = static_cast<std::size_t>(width) * height;
  // Grey-with-alpha rows interleave grey and alpha bytes; only the alpha at odd offsets is kept,
  // so pixel 3 takes rows[7].
  if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    image.pixels.resize(pixelCount);
    for (std::size_t pixel = 0; pixel < pixelCount; ++pixel) {
      image.pixels[pixel] = rows[pixel * 2 + 1];
    }
  } else {
    // For grey, RGB and RGBA, bytesPerPixel equals channels, so this copies the whole row buffer
    // unchanged.
    image.pixels.assign(rows.begin(),
                        rows.begin() + static_cast<std::ptrdiff_t>(pixelCount * bytesPerPixel));
  }
  return true;
}

}  // namespace

bool loadPNG(const std::string& path, DecodedImage& image) {
  const std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (file == nullptr || !loadPNG(file.get(), image)) {
    return false;
  }
  image.path = path;
  return true;
}

bool loadPNG(std::FILE* file, DecodedImage& image) {
  if (file == nullptr) {
    return false;
  }
  png_byte signature[kSignatureBytes];
  // The signature is read before any libpng structure exists, so input that is not a PNG is
  // refused cheaply.
  if (std::fread(signature, 1, kSignatureBytes, file) != kSignatureBytes ||
      png_sig_cmp(signature, 0, kSignatureBytes) != 0) {
    return false;
  }
  DecodedImage decoded;
  std::vector<uint8_t> rows;
  std::vector<png_bytep> rowPointers;
  if (!decode(file, decoded, rows, rowPointers)) {
    return false;
  }
  image = std::move(decoded);
  return true;
}
