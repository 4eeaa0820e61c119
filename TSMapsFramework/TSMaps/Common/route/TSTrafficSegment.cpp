/*
 * Builds a log line of one traffic segment, with its sub-segments listed through
 * tsArrayDescription.
 */
#include "TSMapsFramework/TSMaps/Common/route/TSTrafficSegment.h"

#include "TSMapsFramework/TSMaps/Common/log/TSArrayDescription.h"
#include "TSMapsFramework/TSMaps/Common/log/TSFormat.h"

std::string TSTrafficSegment::description() const {
  // A missing list and an empty list both print as "-", so the log shows the two cases the same
  // way.
  const std::string subSegments =
      subSegments_ && !subSegments_->empty() ? tsArrayDescription(*subSegments_) : std::string("-");
  return tsFormat(
      "TSTrafficSegment code:%d, isClosed:%d, speed:%d, referenceSpeed:%d, speedBucket:%d, "
      "subsegments:%s",
      code_, closed_, speed_, referenceSpeed_, speedBucket_, subSegments.c_str());
}
