/*
 * Interleaves x and y into the Morton code used for tile positions, and answers byte-wise bit
 * extraction from two tables that the compiler fills. build and isBuilt only move an atomic flag
 * with release and acquire ordering; the tables and deinterleave never read that flag.
 */
#include "shared/vxcc/data/formats/PositionCode.h"

#include <atomic>

namespace {

struct Tables {
  std::array<int32_t, 256> odd{};
  std::array<int32_t, 256> even{};
};

// For each byte, packs bits 1, 3, 5 and 7 into odd and bits 0, 2, 4 and 6 into even, in bits 0-3:
// byte 6 (0110) gives odd 1 and even 2.
constexpr Tables makeTables() {
  Tables tables;
  for (int byte = 0; byte < 256; ++byte) {
    int32_t odd = 0;
    int32_t even = 0;
    for (int bit = 0; bit < 4; ++bit) {
      odd |= ((byte >> (2 * bit + 1)) & 1) << bit;
      even |= ((byte >> (2 * bit)) & 1) << bit;
    }
    tables.odd[byte] = odd;
    tables.even[byte] = even;
  }
  return tables;
}

// Computed by the compiler: nothing is written at run time, so no two threads can race.
constexpr Tables kTables = makeTables();

std::atomic<bool> tablesBuilt{false};

}  // namespace

// Walks from bit 31 down, adding two code bits per step: x 3 and y 1 give the pairs 10 and then
// 11, so the code is 11.
uint64_t positionCode(int32_t x, int32_t y) {
  const auto ux = static_cast<uint32_t>(x);
  const auto uy = static_cast<uint32_t>(y);
  uint64_t code = 0;
  for (int bit = 31; bit >= 0; --bit) {
    code = (code << 2) | (static_cast<uint64_t>((ux >> bit) & 1) << 1) | ((uy >> bit) & 1);
  }
  return code;
}

void BitDeinterleaveTables::build() {
  tablesBuilt.store(true, std::memory_order_release);
}

bool BitDeinterleaveTables::isBuilt() {
  return tablesBuilt.load(std::memory_order_acquire);
}

int32_t BitDeinterleaveTables::oddBits(uint8_t byte) {
  return kTables.odd[byte];
}

int32_t BitDeinterleaveTables::evenBits(uint8_t byte) {
  return kTables.even[byte];
}
