#pragma once

#include <cstdint>
#include <string>

// GL thread: replaces the texture `name` (deleted first when not 0) with the PNG at
// `path`: grey as GL_ALPHA, RGB and RGBA as they are, linear and clamped without mipmaps.
// False, the name left 0, for a file that does not decode or a pixel depth of another kind.
bool loadTextureIdFromPng(uint32_t& name, const std::string& path);
