/*
 * Estimates memory as four bytes per hash bucket, plus each queue's own usage and two more.
 */
#include "shared/vxcc/items/tiles/LayerQueueMap.h"

std::size_t LayerQueueMap::memoryUsage() const {
  std::size_t bytes = 4 * queues_.bucket_count();
  for (const auto& [code, queue] : queues_) {
    bytes += queue->memoryUsage() + 2;
  }
  return bytes;
}
