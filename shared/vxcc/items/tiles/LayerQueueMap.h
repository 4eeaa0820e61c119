#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "shared/vxcc/items/pipeline/RenderQueue.h"

// The queues of one layer group of a render tile by style layer code.
class LayerQueueMap {
 public:
  using Map = std::unordered_map<uint16_t, std::unique_ptr<RenderQueue>>;

  RenderQueue& findOrInsert(uint16_t code) {
    std::unique_ptr<RenderQueue>& slot = queues_[code];
    if (slot == nullptr) {
      slot = std::make_unique<RenderQueue>();
    }
    return *slot;
  }
  // Null when the code has no queue.
  RenderQueue* find(uint16_t code) const {
    const auto found = queues_.find(code);
    return found != queues_.end() ? found->second.get() : nullptr;
  }

  const Map& queues() const { return queues_; }
  std::size_t bucketCount() const { return queues_.bucket_count(); }
  std::size_t memoryUsage() const;

 private:
  Map queues_;
};
