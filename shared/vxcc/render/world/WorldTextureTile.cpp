/*
 * Turns a tile's stored deflated bytes into an RGB 5-6-5 image. inflateWorldTexturePayload accepts
 * exactly one payload, paintWorldTexturePayload maps each two-bit pixel to one of four colours,
 * and decodeWorldTextureTile chains the two and keeps the payload and colours beside the pixels.
 */
#include "shared/vxcc/render/world/WorldTextureTile.h"

#include "shared/vxcc/base/codecs/InflateBuffer.h"
#include "shared/vxcc/style/gl/TextureImage.h"

namespace {

constexpr int kPixelsPerByte = 4;

}  // namespace

uint16_t rgb565Texel(uint32_t rgb) {
  uint16_t texel = 0;
  packRGB565(texel, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
             static_cast<uint8_t>(rgb), 0xFF);
  return texel;
}

bool inflateWorldTexturePayload(const uint8_t* bytes, std::size_t length,
                                std::vector<uint8_t>& payload) {
  inflateBuffer(bytes, length, payload, kWorldTexturePayloadBytes + 1);
  // A short stream fails here, and so does a long one, which the cap leaves at 65,537 bytes.
  if (payload.size() != kWorldTexturePayloadBytes) {
    payload.clear();
    return false;
  }
  return true;
}

bool paintWorldTexturePayload(const std::vector<uint8_t>& payload,
                              const std::array<uint32_t, 4>& colours,
                              std::vector<uint16_t>& pixels) {
  if (payload.size() != kWorldTexturePayloadBytes) {
    return false;
  }
  std::array<uint16_t, 4> texels{};
  for (std::size_t index = 0; index < texels.size(); ++index) {
    texels[index] = rgb565Texel(colours[index]);
  }
  // 65,536 bytes × 4 pixels = 262,144 texels, one 512 × 512 tile.
  pixels.resize(payload.size() * kPixelsPerByte);
  uint16_t* out = pixels.data();
  // Low bits first: byte 0xE4 gives colours 0, 1, 2 and 3 from left to right.
  for (const uint8_t byte : payload) {
    *out++ = texels[byte & 3];
    *out++ = texels[(byte >> 2) & 3];
    *out++ = texels[(byte >> 4) & 3];
    *out++ = texels[byte >> 6];
  }
  return true;
}

std::unique_ptr<WorldTextureImage> decodeWorldTextureTile(const uint8_t* bytes,
                                                          std::size_t length,
                                                          const std::array<uint32_t, 4>& colours) {
  auto image = std::make_unique<WorldTextureImage>();
  if (!inflateWorldTexturePayload(bytes, length, image->payload) ||
      !paintWorldTexturePayload(image->payload, colours, image->pixels)) {
    return nullptr;
  }
  image->colours = colours;
  return image;
}
