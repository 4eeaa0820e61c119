#pragma once

#include <string_view>

#include "platform/image/ImageResult.h"
#include "platform/image/RGBAImage.h"

namespace platform {

// A PNG or JPEG picture, told apart by its first bytes; any other bytes are no picture.
ImageResult<RGBAImage> decodeImage(std::string_view bytes);

}  // namespace platform
