/*
 * Serializes incidents into the body of an incident tile answer and hands it to packTrafficAnswer.
 * The body is a 4-byte count. Each incident then follows in a fixed field order: varints, one raw
 * severity byte, length-prefixed texts, decimals scaled to millionths, and finally its own segment
 * list.
 */
#include "tools/trafficdata/IncidentAnswerWriter.h"

#include <cmath>
#include <string>

#include "shared/vxcc/traffic/TrafficClass.h"
#include "tools/trafficdata/TrafficAnswerContainer.h"
#include "tools/trafficdata/TrafficSegmentListWriter.h"
#include "tools/trafficdata/VarintWriter.h"

namespace {

void putNumber(std::vector<uint8_t>& out, int32_t value) {
  // Going through uint32_t makes -1 the five-byte varint of 0xFFFFFFFF instead of a ten-byte
  // 64-bit value.
  putVarint(out, static_cast<uint32_t>(value));
}

void putText(std::vector<uint8_t>& out, const std::string& text) {
  // The prefix is the byte count of the string.
  putVarint(out, text.size());
  out.insert(out.end(), text.begin(), text.end());
}

void putMillionths(std::vector<uint8_t>& out, float value) {
  // Example: 1.5 becomes 1500000 after rounding to nearest; anything below zero goes out as 0.
  const long long scaled = std::llround(static_cast<double>(value) * 1000000.0);
  putVarint(out, scaled > 0 ? static_cast<uint64_t>(scaled) : 0);
}

}  // namespace

std::optional<std::vector<uint8_t>> encodeIncidentAnswer(int32_t timestamp,
                                                         const std::vector<Incident>& incidents,
                                                         int32_t headerValue) {
  std::vector<uint8_t> body;
  putLittleEndian(body, incidents.size(), 4);
  for (const Incident& incident : incidents) {
    putNumber(body, incident.id);
    putNumber(body, incident.auxNumber1);
    putNumber(body, trafficClassIndex(incident.type));
    // Only the low byte of the severity is sent.
    body.push_back(static_cast<uint8_t>(incident.severity));
    putNumber(body, incident.auxNumber2);
    putNumber(body, incident.openCode);
    putNumber(body, incident.x);
    putNumber(body, incident.y);
    putVarint(body, incident.auxFlag1 ? 1 : 0);
    putText(body, incident.auxText1);
    putText(body, incident.auxText2);
    putMillionths(body, incident.auxValue);
    putMillionths(body, incident.delayMins);
    putMillionths(body, incident.delayKms);
    putVarint(body, incident.auxFlag2 ? 1 : 0);
    putText(body, incident.roadName);
    putText(body, incident.description);
    const auto segments = encodeTrafficSegmentList(incident.segments);
    if (!segments) {
      // A single incident with a rejected segment list drops the whole answer.
      return std::nullopt;
    }
    // Each incident's list carries its own count and restarts its tile and key deltas from zero.
    body.insert(body.end(), segments->begin(), segments->end());
  }
  return packTrafficAnswer(headerValue, timestamp, body);
}
