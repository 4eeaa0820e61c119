#pragma once

#include <array>
#include <cstdint>

// Positions in tiles are coded as deltas of Morton codes: bit 2i+1 of the code is bit i of
// x and bit 2i is bit i of y.
uint64_t positionCode(int32_t x, int32_t y);

// Byte-wise tables that take a Morton code apart again. They are built once for the
// process at first use, so decoders on several threads share them without a race.
class BitDeinterleaveTables {
 public:
  // Builds the tables when they are not built yet; safe to call from any thread.
  static void build();
  static bool isBuilt();
  // The odd bits (x) and even bits (y) of the low seven bytes of the code; byte 7 is
  // ignored, so coordinates keep 28 bits. Inline, and by shifts rather than 14 table
  // look-ups: the decoders take every point of a tile apart.
  static void deinterleave(uint64_t code, int32_t& x, int32_t& y) {
    x = static_cast<int32_t>(evenBitsOfLowSevenBytes(code >> 1));
    y = static_cast<int32_t>(evenBitsOfLowSevenBytes(code));
  }
  // Bits 1, 3, 5, 7 and bits 0, 2, 4, 6 of a byte, packed into bits 0-3.
  static int32_t oddBits(uint8_t byte);
  static int32_t evenBits(uint8_t byte);

 private:
  // Bits 0, 2, ..., 54 of the value packed into bits 0-27.
  static uint32_t evenBitsOfLowSevenBytes(uint64_t value) {
    value &= 0x0055555555555555u;
    value = (value | (value >> 1)) & 0x3333333333333333u;
    value = (value | (value >> 2)) & 0x0F0F0F0F0F0F0F0Fu;
    value = (value | (value >> 4)) & 0x00FF00FF00FF00FFu;
    value = (value | (value >> 8)) & 0x0000FFFF0000FFFFu;
    value = (value | (value >> 16)) & 0x00000000FFFFFFFFu;
    return static_cast<uint32_t>(value);
  }
};
