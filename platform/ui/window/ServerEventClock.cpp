#include "platform/ui/window/ServerEventClock.h"

namespace platform {

double ServerEventClock::toSeconds(std::uint32_t stamp, double receivedSeconds) {
  // Stamps wrap: the step from the last one, taken as signed, is what passed.
  milliseconds_ = lastStamp_ ? milliseconds_ + static_cast<std::int32_t>(stamp - *lastStamp_)
                             : static_cast<std::int64_t>(stamp);
  lastStamp_ = stamp;
  const double server = static_cast<double>(milliseconds_) / 1000.0;
  const double gap = receivedSeconds - server;
  if (!offset_ || gap < *offset_) {
    offset_ = gap;
  }
  return server + *offset_;
}

}  // namespace platform
