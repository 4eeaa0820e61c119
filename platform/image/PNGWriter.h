#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/image/ImageResult.h"
#include "platform/image/RGBAImage.h"

namespace platform {

// Writes the image as an 8-bit RGBA PNG, replacing any file at the path in one step. On failure
// the path is left as it was: a partly written picture would pass for a frame.
ImageResult<void> writePNG(const std::filesystem::path& path, const RGBAImage& image);
// The same for an 8-bit grey image of width x height bytes.
ImageResult<void> writeGreyPNG(const std::filesystem::path& path, int width, int height,
                               const std::vector<std::uint8_t>& pixels);

}  // namespace platform
