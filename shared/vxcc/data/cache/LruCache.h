#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>

// Every entry weighs 1: the capacity counts entries.
template <typename Value>
struct CountWeight {
  uint64_t operator()(const Value&) const { return 1; }
};

// A cache from a 32-bit key to a value, most recently used first. When an insert takes the
// total weight over the capacity, the least recently used entries go until the weight is
// at most 80 % of the capacity; the entry just inserted always stays, even when it alone
// weighs more than the capacity.
//
// Each operation holds the cache's own mutex for its whole run and nothing else, so a
// caller never holds it across work of its own: values are handed out as copies (shared
// handles for large values).
template <typename Value, typename Weight = CountWeight<Value>>
class LruCache {
 public:
  explicit LruCache(uint32_t capacity, Weight weight = Weight())
      : capacity_(capacity), weightOf_(std::move(weight)) {
    index_.max_load_factor(1.0f);
  }
  LruCache(const LruCache&) = delete;
  LruCache& operator=(const LruCache&) = delete;

  // A copy of the value, or a default one when the key is absent. With `touch` the entry
  // becomes the most recently used.
  Value find(uint32_t key, bool touch) {
    std::lock_guard lock(mutex_);
    const auto found = index_.find(key);
    if (found == index_.end()) {
      return Value();
    }
    if (touch) {
      entries_.splice(entries_.begin(), entries_, found->second);
    }
    return found->second->value;
  }

  // Stores the value as the most recently used, replacing an entry of the same key, and
  // answers the stored value.
  Value insert(uint32_t key, Value value) {
    std::lock_guard lock(mutex_);
    const auto found = index_.find(key);
    if (found != index_.end()) {
      weight_ -= found->second->weight;
      entries_.erase(found->second);
      index_.erase(found);
    }
    const uint64_t weight = weightOf_(value);
    entries_.push_front(Entry{key, std::move(value), weight});
    index_[key] = entries_.begin();
    weight_ += weight;
    if (weight_ > capacity_) {
      const uint64_t target = static_cast<uint64_t>(capacity_) * 8 / 10;
      while (weight_ > target && entries_.size() >= 2) {
        weight_ -= entries_.back().weight;
        index_.erase(entries_.back().key);
        entries_.pop_back();
      }
    }
    return entries_.front().value;
  }

  void clear() {
    std::lock_guard lock(mutex_);
    index_.clear();
    entries_.clear();
    weight_ = 0;
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }
  uint64_t weight() const {
    std::lock_guard lock(mutex_);
    return weight_;
  }
  uint32_t capacity() const { return capacity_; }

 private:
  struct Entry {
    uint32_t key;
    Value value;
    // Taken once at insertion: stored values are not changed in place.
    uint64_t weight;
  };
  using EntryList = std::list<Entry>;

  EntryList entries_;
  std::unordered_map<uint32_t, typename EntryList::iterator> index_;
  const uint32_t capacity_;
  uint64_t weight_ = 0;
  Weight weightOf_;
  mutable std::mutex mutex_;
};
