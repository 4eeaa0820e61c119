#pragma once

#include <string>

namespace platform {

// The answers the sharing framework asks the application for. The application
// specialises it; every answer not overridden is empty.
class SharingConfiguration {
 public:
  virtual ~SharingConfiguration() = default;

  virtual std::string applicationName() const { return {}; }
  // The social network's identifier of the application; its URL scheme is "fb"
  // followed by it.
  virtual std::string socialNetworkApplicationId() const { return {}; }
};

}  // namespace platform
