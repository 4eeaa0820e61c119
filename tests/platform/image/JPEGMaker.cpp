/*
 * Encodes a JPEG in memory with libjpeg, calling sample once per component of every pixel, row by
 * row, and returns the bytes as a string.
 */
#include "tests/platform/image/JPEGMaker.h"

#include <cstdlib>
#include <vector>

namespace platform {

std::string makeJPEG(int width, int height, JPEGOptions options,
                     const std::function<std::uint8_t(int, int, int)>& sample) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  // Colour space and component count are set before jpeg_set_defaults, which picks the output
  // colour space and tables from them.
  info.input_components = options.components;
  info.in_color_space = options.space;
  jpeg_set_defaults(&info);
  // TRUE limits the quantisation tables to baseline values.
  jpeg_set_quality(&info, 95, TRUE);
  if (options.progressive) {
    jpeg_simple_progression(&info);
  }
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(width * options.components));
  // next_scanline counts the rows accepted so far, so it serves as the y coordinate; one row is
  // written per call.
  while (info.next_scanline < info.image_height) {
    const int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < options.components; ++c) {
        row[static_cast<std::size_t>(x * options.components + c)] = sample(x, y, c);
      }
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // The buffer and size from jpeg_mem_dest are final only after jpeg_finish_compress. The buffer
  // comes from malloc, so it is copied and then released with std::free.
  std::string bytes(reinterpret_cast<char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

}  // namespace platform
