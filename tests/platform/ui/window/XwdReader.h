#pragma once

#include <filesystem>

#include "platform/image/ImageResult.h"
#include "platform/image/RGBAImage.h"

namespace platform::testing {

// Reads a window dump written by xwd (X Window Dump, version 7) of a true-colour window,
// 24 or 32 bits per pixel, as opaque RGBA.
ImageResult<RGBAImage> readXwdFile(const std::filesystem::path& path);

}  // namespace platform::testing
