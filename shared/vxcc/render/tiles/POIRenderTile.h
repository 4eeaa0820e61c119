#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

class POITile;

// The place labels of one POI tile and the scratch buffer of their style pass.
class POIRenderTile {
 public:
  static constexpr std::size_t kStyleBufferBytes = 1024;

  POIRenderTile() = default;
  POIRenderTile(const POIRenderTile&) = delete;
  POIRenderTile& operator=(const POIRenderTile&) = delete;

  std::size_t estimatedBytes() const { return sizeof(POIRenderTile); }

  std::mutex lock;
  std::shared_ptr<const POITile> tile;
  int32_t styleZoom = -1;
  float density = 1.0f;
  uint8_t viewBits = 255;
  std::array<uint8_t, kStyleBufferBytes> styleBuffer{};
};
