#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/traffic/TrafficSegmentRecord.h"

// What a payload stream starts with; it grows as the answer decodes.
inline constexpr std::size_t kTrafficPayloadInitialBytes = 64u * 1024u;

// Sorts an answer of the traffic service: a status text at its start gives that text's
// status ("NO_UPDATE" unchanged, "INVALID_TILE", "UNDEFINED_ERROR", "INVALID_VERSION"), an
// empty body fails, and anything else is an LZMA container that is decoded into `payload`
// (cursor at its start) for status done. A container that does not decode, or decodes to
// more than the traffic answer bound, fails; `payload` then holds nothing to read.
int32_t decodeTrafficTileAnswer(std::span<const uint8_t> body, MemoryStream& payload);

// Reads the 10-byte header at the payload's cursor: two unread bytes, the header value and
// the data's time stamp (little-endian). False, cursor unmoved, when the payload is shorter.
bool readTrafficPayloadHeader(MemoryStream& payload, int32_t& header, int32_t& timestamp);

// A decoded flow payload from its cursor: the header, then the segment list. False when
// either is cut or breaks its rule; the outputs are written only on success.
bool parseFlowTilePayload(MemoryStream& payload, std::vector<TrafficSegmentRecord>& records,
                          int32_t& timestamp, int32_t& header);

// A whole flow tile answer: status as decodeTrafficTileAnswer, and a payload cut inside its
// header or segment list fails. The outputs are written only when it is done.
int32_t parseFlowTileResponse(std::span<const uint8_t> body,
                              std::vector<TrafficSegmentRecord>& records, int32_t& timestamp,
                              int32_t& header);
