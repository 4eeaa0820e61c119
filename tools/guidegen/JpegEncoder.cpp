/*
 * Turns a Cairo image surface into JPEG bytes through libjpeg's in-memory destination. encodeJpeg
 * checks the surface format, passes the raw rows to encodeRows, and copies libjpeg's malloc'd
 * buffer into a std::string before freeing it. libjpeg reports fatal errors through error_exit,
 * which is redirected here to longjmp back into encodeRows. That turns the error into a false
 * return and then a std::runtime_error.
 */
#include "tools/guidegen/JpegEncoder.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <bit>
#include <cstdlib>
#include <stdexcept>

namespace guidegen {
namespace {

// Passed to jpeg_set_quality with force_baseline TRUE, so the quantisation tables stay within
// baseline JPEG limits.
constexpr int kQuality = 85;

// JCS_EXT_BGRX below assumes each native 32-bit pixel lies in memory as B, G, R, X. On a
// big-endian machine that order reverses, so the build stops instead of producing swapped colours.
static_assert(std::endian::native == std::endian::little,
              "Cairo's 32-bit pixels are read as B, G, R, X bytes");

// leave casts info->err (a jpeg_error_mgr*) back to ErrorTrap*. That cast only works while manager
// stays the first member.
struct ErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which would end the process. It jumps back to the setjmp
// in encodeRows with value 1.
[[noreturn]] void leave(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

// Kept free of objects with destructors, because an encoder error long-jumps out.
bool encodeRows(const unsigned char* pixels, int width, int height, int stride,
                unsigned char** output, unsigned long* size) {
  jpeg_compress_struct info;
  ErrorTrap trap;
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = leave;
  // setjmp returns 0 on the first pass and nonzero after leave jumps back. In that case the
  // half-built compressor is destroyed to release its memory.
  if (setjmp(trap.jump) != 0) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  // libjpeg grows the output buffer as needed and stores its pointer and size through output and
  // size. The caller must release the buffer with free.
  jpeg_mem_dest(&info, output, size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  // Four bytes per pixel are fed as they are, and JCS_EXT_BGRX tells libjpeg to skip the fourth
  // byte (alpha or padding).
  info.input_components = 4;
  info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, kQuality, TRUE);
  jpeg_start_compress(&info, TRUE);
  // Cairo rows are stride bytes apart, which can exceed width * 4. Each row's start is therefore
  // computed from next_scanline instead of walking the buffer contiguously.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(pixels) +
                   static_cast<std::ptrdiff_t>(info.next_scanline) * stride;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

std::string encodeJpeg(cairo_surface_t* surface) {
  // Pending drawing must reach the pixel memory before its data pointer is read.
  cairo_surface_flush(surface);
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) {
    throw std::runtime_error("JPEG pictures need a 32-bit image surface");
  }
  unsigned char* output = nullptr;
  unsigned long size = 0;
  const bool encoded =
      encodeRows(cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                 cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface),
                 &output, &size);
  std::string bytes;
  // output can still be null if the error came before the destination wrote a buffer.
  if (encoded && output != nullptr) {
    bytes.assign(reinterpret_cast<const char*>(output), size);
  }
  // Freed before the throw, so the buffer is released on both paths; free(nullptr) does nothing.
  std::free(output);
  if (!encoded) {
    throw std::runtime_error("the JPEG encoder failed");
  }
  return bytes;
}

}  // namespace guidegen
