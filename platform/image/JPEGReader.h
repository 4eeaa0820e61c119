#pragma once

#include <string_view>

#include "platform/image/ImageDecoder.h"
#include "platform/image/ImageResult.h"
#include "platform/image/RGBAImage.h"

namespace platform {

// Baseline JPEG pictures decoded to opaque 8-bit RGBA. Greyscale and CMYK pictures are
// converted; progressive ones, pictures outside the decode limits (checked from the
// header, before the pixels are allocated) and any corrupt data (a truncated stream or a
// bad Huffman code, which libjpeg would otherwise paper over with grey) give an error.
ImageResult<RGBAImage> decodeJPEG(std::string_view bytes);

// The size the header states, read by libjpeg up to the first scan, without decoding.
ImageResult<ImageDimensions> readJPEGDimensions(std::string_view bytes);

// True when the bytes begin with a JPEG start-of-image marker.
bool hasJPEGSignature(std::string_view bytes);

}  // namespace platform
