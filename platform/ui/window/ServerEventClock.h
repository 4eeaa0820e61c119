#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// Puts the display server's stamps of input events on the loop's clock (SDL's ticks, in
// seconds). SDL stamps an event when it reads it, and it reads nothing while the loop is busy
// (a frame can take a second): moves made meanwhile would seem to come all at once, after
// it. The server stamps them as they happen, in milliseconds from its own origin, 32 bits
// wide (they wrap). The smallest gap seen between reading an event and its stamp is the
// offset between the clocks: an event read at once, while the loop waits, gives it within a
// tick.
class ServerEventClock {
 public:
  // The time of an event the server stamped `stamp`, read at `receivedSeconds`.
  double toSeconds(std::uint32_t stamp, double receivedSeconds);

 private:
  std::optional<std::uint32_t> lastStamp_;
  std::int64_t milliseconds_ = 0;
  std::optional<double> offset_;
};

}  // namespace platform
