/*
 * Decodes PNG pictures into RGBAImage with libpng's simplified interface, from memory or from a
 * file, and reads the stated size from the IHDR chunk by hand. A begin-read call fills the
 * png_image header fields. SimplifiedDecoder::finish then applies the size limits, asks for RGBA
 * and reads the pixels. The destructor frees libpng's state on every path.
 */
#include "platform/image/PNGReader.h"

#include <png.h>

#include <cstring>
#include <string>

#include "platform/image/DecodeLimits.h"

namespace platform {

namespace {

// libpng's simplified interface keeps its own error handling inside the png_image: a
// failure longjmps back into libpng and comes out as a zero answer with a message,
// never as an exit of the process.
class SimplifiedDecoder {
 public:
  SimplifiedDecoder() {
    // The simplified interface needs a zeroed struct carrying PNG_IMAGE_VERSION before any
    // begin-read call.
    std::memset(&image_, 0, sizeof image_);
    image_.version = PNG_IMAGE_VERSION;
  }
  ~SimplifiedDecoder() { png_image_free(&image_); }
  SimplifiedDecoder(const SimplifiedDecoder&) = delete;
  SimplifiedDecoder& operator=(const SimplifiedDecoder&) = delete;

  png_image& image() { return image_; }

  // Must follow a successful begin-read, which fills width and height; `what` prefixes every
  // message.
  ImageResult<RGBAImage> finish(const std::string& what) {
    using Result = ImageResult<RGBAImage>;
    if (const std::string refusal = decodeSizeRefusal(image_.width, image_.height);
        !refusal.empty()) {
      return Result::failure(what + ": " + refusal);
    }
    // The format must be set before PNG_IMAGE_SIZE, which derives the buffer length from it: four
    // bytes per pixel here.
    image_.format = PNG_FORMAT_RGBA;
    RGBAImage decoded;
    decoded.width = static_cast<int>(image_.width);
    decoded.height = static_cast<int>(image_.height);
    decoded.pixels.resize(PNG_IMAGE_SIZE(image_));
    // A row stride of zero lets libpng use the packed stride, which matches the buffer sized
    // above.
    if (png_image_finish_read(&image_, nullptr, decoded.pixels.data(), 0, nullptr) == 0) {
      return Result::failure(what + ": " + image_.message);
    }
    return Result::success(std::move(decoded));
  }

 private:
  png_image image_;
};

}  // namespace

bool hasPNGSignature(std::string_view bytes) {
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return bytes.size() >= sizeof kSignature &&
         std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0;
}

ImageResult<RGBAImage> decodePNG(std::string_view bytes) {
  if (!hasPNGSignature(bytes)) {
    return ImageResult<RGBAImage>::failure("PNG: not a PNG file");
  }
  SimplifiedDecoder decoder;
  if (png_image_begin_read_from_memory(&decoder.image(), bytes.data(), bytes.size()) == 0) {
    return ImageResult<RGBAImage>::failure(std::string("PNG: ") + decoder.image().message);
  }
  return decoder.finish("PNG");
}

ImageResult<ImageDimensions> readPNGDimensions(std::string_view bytes) {
  using Result = ImageResult<ImageDimensions>;
  // The signature, then the IHDR chunk: its length, its type, the width and the height.
  constexpr std::size_t kHeaderEnd = 8 + 4 + 4 + 4 + 4;
  // kHeaderEnd is 24. Bytes 8-11 hold the chunk length and bytes 12-15 its type, so the width sits
  // at 16 and the height at 20.
  if (!hasPNGSignature(bytes) || bytes.size() < kHeaderEnd || bytes.substr(12, 4) != "IHDR") {
    return Result::failure("PNG: no header");
  }
  auto bigEndian = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      // Reads big-endian: bytes 00 00 01 00 at offset 16 give width 256.
      value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
  };
  return Result::success(ImageDimensions{bigEndian(16), bigEndian(20)});
}

ImageResult<RGBAImage> readPNGFile(const std::filesystem::path& path) {
  SimplifiedDecoder decoder;
  // No signature check here; libpng reads the file itself, and its message explains any refusal.
  if (png_image_begin_read_from_file(&decoder.image(), path.c_str()) == 0) {
    return ImageResult<RGBAImage>::failure(path.string() + ": " + decoder.image().message);
  }
  return decoder.finish(path.string());
}

}  // namespace platform
