#include "shared/vxcc/traffic/IncidentDelayFactor.h"

namespace {

// Metres per second of the free-flow speed the delay is measured against.
constexpr double kFreeFlowMetresPerSecond = 36.111121141978096;
// Spans this short (in km) say nothing about the delay per metre.
constexpr float kShortestSpanKms = 0.01f;
constexpr uint8_t kNoDataBucket = 255;

}  // namespace

double incidentBaseDelayFactor(float delayMins, float delayKms) {
  if (!(delayKms > kShortestSpanKms)) {
    return 0.0;
  }
  return static_cast<double>(delayMins) * 60.0 * kFreeFlowMetresPerSecond /
         (static_cast<double>(delayKms) * 1000.0);
}

double incidentSegmentDelayFactor(const Incident& incident, const TrafficSegmentRecord& segment) {
  if (incident.closed) {
    return -1.0;
  }
  float start = 0.0f;
  float end = 1.0f;
  if (!segment.splits.empty() && !segment.buckets.empty()) {
    if (segment.buckets.front() == kNoDataBucket) {
      start = segment.splits.front();
    }
    if (segment.buckets.back() == kNoDataBucket) {
      end = segment.splits.back();
    }
  }
  const float covered = end - start;
  return incidentBaseDelayFactor(incident.delayMins, incident.delayKms) * covered;
}
