#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "shared/vxcc/render/world/WorldTextureKey.h"

// A world texture tile after inflating: 512 rows of 128 bytes from the northern edge,
// four two-bit pixels a byte with the leftmost in the low bits. A pixel selects one of
// the four world colours (water, landmass, forest, glacier).
inline constexpr int32_t kWorldTextureSide = 512;
inline constexpr std::size_t kWorldTexturePayloadBytes = 65536;

// A decoded tile on its way from the loader thread to the GL thread.
struct WorldTextureImage {
  int32_t width = kWorldTextureSide;
  int32_t height = kWorldTextureSide;
  // RGB 5-6-5 texels, rows in payload order.
  std::vector<uint16_t> pixels;
  // Kept so a style change can repaint the tile without reading it again.
  std::vector<uint8_t> payload;
  // The colours (0xRRGGBB) it was painted with.
  std::array<uint32_t, 4> colours{};
  uint32_t pixelType = 0x8363;  // GL_UNSIGNED_SHORT_5_6_5
};

// A style colour 0xRRGGBB as a 5-6-5 texel.
uint16_t rgb565Texel(uint32_t rgb);

// Inflates a tile's stored bytes; false, the payload empty, unless they inflate to exactly
// one payload. The inflate stops one byte past the payload, so a long stream costs no more.
bool inflateWorldTexturePayload(const uint8_t* bytes, std::size_t length,
                                std::vector<uint8_t>& payload);

// Paints a payload with four colours; a payload of another size paints nothing.
bool paintWorldTexturePayload(const std::vector<uint8_t>& payload,
                              const std::array<uint32_t, 4>& colours,
                              std::vector<uint16_t>& pixels);

// Inflates and paints a tile; null when its bytes are not one whole payload.
std::unique_ptr<WorldTextureImage> decodeWorldTextureTile(const uint8_t* bytes,
                                                          std::size_t length,
                                                          const std::array<uint32_t, 4>& colours);
