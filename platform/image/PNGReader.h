#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "platform/image/ImageDecoder.h"
#include "platform/image/ImageResult.h"
#include "platform/image/RGBAImage.h"

namespace platform {

// PNG pictures decoded to 8-bit RGBA with straight alpha, whatever their colour type and
// depth. A picture outside the decode limits is refused before its pixels are allocated;
// CRC errors, truncation and bad data give an error, never a partial picture.
ImageResult<RGBAImage> decodePNG(std::string_view bytes);
ImageResult<RGBAImage> readPNGFile(const std::filesystem::path& path);

// The size the header (IHDR) states, without decoding.
ImageResult<ImageDimensions> readPNGDimensions(std::string_view bytes);

// True when the bytes begin with the PNG signature.
bool hasPNGSignature(std::string_view bytes);

}  // namespace platform
