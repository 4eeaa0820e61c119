#pragma once

#include <filesystem>

#include "platform/gl/GLResult.h"
#include "platform/gl/RGBAImage.h"

namespace platform::testing {

// Decodes a PNG file to 8-bit RGBA with libpng, so that tests check what any reader would see.
GLResult<RGBAImage> readPNGFile(const std::filesystem::path& path);

}  // namespace platform::testing
