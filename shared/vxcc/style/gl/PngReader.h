#pragma once

#include <cstdio>
#include <string>

#include "shared/vxcc/style/gl/DecodedImage.h"

// The engine's one PNG reader. Reads 8-bit grey, grey with alpha, RGB and RGBA files;
// palette files, 16-bit samples and sides above kMaxPngSide answer false, checked
// before anything is allocated. Touches nothing shared: any thread may call it.
inline constexpr int kMaxPngSide = 8192;
bool loadPNG(const std::string& path, DecodedImage& image);
// The same from a file the caller opened (and closes), read from its current position; the
// image's path stays empty.
bool loadPNG(std::FILE* file, DecodedImage& image);
