#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/base/codecs/LzmaBuffer.h"
#include "shared/vxcc/base/streams/MemoryStream.h"

// Flow answers written byte by byte, as the traffic service sends them: a payload of the
// 10-byte header (two unread bytes, the header value, the time stamp, little-endian) and a
// segment list, packed into the engine's LZMA container.
namespace flow_answer_bytes {

inline void appendLittleEndian(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<uint8_t>(value >> shift));
  }
}

inline std::vector<uint8_t> payload(int32_t timestamp, const std::vector<uint8_t>& segmentList,
                                    uint32_t header = 0x01020304) {
  std::vector<uint8_t> bytes = {0xAA, 0xBB};
  appendLittleEndian(bytes, header);
  appendLittleEndian(bytes, static_cast<uint32_t>(timestamp));
  bytes.insert(bytes.end(), segmentList.begin(), segmentList.end());
  return bytes;
}

inline std::vector<uint8_t> container(const std::vector<uint8_t>& bytes) {
  MemoryStream packed(1024);
  auto length = static_cast<uint32_t>(bytes.size());
  if (!lzmaCompressBuffer(bytes.data(), length, packed)) {
    return {};
  }
  return {packed.start(), packed.start() + packed.size()};
}

inline std::vector<uint8_t> answer(int32_t timestamp, const std::vector<uint8_t>& segmentList) {
  return container(payload(timestamp, segmentList));
}

inline std::string asText(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

}  // namespace flow_answer_bytes
