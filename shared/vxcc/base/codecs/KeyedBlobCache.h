#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <shared_mutex>
#include <string>
#include <vector>

#include "shared/vxcc/base/streams/MemoryStream.h"

// The four most recently inserted text blobs of a string table, decoded, so
// that repeated lookups in one blob need no file access. A blob is a sequence
// of NUL-terminated strings; a string whose first byte is 1 to 31 shares that
// many leading bytes with the string before it and holds only the rest.
//
// Owners test `contains`, load and `insert` a missing blob under a mutex of
// their own (testing `contains` again first), then read with `getField`.
// Lookups run in parallel; insertion and clearing are exclusive.
class KeyedBlobCache {
 public:
  static constexpr int kSlotCount = 4;
  static constexpr std::size_t kMaxStringLength = 1023;

  KeyedBlobCache();

  KeyedBlobCache(const KeyedBlobCache&) = delete;
  KeyedBlobCache& operator=(const KeyedBlobCache&) = delete;

  bool contains(std::int32_t key) const;

  // Decodes the blob (its bytes from start to data end) under `key`, evicting
  // the oldest key when four are held. A key already present is kept as it is.
  // Nothing that can fail happens after the eviction, so a refused insert leaves
  // every key it did not evict readable and the cache consistent.
  // A malformed blob (a string longer than kMaxStringLength, a shared prefix
  // longer than the previous string, a shared prefix on the first string, a
  // last string without its NUL) is refused whole: false, nothing cached or
  // evicted, and an error line under "Core".
  bool insert(const MemoryStream& blob, std::int32_t key);

  // Copies field `field` (from 1) of the blob under `key`; false with an empty
  // `out` when the key or the field is missing. The copy outlives evictions.
  bool getField(std::int32_t field, std::string& out, std::int32_t key) const;

  void clear();

 private:
  // The decoded strings of one blob, each followed by its NUL, and where each
  // starts; `held` tells whether the slot holds `key`, inserted as number
  // `insertion` (the smallest is the oldest).
  struct Slot {
    MemoryStream strings;
    std::vector<std::int32_t> offsets;
    bool held = false;
    std::int32_t key = 0;
    std::uint64_t insertion = 0;
  };

  // Decodes the blob into the scratch area; on failure `error` says why and
  // `errorOffset` where.
  bool decodeIntoScratch(const MemoryStream& blob, const char*& error, std::size_t& errorOffset);
  // The slot holding `key`, or -1.
  int slotOf(std::int32_t key) const;
  // A free slot, else the one holding the oldest key.
  int slotForInsert() const;

  std::array<Slot, kSlotCount> slots_;
  std::uint64_t insertions_ = 0;
  // A blob is decoded here before any slot is touched, so a malformed one
  // leaves the cache as it was. Kept between insertions to reuse its storage.
  std::string scratch_;
  std::vector<std::int32_t> scratchOffsets_;
  mutable std::shared_mutex lock_;
};
