#include "shared/vxcc/router/route/RouteUniqueId.h"

#include <mutex>

namespace {

constexpr uint32_t kSecondMask = 0xFFFFF;
constexpr unsigned kCounterShift = 20;

}  // namespace

int32_t generateRouteUniqueId() {
  return generateRouteUniqueId(std::time(nullptr));
}

int32_t generateRouteUniqueId(std::time_t now) {
  static std::mutex mutex;
  static std::time_t lastSecond = 0;
  static uint32_t counter = 0;
  std::lock_guard guard(mutex);
  if (now == lastSecond) {
    ++counter;
  } else {
    lastSecond = now;
    counter = 0;
  }
  // Past 4095 ids in one second the counter runs out of bits and the ids repeat.
  return static_cast<int32_t>((static_cast<uint32_t>(now) & kSecondMask) |
                              (counter << kCounterShift));
}
