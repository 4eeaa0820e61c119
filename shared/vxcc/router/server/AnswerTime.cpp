#include "shared/vxcc/router/server/AnswerTime.h"

#include <ctime>

void formatAnswerTime(int64_t offsetSeconds, std::string& text) {
  const std::time_t when = std::time(nullptr) + static_cast<std::time_t>(offsetSeconds);
  std::tm calendar{};
  char buffer[32] = {};
  // The trailing Z promises UTC, so the device's own zone must not enter.
  if (gmtime_r(&when, &calendar) == nullptr ||
      std::strftime(buffer, sizeof(buffer), "%Y/%m/%dT%H:%M:%SZ", &calendar) == 0) {
    text.clear();
    return;
  }
  text = buffer;
}
