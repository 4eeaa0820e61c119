#pragma once

#include <mutex>
#include <string>

namespace platform {

// The device the application runs on: the system's name and version and the device's
// model name. The host (or a test) sets them; "iOS", "8.0" and "iPhone" until it does.
class Device {
 public:
  static Device& current();

  std::string systemName() const;
  void setSystemName(std::string name);
  std::string systemVersion() const;
  void setSystemVersion(std::string version);
  std::string model() const;
  void setModel(std::string model);

 private:
  mutable std::mutex mutex_;
  std::string systemName_ = "iOS";
  std::string systemVersion_ = "8.0";
  std::string model_ = "iPhone";
};

}  // namespace platform
