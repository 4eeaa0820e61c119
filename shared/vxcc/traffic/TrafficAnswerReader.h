#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "shared/vxcc/base/streams/MemoryStream.h"

// Reads the values of a decoded traffic answer at a stream's cursor: bytes, little-endian
// 32-bit numbers, unsigned LEB128 varints of at most 10 bytes (groups beyond 64 bits are
// dropped) and texts of a varint length. Every read answers false when the bytes end first
// or the value breaks its rule; what was read of it is then undefined.
class TrafficAnswerReader {
 public:
  explicit TrafficAnswerReader(MemoryStream& stream) : stream_(stream) {}

  bool byte(uint8_t& value) { return stream_.read(&value, 1); }

  bool uint32LittleEndian(uint32_t& value) {
    uint8_t bytes[4];
    if (!stream_.read(bytes, sizeof bytes)) {
      return false;
    }
    value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
            static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return true;
  }

  bool varint(uint64_t& value) {
    value = 0;
    for (int group = 0; group < kLongestVarintBytes; ++group) {
      uint8_t part = 0;
      if (!byte(part)) {
        return false;
      }
      const int shift = 7 * group;
      if (shift < 64) {
        value |= static_cast<uint64_t>(part & 0x7F) << shift;
      }
      if ((part & 0x80) == 0) {
        return true;
      }
    }
    return false;
  }

  // A varint length, then that many bytes; a length past the remaining bytes is refused
  // before anything is allocated.
  bool text(std::string& value) {
    uint64_t length = 0;
    if (!varint(length) || length > remaining()) {
      return false;
    }
    value.assign(reinterpret_cast<const char*>(stream_.cursor()), static_cast<size_t>(length));
    return stream_.setPosition(stream_.position() + static_cast<size_t>(length));
  }

  std::size_t remaining() const { return stream_.remaining(); }

 private:
  static constexpr int kLongestVarintBytes = 10;

  MemoryStream& stream_;
};
