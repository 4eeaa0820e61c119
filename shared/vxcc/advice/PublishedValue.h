#pragma once

#include <mutex>
#include <utility>

// A value that one thread replaces while others take copies of it: a reader works on the
// copy it took, never on the published value itself. The lock is held only for the copy
// or the swap, so it never nests with another lock, and a replaced value is destroyed
// after the lock is released.
template <typename T>
class PublishedValue {
 public:
  PublishedValue() = default;
  explicit PublishedValue(T value) : value_(std::move(value)) {}
  PublishedValue(const PublishedValue&) = delete;
  PublishedValue& operator=(const PublishedValue&) = delete;

  T load() const {
    std::lock_guard guard(mutex_);
    return value_;
  }

  void store(T value) {
    {
      std::lock_guard guard(mutex_);
      std::swap(value_, value);
    }
  }

  PublishedValue& operator=(T value) {
    store(std::move(value));
    return *this;
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};
