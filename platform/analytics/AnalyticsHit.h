#pragma once

#include <optional>
#include <string>

namespace platform {

enum class AnalyticsHitKind { Event, ScreenView };

// One record of the analytics tracker. An event has a category and an action, and
// may have a label and a value; a screen view has the screen name set at the time.
struct AnalyticsHit {
  AnalyticsHitKind kind = AnalyticsHitKind::Event;
  std::string trackingId;
  std::string category;
  std::string action;
  std::optional<std::string> label;
  std::optional<double> value;
  std::string screenName;

  bool operator==(const AnalyticsHit&) const = default;
};

}  // namespace platform
