#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/plist/PlistValue.h"
#include "platform/ui/Color.h"

namespace platform {

// The answers the sharing framework asks the application for. The application
// specialises it; every answer not overridden is absent (the framework's default).
class SharingConfiguration {
 public:
  virtual ~SharingConfiguration() = default;

  virtual std::string applicationName() const { return {}; }
  // The social network's identifier of the application; its URL scheme is "fb"
  // followed by it.
  virtual std::string socialNetworkApplicationId() const { return {}; }
  // A setting by name ("favoriteSharersForLinks", "maxFavCount", ...): a typed value, or
  // nothing for the framework's default.
  virtual std::optional<PlistValue> value(std::string_view /*setting*/) const { return std::nullopt; }
  // A colour setting ("barTintForView"); nothing for the framework's default.
  virtual std::optional<Color> colorValue(std::string_view /*setting*/) const { return std::nullopt; }
};

}  // namespace platform
