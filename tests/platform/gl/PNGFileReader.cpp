/*
 * Decodes a PNG file to RGBA with libpng's simplified API, failing with the path and libpng's
 * message.
 */
#include "tests/platform/gl/PNGFileReader.h"

#include <png.h>

#include <cstring>
#include <string>

namespace platform::testing {

GLResult<RGBAImage> readPNGFile(const std::filesystem::path& path) {
  using Result = GLResult<RGBAImage>;
  png_image decoder;
  // The simplified API needs the struct zeroed and its version set before the begin call.
  std::memset(&decoder, 0, sizeof decoder);
  decoder.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&decoder, path.c_str()) == 0) {
    return Result::failure(path.string() + ": " + decoder.message);
  }
  // Setting the format after the header makes libpng convert to 8-bit RGBA, so PNG_IMAGE_SIZE
  // gives width times height times 4 bytes.
  decoder.format = PNG_FORMAT_RGBA;
  RGBAImage image;
  image.width = static_cast<int>(decoder.width);
  image.height = static_cast<int>(decoder.height);
  image.pixels.resize(PNG_IMAGE_SIZE(decoder));
  // A row stride of 0 means the rows are packed one after another.
  if (png_image_finish_read(&decoder, nullptr, image.pixels.data(), 0, nullptr) == 0) {
    const std::string message = decoder.message;
    png_image_free(&decoder);
    return Result::failure(path.string() + ": " + message);
  }
  return Result::success(std::move(image));
}

}  // namespace platform::testing
