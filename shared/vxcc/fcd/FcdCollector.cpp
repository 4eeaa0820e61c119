#include "shared/vxcc/fcd/FcdCollector.h"

#include <utility>

FcdCollector::FcdCollector(const VXFcdInitParams& parameters, bool privacyEnabled,
                           std::chrono::milliseconds waitTime, FcdSeams seams)
    : seams_(std::move(seams)),
      recorder_(parameters, seams_),
      privacyEnabled_(privacyEnabled),
      thread_("fcd", waitTime, nullptr) {
  thread_.start();
}

FcdCollector::~FcdCollector() {
  stopThread();
}

void FcdCollector::setOnline(bool online) {
  std::lock_guard guard(mutex_);
  recorder_.setOnline(online);
  forceSend_ = online;
}

void FcdCollector::shutdown() {
  recorder_.setOnline(false);
  std::lock_guard guard(mutex_);
  state_ = kStopped;
}

void FcdCollector::stopThread() {
  thread_.stop();
}

void FcdCollector::setServerUrl(const std::string& url) {
  recorder_.setServerUrl(url);
}

void FcdCollector::setDeviceOrientation(int32_t orientation) {
  recorder_.setDeviceOrientation(orientation);
}

FcdCollector::FcdState FcdCollector::state() {
  std::lock_guard guard(mutex_);
  return state_;
}

bool FcdCollector::online() {
  return recorder_.online();
}

bool FcdCollector::forceSend() {
  std::lock_guard guard(mutex_);
  return forceSend_;
}

VXFcdInitParams FcdCollector::parameters() {
  return recorder_.parameters();
}
