#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "shared/vxcc/data/access/TileIndexTree.h"

// The five meta files of a map version that a slot loads on first use.
enum class SlotMetaItem : std::size_t {
  kRoadsTree = 0,
  kShapesTree,
  kPoisTree,
  kAttributes,
  kBikeAttributes,
};
inline constexpr std::size_t kSlotMetaItemCount = 5;

// One loaded map version. Slot 0 holds the newest version, the current one; a slot
// past the loaded count holds version 0 and names nothing.
//
// Readers on many threads test `loaded` without a lock (acquire) and read an item only
// once it is set; `loadMutex` serialises each item's load and its emptying, and the
// release store of the flag publishes the loaded item.
struct MapVersionSlot {
  // Atomic because the flat interface reads the current version without the data lock
  // while a version switch rewrites the slots.
  std::atomic<uint32_t> version{0};
  TileIndexTree roadsTree;
  TileIndexTree shapesTree;
  TileIndexTree poisTree;
  // 8-byte attribute records, whole records only.
  std::vector<uint8_t> attributes;
  std::vector<uint8_t> bikeAttributes;
  std::array<std::atomic<bool>, kSlotMetaItemCount> loaded{};
  std::mutex loadMutex;

  bool isLoaded(SlotMetaItem item) const {
    return loaded[static_cast<std::size_t>(item)].load(std::memory_order_acquire);
  }
};
