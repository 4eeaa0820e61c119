/*
 * Decodes the incident list of an incident payload. decodeIncidentList reads a count and checks it
 * against the bytes left. decodeIncident then reads each record's fields in wire order through a
 * TrafficAnswerReader over the same stream, maps the type number to its class bit, derives degrees
 * from the Mercator position and leaves the stream to the segment list decoder. The reader and the
 * segment decoder share the stream's cursor, so the reads must keep exactly this order.
 */
#include "shared/vxcc/traffic/IncidentList.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <utility>

#include "shared/vxcc/traffic/TrafficAnswerReader.h"
#include "shared/vxcc/traffic/TrafficClass.h"
#include "shared/vxcc/traffic/TrafficSegmentList.h"

namespace {

// Fifteen one-byte varints and flags, two more one-byte numbers and a segment count.
constexpr std::size_t kSmallestIncidentBytes = 21;
// x divided by this, times 360, minus 180 gives longitude, so x = 2^24 lands on 0 degrees.
constexpr double kWorldUnits = 33554432.0;      // 2^25
// y divided by this runs from 0 to 2 down the world, so y = 2^24 is the equator.
constexpr double kHalfWorldUnits = 16777216.0;  // 2^24
// Larger type numbers are filed as class 0; for example, 9 becomes trafficClassBit(0).
constexpr uint64_t kLargestTypeNumber = 6;

// Decimals travel as whole millionths.
float fromMillionths(uint64_t value) {
  // Dividing in double first means 2500000 becomes 2.5 before the one rounding to float.
  return static_cast<float>(static_cast<double>(value) / 1000000.0);
}

// Only the low 32 bits of the varint are kept and read as signed, so 4294967295 becomes -1 and any
// higher bits are dropped.
bool readInt32(TrafficAnswerReader& in, int32_t& value) {
  uint64_t wide = 0;
  if (!in.varint(wide)) {
    return false;
  }
  value = static_cast<int32_t>(static_cast<uint32_t>(wide));
  return true;
}

// Any nonzero varint reads as true.
bool readFlag(TrafficAnswerReader& in, bool& value) {
  uint64_t wide = 0;
  if (!in.varint(wide)) {
    return false;
  }
  value = wide != 0;
  return true;
}

bool readDecimal(TrafficAnswerReader& in, float& value) {
  uint64_t wide = 0;
  if (!in.varint(wide)) {
    return false;
  }
  value = fromMillionths(wide);
  return true;
}

// Latitude is the inverse Mercator atan(sinh(pi·(1 − y/2^24))), so y = 0 gives about 85.05 degrees
// north and y = 2^24 gives 0.
void placeFromMercator(Incident& incident) {
  incident.longitude = static_cast<float>(incident.x * 360.0 / kWorldUnits - 180.0);
  incident.latitude = static_cast<float>(
      std::atan(std::sinh((1.0 - incident.y / kHalfWorldUnits) * std::numbers::pi)) * 180.0 /
      std::numbers::pi);
}

// The first failing read stops the chain and leaves the incident partly filled; the caller then
// drops it.
bool decodeIncident(MemoryStream& stream, Incident& incident) {
  TrafficAnswerReader in(stream);
  uint64_t typeNumber = 0;
  uint8_t severity = 0;
  if (!readInt32(in, incident.id) || !readInt32(in, incident.auxNumber1) ||
      !in.varint(typeNumber) || !in.byte(severity) || !readInt32(in, incident.auxNumber2) ||
      !readInt32(in, incident.openCode) || !readInt32(in, incident.x) ||
      !readInt32(in, incident.y) || !readFlag(in, incident.auxFlag1) ||
      !in.text(incident.auxText1) || !in.text(incident.auxText2) ||
      !readDecimal(in, incident.auxValue) || !readDecimal(in, incident.delayMins) ||
      !readDecimal(in, incident.delayKms) || !readFlag(in, incident.auxFlag2) ||
      !in.text(incident.roadName) || !in.text(incident.description)) {
    return false;
  }
  incident.type =
      trafficClassBit(typeNumber <= kLargestTypeNumber ? static_cast<int>(typeNumber) : 0);
  incident.severity = severity;
  placeFromMercator(incident);
  // The segment list is read from the stream itself, right after the description text.
  return decodeTrafficSegmentList(stream, incident.segments);
}

}  // namespace

bool decodeIncidentList(MemoryStream& reader, std::vector<Incident>& incidents) {
  incidents.clear();
  TrafficAnswerReader in(reader);
  uint32_t count = 0;
  // Each record takes at least 21 bytes, so a larger count is refused before decoding; with 100
  // bytes left, at most 4 records pass.
  if (!in.uint32LittleEndian(count) || count > in.remaining() / kSmallestIncidentBytes) {
    return false;
  }
  for (uint32_t index = 0; index < count; ++index) {
    Incident incident;
    if (!decodeIncident(reader, incident)) {
      // A failed record empties the list instead of keeping the records decoded before it.
      incidents.clear();
      return false;
    }
    incidents.push_back(std::move(incident));
  }
  return true;
}
