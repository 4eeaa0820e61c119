/*
 * Computes an MD5 digest in one pass. Full 64-byte blocks are hashed straight from the input, and
 * the remainder is padded in a local buffer of one or two blocks. The four state words are then
 * written out low byte first as hex.
 */
#include "shared/vxcc/base/Md5.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::array<std::uint32_t, 64> kSineTable = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr std::array<std::uint32_t, 64> kShifts = {
    7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
    14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
    4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};

constexpr std::size_t kBlockSize = 64;

// bits always comes from kShifts, between 4 and 23, so neither shift reaches 32.
std::uint32_t rotateLeft(std::uint32_t value, std::uint32_t bits) {
  return (value << bits) | (value >> (32 - bits));
}

std::uint32_t loadLittleEndian(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Runs 64 steps in four rounds of 16; each round has its own mixing function and its own order of
// message words, and the registers rotate one place per step before the block's result is added to
// the state.
void processBlock(std::array<std::uint32_t, 4>& state, const unsigned char* block) {
  std::uint32_t words[16];
  for (int i = 0; i < 16; ++i) {
    words[i] = loadLittleEndian(block + 4 * i);
  }
  std::uint32_t a = state[0];
  std::uint32_t b = state[1];
  std::uint32_t c = state[2];
  std::uint32_t d = state[3];
  for (std::uint32_t i = 0; i < 64; ++i) {
    std::uint32_t mixed;
    std::uint32_t word;
    if (i < 16) {
      mixed = (b & c) | (~b & d);
      word = i;
    } else if (i < 32) {
      mixed = (d & b) | (~d & c);
      // For example, step 17 takes word (85 + 1) % 16 = 6, step 33 takes (99 + 5) % 16 = 8, and
      // step 49 takes 343 % 16 = 7.
      word = (5 * i + 1) % 16;
    } else if (i < 48) {
      mixed = b ^ c ^ d;
      word = (3 * i + 5) % 16;
    } else {
      mixed = c ^ (b | ~d);
      word = (7 * i) % 16;
    }
    const std::uint32_t rotated = d;
    d = c;
    c = b;
    b = b + rotateLeft(a + mixed + kSineTable[i] + words[word], kShifts[i]);
    a = rotated;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

std::string md5Hex(std::string_view text) {
  std::array<std::uint32_t, 4> state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t fullBlocks = text.size() / kBlockSize;
  for (std::size_t i = 0; i < fullBlocks; ++i) {
    processBlock(state, bytes + i * kBlockSize);
  }

  // The tail, the 0x80 marker and the bit length fill one or two last blocks.
  unsigned char tail[2 * kBlockSize] = {};
  const std::size_t rest = text.size() - fullBlocks * kBlockSize;
  if (rest > 0) {
    std::memcpy(tail, bytes + fullBlocks * kBlockSize, rest);
  }
  tail[rest] = 0x80;
  // The length needs the last 8 bytes of a block. With 55 leftover bytes the marker sits at 55 and
  // the length fits at 56 to 63. With 60 leftover bytes a second block is needed, and the length
  // goes at 120 to 127. Empty text gives one block with the marker at 0.
  const std::size_t tailSize = rest < kBlockSize - 8 ? kBlockSize : 2 * kBlockSize;
  const std::uint64_t bitLength = static_cast<std::uint64_t>(text.size()) * 8;
  // The bit count is stored little-endian, lowest byte first.
  for (int i = 0; i < 8; ++i) {
    tail[tailSize - 8 + i] = static_cast<unsigned char>(bitLength >> (8 * i));
  }
  for (std::size_t offset = 0; offset < tailSize; offset += kBlockSize) {
    processBlock(state, tail + offset);
  }

  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string digest;
  digest.reserve(32);
  // Each word gives four bytes lowest first, and each byte gives its high nibble before its low
  // one.
  for (const std::uint32_t word : state) {
    for (int i = 0; i < 4; ++i) {
      const auto byte = static_cast<unsigned char>(word >> (8 * i));
      digest.push_back(kHexDigits[byte >> 4]);
      digest.push_back(kHexDigits[byte & 0x0F]);
    }
  }
  return digest;
}
