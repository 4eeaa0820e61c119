/*
 * Writes tightly packed 8-bit RGBA rows to a PNG through libpng. The rows go into a temporary
 * file, which is renamed onto the target only after encoding and closing both succeed.
 * writePNGFile checks its arguments, opens "<path>.tstmp", hands the FILE to encode, then closes
 * and renames it. Any failure after the open removes the temporary. encode keeps libpng's
 * structures in a PngWrite so they are destroyed on every return, and it regains control after
 * libpng errors through setjmp.
 */
#include "shared/vxcc/style/gl/PNGFileWriter.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace {

constexpr const char* kTempSuffix = ".tstmp";

[[noreturn]] void onPngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Owns libpng's two structures; the error handler long-jumps to the caller.
struct PngWrite {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWrite() { png_destroy_write_struct(&png, info != nullptr ? &info : nullptr); }
};

// Nothing with a destructor is created between setjmp and the jumps.
bool encode(FILE* file, png_uint_32 width, png_uint_32 height, const uint8_t* rows) {
  PngWrite write;
  write.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
  if (write.png == nullptr) {
    return false;
  }
  write.info = png_create_info_struct(write.png);
  if (write.info == nullptr) {
    return false;
  }
  // onPngError long-jumps back here from any failing libpng call below, so encode answers false
  // and PngWrite is still destroyed on the normal return.
  if (setjmp(png_jmpbuf(write.png)) != 0) {
    return false;
  }
  png_init_io(write.png, file);
  png_set_IHDR(write.png, write.info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(write.png, write.info);
  // Four bytes per pixel with no padding: a 100-pixel-wide image gives 400-byte rows, and row n
  // starts at n × 400.
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4u;
  for (png_uint_32 y = 0; y < height; ++y) {
    png_write_row(write.png, rows + static_cast<std::size_t>(y) * rowBytes);
  }
  png_write_end(write.png, write.info);
  return true;
}

}  // namespace

bool writePNGFile(const std::string& path, int width, int height, const uint8_t* rows) {
  if (rows == nullptr || width <= 0 || height <= 0 || path.empty()) {
    return false;
  }
  const std::string temporary = path + kTempSuffix;
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    return false;
  }
  bool written =
      encode(file, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), rows);
  // A full disk may only show when the buffered rest reaches it.
  written = std::fclose(file) == 0 && written;
  // Only a complete, closed file is renamed; a failed encode, close or rename falls through to
  // removing the temporary.
  if (written && std::rename(temporary.c_str(), path.c_str()) == 0) {
    return true;
  }
  std::remove(temporary.c_str());
  return false;
}
