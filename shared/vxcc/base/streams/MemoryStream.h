#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/vxcc/base/streams/ConsumeInterface.h"

// Storage a stream owned, handed from one stream to another: `bytes` from malloc, of
// `capacity` bytes.
struct OwnedStorage {
  uint8_t* bytes = nullptr;
  size_t capacity = 0;
};

// A byte buffer with a cursor: a growable sink when it owns its storage, and the buffer
// decoders read from (cursor up to data end). A stream wrapping someone else's buffer never
// grows and never frees it.
class MemoryStream : public ConsumeInterface {
 public:
  // Owned, zero-filled storage of the given capacity. When the allocation fails the stream
  // is empty and refuses every write.
  explicit MemoryStream(size_t capacity);
  // Wraps the caller's buffer: cursor at data, data end after length bytes.
  MemoryStream(uint8_t* data, size_t length);
  // Owns the storage given (of at least one byte), with no data yet.
  explicit MemoryStream(OwnedStorage storage);
  ~MemoryStream() override;

  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  bool close() override { return true; }
  bool reserve(uint32_t size) override;
  // Writes at the cursor; past the data end the data end moves along, and owned storage
  // grows. Refused (nothing changes) when a wrapped buffer would have to grow, when the
  // needed size overflows or when memory runs out.
  bool consume(const void* data, size_t length) override;

  // Owned storage: cursor and data end back to the start, storage kept. Wrapped: no change.
  void clear();
  // Gives up owned storage (none for a wrapped stream); the stream is left empty, owning
  // nothing, and refuses every write.
  OwnedStorage releaseStorage();

  uint8_t* start() const { return start_; }
  uint8_t* cursor() const { return cursor_; }
  uint8_t* dataEnd() const { return dataEnd_; }
  bool ownsStorage() const { return storageEnd_ != nullptr; }
  size_t capacity() const { return storageEnd_ ? static_cast<size_t>(storageEnd_ - start_) : 0; }
  size_t size() const { return static_cast<size_t>(dataEnd_ - start_); }
  size_t position() const { return static_cast<size_t>(cursor_ - start_); }
  size_t remaining() const { return static_cast<size_t>(dataEnd_ - cursor_); }

  // Moves the cursor to an offset from the start; false (cursor unchanged) beyond the data.
  // Inline: the tile decoders move the cursor once per value they read.
  bool setPosition(size_t offset) {
    if (offset > size()) {
      return false;
    }
    cursor_ = start_ + offset;
    return true;
  }
  // Copies the next length bytes to out and advances; false (nothing read) when fewer remain.
  bool read(void* out, size_t length);
  // Sets the data end to start + size within owned storage, growing it as needed; the
  // cursor goes to the start. Used by loaders that fill the buffer themselves.
  bool resizeForFill(size_t size);

  // The growth rule: from capacity, repeat c <- max(trunc(c * 1.2f), c + 1) until c >= needed.
  // Answers 0 when the result would not fit.
  static size_t grownCapacity(size_t capacity, size_t needed);

 private:
  bool growTo(size_t needed);

  uint8_t* start_ = nullptr;
  uint8_t* cursor_ = nullptr;
  uint8_t* dataEnd_ = nullptr;
  uint8_t* storageEnd_ = nullptr;
};
