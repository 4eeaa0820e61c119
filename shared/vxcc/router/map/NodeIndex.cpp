/*
 * Resolves node keys to node numbers. The key's high word picks an inner dense map and its low
 * word is looked up there, while keys whose low word is the dense maps' empty marker go to a side
 * map.
 */
#include "shared/vxcc/router/map/NodeIndex.h"

namespace {
// An inner map is created with room for a tile's worth of nodes.
constexpr std::size_t kInnerMapRoom = 1000;
}  // namespace

NodeIndex::InnerMap& NodeIndex::innerMapOf(uint32_t highWord) {
  if (lastMap_ != nullptr && lastHighWord_ == highWord)
    return *lastMap_;
  std::unique_ptr<InnerMap>& slot = maps_[highWord];
  if (!slot) {
    slot = std::make_unique<InnerMap>(kInnerMapRoom);
    slot->set_empty_key(kEmptyLowWord);
  }
  lastHighWord_ = highWord;
  lastMap_ = slot.get();
  return *lastMap_;
}

uint32_t NodeIndex::find(uint64_t key) {
  const auto lowWord = static_cast<uint32_t>(key);
  // A dense map cannot store its own empty key, so such keys bypass innerMapOf.
  if (lowWord == kEmptyLowWord) {
    auto found = emptyLowWordKeys_.find(key);
    return found == emptyLowWordKeys_.end() ? kNoNode : found->second;
  }
  InnerMap& map = innerMapOf(static_cast<uint32_t>(key >> 32));
  auto found = map.find(lowWord);
  return found == map.end() ? kNoNode : found->second;
}

void NodeIndex::insert(uint64_t key, uint32_t node) {
  const auto lowWord = static_cast<uint32_t>(key);
  if (lowWord == kEmptyLowWord) {
    emptyLowWordKeys_[key] = node;
    return;
  }
  innerMapOf(static_cast<uint32_t>(key >> 32))[lowWord] = node;
}

void NodeIndex::clear() {
  maps_.clear();
  emptyLowWordKeys_.clear();
  // Without this the cache pointer would point into a freed inner map.
  lastMap_ = nullptr;
}
