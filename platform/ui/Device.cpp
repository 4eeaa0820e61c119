#include "platform/ui/Device.h"

namespace platform {

Device& Device::current() {
  static Device device;
  return device;
}

std::string Device::systemVersion() const {
  std::lock_guard guard(mutex_);
  return systemVersion_;
}

void Device::setSystemVersion(std::string version) {
  std::lock_guard guard(mutex_);
  systemVersion_ = std::move(version);
}

}  // namespace platform
