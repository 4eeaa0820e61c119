/*
 * Keeps a buffer as four pointers: start, cursor, data end and storage end, where a non-null
 * storage end marks owned storage. Writes land at the cursor and push the data end along. Owned
 * storage grows by realloc to the size grownCapacity picks, and every pointer is carried over by
 * its offset. Wrapped buffers are never grown or freed. releaseStorage hands owned memory on and
 * leaves all four pointers null.
 */
#include "shared/vxcc/base/streams/MemoryStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Far below the point where the single-precision step could leave size_t.
constexpr size_t kMaxCapacity = SIZE_MAX >> 3;

}  // namespace

MemoryStream::MemoryStream(size_t capacity) {
  // A request this large leaves every pointer null, so the stream owns nothing.
  if (capacity > kMaxCapacity) {
    return;
  }
  // At least one byte, so that owned storage always has a non-null end.
  auto* storage = static_cast<uint8_t*>(calloc(std::max<size_t>(capacity, 1), 1));
  if (storage == nullptr) {
    return;
  }
  start_ = cursor_ = dataEnd_ = storage;
  // With capacity 0 the storage end equals start, which is still non-null, so the stream counts as
  // owning and grows on its first write.
  storageEnd_ = storage + capacity;
}

MemoryStream::MemoryStream(uint8_t* data, size_t length)
    : start_(data), cursor_(data), dataEnd_(data == nullptr ? data : data + length) {}

MemoryStream::MemoryStream(OwnedStorage storage) {
  // Null or empty storage is freed, and the stream stays as after a failed allocation.
  if (storage.bytes == nullptr || storage.capacity == 0) {
    free(storage.bytes);
    return;
  }
  start_ = cursor_ = dataEnd_ = storage.bytes;
  storageEnd_ = storage.bytes + storage.capacity;
}

MemoryStream::~MemoryStream() {
  if (ownsStorage()) {
    free(start_);
    start_ = cursor_ = dataEnd_ = storageEnd_ = nullptr;
  } else {
    // A wrapped buffer belongs to the caller and is left alone.
    cursor_ = dataEnd_ = start_;
  }
}

size_t MemoryStream::grownCapacity(size_t capacity, size_t needed) {
  if (needed <= capacity) {
    return capacity;
  }
  if (needed > kMaxCapacity) {
    return 0;
  }
  // The + 1 lets capacities below 5 grow too; from 5 on, the 1.2 step alone decides.
  while (capacity < needed) {
    // Example: capacity 10 and needed 13 give trunc(12.0) = 12, then trunc(14.4) = 14, so the
    // answer is 14.
    const auto scaled = static_cast<size_t>(static_cast<float>(capacity) * 1.2f);
    capacity = std::max(scaled, capacity + 1);
  }
  return capacity;
}

bool MemoryStream::growTo(size_t needed) {
  const size_t oldCapacity = capacity();
  const size_t newCapacity = grownCapacity(oldCapacity, needed);
  if (newCapacity == 0) {
    return false;
  }
  if (newCapacity == oldCapacity) {
    return true;
  }
  // When realloc fails the old block stays allocated, so the stream is left unchanged.
  auto* storage = static_cast<uint8_t*>(realloc(start_, newCapacity));
  if (storage == nullptr) {
    return false;
  }
  const size_t cursorOffset = position();
  const size_t dataSize = size();
  start_ = storage;
  cursor_ = storage + cursorOffset;
  dataEnd_ = storage + dataSize;
  storageEnd_ = storage + newCapacity;
  return true;
}

bool MemoryStream::reserve(uint32_t size) {
  if (!ownsStorage()) {
    return false;
  }
  return growTo(size);
}

bool MemoryStream::consume(const void* data, size_t length) {
  if (length == 0) {
    return true;
  }
  // Within the current data the bytes are overwritten in place and the data end does not move.
  // memmove also accepts source bytes that lie inside this buffer.
  if (length <= remaining()) {
    memmove(cursor_, data, length);
    cursor_ += length;
    return true;
  }
  if (!ownsStorage()) {
    return false;
  }
  const size_t offset = position();
  // Guards offset + length against wrapping around before it is used as a size.
  if (length > SIZE_MAX - offset) {
    return false;
  }
  const size_t needed = offset + length;
  // needed can fit the capacity and still lie past the data end; then only the data end moves.
  if (needed > capacity() && !growTo(needed)) {
    return false;
  }
  dataEnd_ = start_ + needed;
  memcpy(cursor_, data, length);
  cursor_ += length;
  return true;
}

void MemoryStream::clear() {
  if (ownsStorage()) {
    cursor_ = dataEnd_ = start_;
  }
}

OwnedStorage MemoryStream::releaseStorage() {
  if (!ownsStorage()) {
    return {};
  }
  const OwnedStorage storage{start_, capacity()};
  start_ = cursor_ = dataEnd_ = storageEnd_ = nullptr;
  return storage;
}

bool MemoryStream::read(void* out, size_t length) {
  // A short read copies nothing and leaves the cursor where it was.
  if (length > remaining()) {
    return false;
  }
  if (length > 0) {
    memcpy(out, cursor_, length);
    cursor_ += length;
  }
  return true;
}

bool MemoryStream::resizeForFill(size_t size) {
  if (!ownsStorage()) {
    return false;
  }
  if (size > capacity() && !growTo(size)) {
    return false;
  }
  // Bytes between the old data end and the new size are not cleared; the loader writes them.
  cursor_ = start_;
  dataEnd_ = start_ + size;
  return true;
}
