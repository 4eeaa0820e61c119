#include "tools/mapc/format/MortonCode.h"

namespace mapc {

namespace {

// Spreads the 32 bits of v over the even bits of a 64-bit word.
uint64_t spreadBits(uint32_t v) {
  uint64_t x = v;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
  x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
  x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
  x = (x | (x << 2)) & 0x3333333333333333ull;
  x = (x | (x << 1)) & 0x5555555555555555ull;
  return x;
}

}  // namespace

uint64_t mortonCode(uint32_t x, uint32_t y) {
  return (spreadBits(x) << 1) | spreadBits(y);
}

int64_t MortonDeltaCoder::deltaTo(uint64_t code) {
  const uint64_t delta = code - running_;
  running_ = code;
  return static_cast<int64_t>(delta);
}

}  // namespace mapc
