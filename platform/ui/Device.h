#pragma once

#include <mutex>
#include <string>

namespace platform {

// The device the application runs on. The host sets the system version; "8.0"
// until it does.
class Device {
 public:
  static Device& current();

  std::string systemVersion() const;
  void setSystemVersion(std::string version);

 private:
  mutable std::mutex mutex_;
  std::string systemVersion_ = "8.0";
};

}  // namespace platform
