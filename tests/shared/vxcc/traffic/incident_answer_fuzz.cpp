// Feeds arbitrary bytes to the incident answer twice: as the service's whole answer (status
// text or LZMA container) and as an already decoded payload. Either the incidents come out
// whole, with segment lists whose pieces agree and no more records than the bytes can
// hold, or nothing is given out at all.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/traffic/IncidentList.h"
#include "shared/vxcc/traffic/IncidentTileAnswer.h"
#include "shared/vxcc/traffic/IncidentTileContent.h"
#include "shared/vxcc/traffic/TrafficTileStatus.h"

namespace {

void fail(const char* why) {
  std::fprintf(stderr, "%s\n", why);
  std::abort();
}

void checkIncidents(const std::vector<Incident>& incidents, std::size_t bytes) {
  std::size_t segments = 0;
  for (const Incident& incident : incidents) {
    for (const TrafficSegmentRecord& segment : incident.segments) {
      if (segment.buckets.size() != segment.splits.size() + 1) {
        fail("bucket and split lists disagree");
      }
    }
    segments += incident.segments.size();
  }
  if (incidents.size() * 21 + segments * 4 > bytes) {
    fail("more records than the bytes can hold");
  }
  const IncidentTileContent tile = buildIncidentTile(1, incidents);
  std::size_t entries = 0;
  for (const auto& [affected, made] : tile.routing) {
    entries += made.size();
  }
  if (entries + static_cast<std::size_t>(tile.unroutableSegments) != segments) {
    fail("a segment made no routing entry and was not counted out");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<Incident> incidents(1);
  int32_t timestamp = -7;
  int32_t header = -7;
  const int32_t status =
      parseIncidentTileResponse(std::span<const uint8_t>(data, size), incidents, timestamp, header);
  if (status == kTrafficTileDone) {
    checkIncidents(incidents, DecodeLimits::kTrafficAnswerBytes);
  } else if (incidents.size() != 1 || timestamp != -7 || header != -7) {
    fail("a refused answer changed the outputs");
  }

  std::vector<uint8_t> bytes(data, data + size);
  MemoryStream payload(bytes.data(), bytes.size());
  std::vector<Incident> decoded;
  if (decodeIncidentList(payload, decoded)) {
    checkIncidents(decoded, size);
  } else if (!decoded.empty()) {
    fail("a failed decode left incidents");
  }
  return 0;
}
