#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// One bit per render tile key that was built, or found current, at the zoom the frame shows:
// slot << 20 | (tile id mod 2^18) << 2 | component. Ids equal in their low 18 bits share a
// bit, so a set bit only says "maybe current" until the tile's cache confirms it. Written by
// the selector's worker and read by the GL thread as single bytes.
class BuiltTileMarks {
 public:
  static constexpr uint32_t kPoiComponent = 0;
  static constexpr uint32_t kRoadComponent = 1;
  static constexpr uint32_t kShapeComponent = 2;
  static constexpr std::size_t kBytes = std::size_t{1} << 20;

  BuiltTileMarks() : bytes_(new std::atomic<uint8_t>[kBytes]) { clear(); }

  static uint32_t component(uint32_t key) { return key & 3u; }
  static uint32_t slot(uint32_t key) { return (key >> 2) & 7u; }
  static uint32_t tileId(uint32_t key) { return key >> 5; }
  static uint32_t bitOf(uint32_t key) {
    return slot(key) << 20 | (tileId(key) & 0x3FFFFu) << 2 | component(key);
  }

  bool isSet(uint32_t key) const {
    const uint32_t bit = bitOf(key);
    return (bytes_[bit >> 3].load(std::memory_order_relaxed) & (1u << (bit & 7u))) != 0;
  }
  void set(uint32_t key) {
    const uint32_t bit = bitOf(key);
    bytes_[bit >> 3].fetch_or(static_cast<uint8_t>(1u << (bit & 7u)), std::memory_order_relaxed);
  }
  void clear() {
    for (std::size_t i = 0; i < kBytes; ++i) {
      bytes_[i].store(0, std::memory_order_relaxed);
    }
  }

 private:
  std::unique_ptr<std::atomic<uint8_t>[]> bytes_;
};
