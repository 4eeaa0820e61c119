#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "shared/vxcc/style/TextureRecord.h"
#include "shared/vxcc/style/gl/DecodedImage.h"

// On the GL thread: a texture from a decoded image whose sides are powers of two.
// Grey images give GL_ALPHA, RGB is widened to RGBA with alpha 255.
bool createTextureFromImage(DecodedImage& image, TextureRecord& record, bool linear, bool mipmaps,
                            bool repeat);

// Decoded images by texture id, kept for the cache's life so a texture can be made
// again (after a context loss, or for a second id naming the same file) without decoding.
// GL thread only; no lock of its own.
class TextureCache {
 public:
  // A texture for `id` from `path`, decoding the file only when neither the id nor the
  // path is cached yet.
  bool loadTexture(uint32_t id, const std::string& path, TextureRecord& record, bool linear,
                   bool repeat);
  void clear() { images_.clear(); }
  std::size_t size() const { return images_.size(); }

 private:
  std::map<uint32_t, DecodedImage> images_;
};

// 16-bit texels for the world-texture and globe loaders.
void packRGB565(uint16_t& texel, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void packRGBA5551(uint16_t& texel, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
