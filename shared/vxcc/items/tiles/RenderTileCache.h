#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

// Built render tiles of one kind by key, most recently used first, bounded by the bytes
// the tiles estimate for themselves. A cache that overflows is cut to 80 % of its capacity
// in one go, so the next few tiles fit without another eviction; the tile just put is never
// evicted, even when it alone is larger than the capacity. Every operation holds the
// cache's own mutex; no operation takes another lock, so caches never nest.
// `Tile` answers `estimatedBytes()`; `Key` is any hashable integer.
template <typename Tile, typename Key = uint32_t>
class RenderTileCache {
 public:
  using Handle = std::shared_ptr<Tile>;

  explicit RenderTileCache(uint32_t capacity) : capacity_(capacity) {}
  RenderTileCache(const RenderTileCache&) = delete;
  RenderTileCache& operator=(const RenderTileCache&) = delete;

  // Empty when absent. With `touch` the tile becomes the most recently used.
  Handle get(Key key, bool touch = true) {
    std::lock_guard guard(mutex_);
    const auto found = index_.find(key);
    if (found == index_.end()) {
      return {};
    }
    if (touch && found->second != entries_.begin()) {
      entries_.splice(entries_.begin(), entries_, found->second);
    }
    return found->second->second;
  }

  // Stores `tile` under `key` as the most recently used, replacing a tile of the same key.
  Handle put(Key key, Handle tile) {
    std::lock_guard guard(mutex_);
    const auto found = index_.find(key);
    if (found != index_.end()) {
      entries_.erase(found->second);
      index_.erase(found);
    }
    entries_.emplace_front(key, std::move(tile));
    index_[key] = entries_.begin();
    // Tiles may grow after their put (a rebuild), so the sum is taken afresh.
    uint64_t used = 0;
    for (const auto& entry : entries_) {
      used += bytesOf(entry.second);
    }
    usedBytes_ = used;
    if (usedBytes_ > capacity_) {
      const auto low =
          static_cast<uint64_t>(static_cast<double>(static_cast<float>(capacity_)) * 0.8);
      while (entries_.size() > 1) {
        auto& last = entries_.back();
        usedBytes_ -= std::min<uint64_t>(usedBytes_, bytesOf(last.second));
        index_.erase(last.first);
        entries_.pop_back();
        if (low >= usedBytes_) {
          break;
        }
      }
    }
    return entries_.front().second;
  }

  void erase(Key key) {
    std::lock_guard guard(mutex_);
    const auto found = index_.find(key);
    if (found == index_.end()) {
      return;
    }
    usedBytes_ -= std::min<uint64_t>(usedBytes_, bytesOf(found->second->second));
    entries_.erase(found->second);
    index_.erase(found);
  }

  // Drops every tile. The byte count is left as it was: the next put counts afresh.
  void clear() {
    std::lock_guard guard(mutex_);
    entries_.clear();
    index_.clear();
  }

  std::vector<Key> keys() {
    std::lock_guard guard(mutex_);
    std::vector<Key> out;
    out.reserve(entries_.size());
    for (const auto& entry : entries_) {
      out.push_back(entry.first);
    }
    return out;
  }

  std::size_t size() {
    std::lock_guard guard(mutex_);
    return entries_.size();
  }
  uint64_t usedBytes() {
    std::lock_guard guard(mutex_);
    return usedBytes_;
  }
  uint32_t capacity() const { return capacity_; }

 private:
  using Entry = std::pair<Key, Handle>;

  static uint64_t bytesOf(const Handle& tile) {
    return tile != nullptr ? tile->estimatedBytes() : 0;
  }

  std::mutex mutex_;
  std::list<Entry> entries_;                                            // under mutex_
  std::unordered_map<Key, typename std::list<Entry>::iterator> index_;  // under mutex_
  const uint32_t capacity_;
  uint64_t usedBytes_ = 0;  // under mutex_
};
