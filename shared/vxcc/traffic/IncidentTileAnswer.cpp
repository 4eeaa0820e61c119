/*
 * Turns an incident tile's raw answer into incidents. decodeTrafficTileAnswer fills a payload
 * stream and gives the status, which passes through unchanged unless it is done. The header and
 * incident list are then read from that stream in order, into locals that are moved out together
 * at the end.
 */
#include "shared/vxcc/traffic/IncidentTileAnswer.h"

#include <utility>

#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/traffic/IncidentList.h"
#include "shared/vxcc/traffic/TrafficTileAnswer.h"
#include "shared/vxcc/traffic/TrafficTileStatus.h"

int32_t parseIncidentTileResponse(std::span<const uint8_t> body, std::vector<Incident>& incidents,
                                  int32_t& timestamp, int32_t& header) {
  MemoryStream payload(kTrafficPayloadInitialBytes);
  const int32_t status = decodeTrafficTileAnswer(body, payload);
  if (status != kTrafficTileDone) {
    return status;
  }
  int32_t readHeader = 0;
  int32_t readTimestamp = 0;
  std::vector<Incident> decoded;
  if (!readTrafficPayloadHeader(payload, readHeader, readTimestamp) ||
      !decodeIncidentList(payload, decoded)) {
    return kTrafficTileFailed;
  }
  incidents = std::move(decoded);
  timestamp = readTimestamp;
  header = readHeader;
  return kTrafficTileDone;
}
