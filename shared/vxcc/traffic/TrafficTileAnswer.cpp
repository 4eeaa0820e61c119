/*
 * Turns a raw traffic service answer into a status and, for flow tiles, into segment records. A
 * status text at the body's start wins. Otherwise the body is LZMA-decoded into a capped payload
 * stream, whose 10-byte header and segment list are then read. The parse steps write their outputs
 * only on success.
 */
#include "shared/vxcc/traffic/TrafficTileAnswer.h"

#include <cstring>
#include <string_view>

#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/base/codecs/LzmaBuffer.h"
#include "shared/vxcc/base/streams/CappedSink.h"
#include "shared/vxcc/traffic/TrafficAnswerReader.h"
#include "shared/vxcc/traffic/TrafficSegmentList.h"
#include "shared/vxcc/traffic/TrafficTileStatus.h"

namespace {

struct StatusText {
  std::string_view text;
  int32_t status;
};

// Tested in this order at the body's start; a shorter body matches none of them.
constexpr StatusText kStatusTexts[] = {
    {"NO_UPDATE", kTrafficTileUnchanged},
    {"INVALID_TILE", kTrafficTileInvalidTile},
    {"UNDEFINED_ERROR", kTrafficTileFailed},
    {"INVALID_VERSION", kTrafficTileInvalidVersion},
};

}  // namespace

int32_t decodeTrafficTileAnswer(std::span<const uint8_t> body, MemoryStream& payload) {
  // Cleared first, so every early return leaves no bytes from an earlier answer.
  payload.clear();
  if (body.empty()) {
    return kTrafficTileFailed;
  }
  // This is a prefix test: "NO_UPDATE" followed by any further bytes still reads as unchanged.
  for (const StatusText& status : kStatusTexts) {
    if (body.size() >= status.text.size() &&
        std::memcmp(body.data(), status.text.data(), status.text.size()) == 0) {
      return status.status;
    }
  }
  // The decoder reads through a wrapping stream and never writes to it.
  const MemoryStream source(const_cast<uint8_t*>(body.data()), body.size());
  // The sink bounds the decoded size at DecodeLimits::kTrafficAnswerBytes, and going past it ends
  // in the failure branch below.
  CappedSink capped(payload, DecodeLimits::kTrafficAnswerBytes);
  if (!lzmaDecompressStream(source, capped)) {
    payload.clear();
    return kTrafficTileFailed;
  }
  // Rewound so the parsers start at the first decoded byte.
  payload.setPosition(0);
  return kTrafficTileDone;
}

// The start position is kept so that any short read puts the cursor back. The unsigned values are
// cast to int32_t, so 0x80000000 and above come out negative.
bool readTrafficPayloadHeader(MemoryStream& payload, int32_t& header, int32_t& timestamp) {
  const std::size_t start = payload.position();
  TrafficAnswerReader in(payload);
  uint8_t unread[2];
  uint32_t headerValue = 0;
  uint32_t stamp = 0;
  if (!payload.read(unread, sizeof unread) || !in.uint32LittleEndian(headerValue) ||
      !in.uint32LittleEndian(stamp)) {
    payload.setPosition(start);
    return false;
  }
  header = static_cast<int32_t>(headerValue);
  timestamp = static_cast<int32_t>(stamp);
  return true;
}

// Decodes into a local vector first. When the header reads but the list fails, the cursor stays
// just past the header, because the list restores only its own start.
bool parseFlowTilePayload(MemoryStream& payload, std::vector<TrafficSegmentRecord>& records,
                          int32_t& timestamp, int32_t& header) {
  int32_t headerValue = 0;
  int32_t stamp = 0;
  std::vector<TrafficSegmentRecord> decoded;
  if (!readTrafficPayloadHeader(payload, headerValue, stamp) ||
      !decodeTrafficSegmentList(payload, decoded)) {
    return false;
  }
  records = std::move(decoded);
  timestamp = stamp;
  header = headerValue;
  return true;
}

int32_t parseFlowTileResponse(std::span<const uint8_t> body,
                              std::vector<TrafficSegmentRecord>& records, int32_t& timestamp,
                              int32_t& header) {
  MemoryStream payload(kTrafficPayloadInitialBytes);
  const int32_t status = decodeTrafficTileAnswer(body, payload);
  if (status != kTrafficTileDone) {
    return status;
  }
  return parseFlowTilePayload(payload, records, timestamp, header) ? kTrafficTileDone
                                                                   : kTrafficTileFailed;
}
