#include "shared/vxcc/fcd/FcdCollector.h"

FcdCollector::FcdCollector(const VXFcdInitParams& parameters, bool privacyEnabled,
                           std::chrono::milliseconds waitTime)
    : parameters_(parameters), privacyEnabled_(privacyEnabled), thread_("fcd", waitTime, nullptr) {
  thread_.start();
}

FcdCollector::~FcdCollector() {
  stopThread();
}

void FcdCollector::setOnline(bool online) {
  std::lock_guard guard(mutex_);
  {
    std::lock_guard recorderGuard(recorderMutex_);
    online_ = online;
  }
  if (online) {
    forceSend_ = true;
  }
}

void FcdCollector::shutdown() {
  std::lock_guard guard(mutex_);
  {
    std::lock_guard recorderGuard(recorderMutex_);
    online_ = false;
  }
  state_ = kStopped;
}

void FcdCollector::stopThread() {
  thread_.stop();
}

void FcdCollector::setServerUrl(const std::string& url) {
  std::lock_guard recorderGuard(recorderMutex_);
  parameters_.serverUrl = url;
}

void FcdCollector::setDeviceOrientation(int32_t orientation) {
  std::lock_guard recorderGuard(recorderMutex_);
  parameters_.device.orientation = orientation;
}

FcdCollector::FcdState FcdCollector::state() {
  std::lock_guard guard(mutex_);
  return state_;
}

bool FcdCollector::online() {
  std::lock_guard recorderGuard(recorderMutex_);
  return online_;
}

bool FcdCollector::forceSend() {
  std::lock_guard guard(mutex_);
  return forceSend_;
}

VXFcdInitParams FcdCollector::parameters() {
  std::lock_guard recorderGuard(recorderMutex_);
  return parameters_;
}
