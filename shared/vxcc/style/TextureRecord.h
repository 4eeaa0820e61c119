#pragma once

#include <cstdint>

// A GL texture made from an image: what the image toolkit hands back and what the
// style's textures and badges keep once the renderer loaded them. The style library
// never links GL, so the format is the GL enum's value.
struct TextureRecord {
  static constexpr uint32_t kFormatAlpha = 0x1906;  // GL_ALPHA
  static constexpr uint32_t kFormatRgba = 0x1908;   // GL_RGBA

  uint32_t name = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t format = kFormatRgba;
  bool mipmaps = false;

  friend bool operator==(const TextureRecord&, const TextureRecord&) = default;
};
