/*
 * Keeps up to four decoded string tables by integer key behind a shared mutex: readers find a key
 * and copy one string out, while insert first decodes a blob into scratch storage, then reserves
 * room in the chosen slot, and only then empties and refills it. A free slot is used first,
 * otherwise the one with the smallest insertion number, so eviction follows insertion order and
 * reading a key does not keep it. Decoded strings lie end to end with their NULs, and each slot's
 * offsets say where each string starts.
 */
#include "shared/vxcc/base/codecs/KeyedBlobCache.h"

#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#include "shared/vxcc/base/log/EngineLog.h"

namespace {

constexpr std::size_t kSlotCapacity = 65536;
// A first byte below this marks a string that shares a prefix with the one before.
constexpr unsigned char kFirstTextByte = 32;

}  // namespace

KeyedBlobCache::KeyedBlobCache()
    : slots_{Slot{MemoryStream(kSlotCapacity), {}}, Slot{MemoryStream(kSlotCapacity), {}},
             Slot{MemoryStream(kSlotCapacity), {}}, Slot{MemoryStream(kSlotCapacity), {}}} {}

// Only held slots match, so the stale key left in a cleared or refused slot is never found.
int KeyedBlobCache::slotOf(std::int32_t key) const {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (slots_[slot].held && slots_[slot].key == key) {
      return slot;
    }
  }
  return -1;
}

// A free slot wins at once; otherwise the smallest insertion number wins, and a tie goes to the
// lowest index.
int KeyedBlobCache::slotForInsert() const {
  int oldest = 0;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (!slots_[slot].held) {
      return slot;
    }
    if (slots_[slot].insertion < slots_[oldest].insertion) {
      oldest = slot;
    }
  }
  return oldest;
}

bool KeyedBlobCache::contains(std::int32_t key) const {
  std::shared_lock lock(lock_);
  return slotOf(key) >= 0;
}

bool KeyedBlobCache::decodeIntoScratch(const MemoryStream& blob, const char*& error,
                                       std::size_t& errorOffset) {
  scratch_.clear();
  scratchOffsets_.clear();
  const std::uint8_t* const begin = blob.start();
  const std::uint8_t* const end = blob.dataEnd();
  const std::uint8_t* cursor = begin;
  std::size_t previousOffset = 0;
  std::size_t previousLength = 0;
  bool first = true;
  // Example: the bytes "apple", 0, then 3, "ly", 0 decode to "apple" at offset 0 and "apply" at
  // offset 6, the second string reusing three bytes of the first.
  while (cursor < end) {
    // Set before each string, so a refusal reports where the bad string begins.
    errorOffset = static_cast<std::size_t>(cursor - begin);
    const auto* terminator = static_cast<const std::uint8_t*>(
        std::memchr(cursor, 0, static_cast<std::size_t>(end - cursor)));
    if (terminator == nullptr) {
      error = "last string without its NUL";
      return false;
    }
    const auto encodedLength = static_cast<std::size_t>(terminator - cursor);
    // An empty string (a NUL right away) is plain; a first byte from 1 to 31 is the count of bytes
    // shared.
    const bool frontCoded = encodedLength > 0 && cursor[0] < kFirstTextByte;
    const std::size_t shared = frontCoded ? cursor[0] : 0;
    const std::size_t ownLength = frontCoded ? encodedLength - 1 : encodedLength;
    if (frontCoded && first) {
      error = "shared prefix on the first string";
      return false;
    }
    if (shared > previousLength) {
      error = "shared prefix longer than the previous string";
      return false;
    }
    if (shared + ownLength > kMaxStringLength) {
      error = "string too long";
      return false;
    }
    const std::size_t offset = scratch_.size();
    if (offset > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      error = "decoded blob too large";
      return false;
    }
    scratchOffsets_.push_back(static_cast<std::int32_t>(offset));
    // The shared bytes come from the previous decoded string, already in scratch_; the check on
    // previousLength above keeps this copy within that string.
    scratch_.append(scratch_, previousOffset, shared);
    // The own bytes end at the terminator, so counting back from it skips the prefix-count byte
    // when there is one.
    scratch_.append(reinterpret_cast<const char*>(terminator) - ownLength, ownLength);
    scratch_.push_back('\0');
    previousOffset = offset;
    previousLength = shared + ownLength;
    cursor = terminator + 1;
    first = false;
  }
  // The whole decoded size must fit the uint32_t that reserve takes in insert.
  if (scratch_.size() > std::numeric_limits<std::uint32_t>::max()) {
    error = "decoded blob too large";
    return false;
  }
  return true;
}

bool KeyedBlobCache::insert(const MemoryStream& blob, std::int32_t key) {
  std::unique_lock lock(lock_);
  // A present key answers true without decoding the new blob, even if its bytes differ.
  if (slotOf(key) >= 0) {
    return true;
  }
  const char* error = nullptr;
  std::size_t errorOffset = 0;
  bool decoded = false;
  try {
    decoded = decodeIntoScratch(blob, error, errorOffset);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
  }
  if (!decoded) {
    engineLogError(EngineLogModule::Core,
                   "KeyedBlobCache::insert(): key %d refused: %s at byte %zu", key, error,
                   errorOffset);
    return false;
  }

  Slot& target = slots_[slotForInsert()];
  // Room is made before the eviction, so a failed allocation evicts nothing.
  if (!target.strings.reserve(static_cast<std::uint32_t>(scratch_.size()))) {
    engineLogError(EngineLogModule::Core,
                   "KeyedBlobCache::insert(): key %d refused: out of memory for %zu bytes", key,
                   scratch_.size());
    return false;
  }
  try {
    target.offsets.reserve(scratchOffsets_.size());
  } catch (const std::bad_alloc&) {
    engineLogError(EngineLogModule::Core,
                   "KeyedBlobCache::insert(): key %d refused: out of memory for %zu fields", key,
                   scratchOffsets_.size());
    return false;
  }
  // From here the old key is gone: the slot stays unheld unless the copy below succeeds.
  target.held = false;
  target.strings.clear();
  target.offsets.clear();
  if (!target.strings.consume(scratch_.data(), scratch_.size())) {
    // The room was reserved, so this should not happen; should it, the slot stays
    // empty and free for the next insert.
    target.strings.clear();
    engineLogError(EngineLogModule::Core,
                   "KeyedBlobCache::insert(): key %d refused: cannot store %zu bytes", key,
                   scratch_.size());
    return false;
  }
  // The offsets were reserved above, so this assign needs no new allocation.
  target.offsets.assign(scratchOffsets_.begin(), scratchOffsets_.end());
  target.key = key;
  // Each insert takes the next number, so a later insert always compares as newer.
  target.insertion = ++insertions_;
  target.held = true;
  return true;
}

bool KeyedBlobCache::getField(std::int32_t field, std::string& out, std::int32_t key) const {
  std::shared_lock lock(lock_);
  out.clear();
  const int found = slotOf(key);
  if (found < 0) {
    return false;
  }
  const Slot& slot = slots_[found];
  // Fields count from 1: with three strings, fields 1 to 3 are valid, and 0 or 4 is refused.
  if (field < 1 || static_cast<std::size_t>(field) > slot.offsets.size()) {
    return false;
  }
  const std::size_t begin = static_cast<std::size_t>(slot.offsets[field - 1]);
  // A string ends where the next one begins, and the last ends at the stream's size; the minus one
  // drops the NUL. Example: offsets 0 and 6 over 12 bytes give field 2 as bytes 6 to 10, "apply".
  const std::size_t end = static_cast<std::size_t>(field) < slot.offsets.size()
                              ? static_cast<std::size_t>(slot.offsets[field])
                              : slot.strings.size();
  out.assign(reinterpret_cast<const char*>(slot.strings.start()) + begin, end - begin - 1);
  return true;
}

// insertions_ is not reset, so the numbering simply continues after a clear.
void KeyedBlobCache::clear() {
  std::unique_lock lock(lock_);
  for (Slot& slot : slots_) {
    slot.strings.clear();
    slot.offsets.clear();
    slot.held = false;
  }
}
