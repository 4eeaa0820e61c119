#pragma once

#include <cstdint>
#include <string>

// The size a PNG file declares in its header (the signature and the IHDR chunk, the first
// 24 bytes), read without decoding anything, so a caller can weigh an image before it
// spends the memory. Only a regular file is opened, so a pipe cannot block the read.
// False for anything that is not a PNG header of a non-empty image.
bool readPngSize(const std::string& path, uint32_t& width, uint32_t& height);
