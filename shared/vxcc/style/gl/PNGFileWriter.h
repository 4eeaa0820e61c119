#pragma once

#include <cstdint>
#include <string>

// The engine's PNG writer: width × height 8-bit RGBA pixels, rows top-down and tightly packed,
// written as "<path>.tstmp" and renamed onto the path when complete, so the path never holds a
// partial picture; on any failure the temporary file is removed. Null pixels and sides of 0 or
// below answer false and touch no file. Touches nothing shared: any thread may call it.
bool writePNGFile(const std::string& path, int width, int height, const uint8_t* rows);
