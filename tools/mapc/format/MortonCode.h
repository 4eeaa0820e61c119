#pragma once

#include <cstdint>

namespace mapc {

// The interleaved-bit code of a position, as the tile writers delta-code it: bit 2i+1 is
// bit i of x, bit 2i is bit i of y.
uint64_t mortonCode(uint32_t x, uint32_t y);

// Keeps the running code of one tile and turns each position into the delta the readers
// add to theirs (wrapping modulo 2^64). Road tiles carry two low bits beside the code;
// POI and shape tiles code the position alone.
class MortonDeltaCoder {
 public:
  explicit MortonDeltaCoder(uint64_t startCode) : running_(startCode) {}
  // The signed delta that moves the running code to `code`.
  int64_t deltaTo(uint64_t code);
  uint64_t running() const { return running_; }

 private:
  uint64_t running_;
};

}  // namespace mapc
