#pragma once

#include <cstdint>
#include <vector>

// Pixels read back from GL (RGBA, rows bottom-up) turned into top-down rows for an image file.
// With `smooth` every byte is the truncating mean of its 3 × 3 neighbourhood, shrunk at the
// image's edges. A width or height of 0 or below gives an empty result and reads nothing.
std::vector<uint8_t> prepareScreenshotPixels(const uint8_t* pixels, int width, int height,
                                             bool smooth);
