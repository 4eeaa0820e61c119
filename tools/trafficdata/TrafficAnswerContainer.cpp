/*
 * Puts the 10-byte payload header in front of the body and compresses the whole with the engine's
 * LZMA buffer codec, returning the packed bytes as a new vector.
 */
#include "tools/trafficdata/TrafficAnswerContainer.h"

#include "shared/vxcc/base/codecs/LzmaBuffer.h"
#include "shared/vxcc/base/streams/MemoryStream.h"
#include "tools/trafficdata/VarintWriter.h"

std::optional<std::vector<uint8_t>> packTrafficAnswer(int32_t headerValue, int32_t timestamp,
                                                      const std::vector<uint8_t>& body) {
  std::vector<uint8_t> payload;
  // The 10 extra bytes are the header: 2 + 4 + 4.
  payload.reserve(body.size() + 10);
  putLittleEndian(payload, 0, 2);
  putLittleEndian(payload, static_cast<uint32_t>(headerValue), 4);
  putLittleEndian(payload, static_cast<uint32_t>(timestamp), 4);
  payload.insert(payload.end(), body.begin(), body.end());
  MemoryStream packed(payload.size() / 2 + 64);
  auto length = static_cast<uint32_t>(payload.size());
  // When compression fails nothing is returned, never the uncompressed payload.
  if (!lzmaCompressBuffer(payload.data(), length, packed)) {
    return std::nullopt;
  }
  return std::vector<uint8_t>(packed.start(), packed.start() + packed.size());
}
