#pragma once

#include <cstdint>
#include <string_view>

#include "platform/image/ImageResult.h"
#include "platform/image/RGBAImage.h"

namespace platform {

// A PNG or JPEG picture, told apart by its first bytes; any other bytes are no picture.
ImageResult<RGBAImage> decodeImage(std::string_view bytes);

// The size a PNG or JPEG picture states in its header, read without decoding its pixels,
// so that a caller can count what decoding it would cost first.
struct ImageDimensions {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
ImageResult<ImageDimensions> readImageDimensions(std::string_view bytes);

}  // namespace platform
