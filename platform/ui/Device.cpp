/*
 * Holds the process-wide Device, built on first use, whose three strings are read and written
 * under one mutex; getters return copies, so a caller never holds a reference a concurrent setter
 * could change.
 */
#include "platform/ui/Device.h"

namespace platform {

Device& Device::current() {
  static Device device;
  return device;
}

std::string Device::systemName() const {
  std::lock_guard guard(mutex_);
  return systemName_;
}

void Device::setSystemName(std::string name) {
  std::lock_guard guard(mutex_);
  systemName_ = std::move(name);
}

std::string Device::systemVersion() const {
  std::lock_guard guard(mutex_);
  return systemVersion_;
}

void Device::setSystemVersion(std::string version) {
  std::lock_guard guard(mutex_);
  systemVersion_ = std::move(version);
}

std::string Device::model() const {
  std::lock_guard guard(mutex_);
  return model_;
}

void Device::setModel(std::string model) {
  std::lock_guard guard(mutex_);
  model_ = std::move(model);
}

}  // namespace platform
