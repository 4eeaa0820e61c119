/*
 * Builds a flow tile answer by packing the records' segment list into the answer container. A
 * rejected record or a failed compression gives nothing.
 */
#include "tools/trafficdata/FlowAnswerWriter.h"

#include "tools/trafficdata/TrafficAnswerContainer.h"
#include "tools/trafficdata/TrafficSegmentListWriter.h"

std::optional<std::vector<uint8_t>> encodeFlowAnswer(
    int32_t timestamp, const std::vector<TrafficSegmentRecord>& records, int32_t headerValue) {
  const auto list = encodeTrafficSegmentList(records);
  if (!list) {
    return std::nullopt;
  }
  return packTrafficAnswer(headerValue, timestamp, *list);
}
