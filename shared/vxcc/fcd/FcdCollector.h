#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

#include "shared/vxcc/base/threads/PeriodicThread.h"
#include "shared/vxcc/state/VXInitParameters.h"

// Records anonymised trips for floating-car data and uploads them from its own thread.
class FcdCollector {
 public:
  enum FcdState : int32_t { kInit = 0, kIdle = 1, kStartRecording = 2, kRecord = 3, kStopped = 4 };

  // Starts the collector's thread, which steps once per wait time.
  FcdCollector(const VXFcdInitParams& parameters, bool privacyEnabled,
               std::chrono::milliseconds waitTime);
  ~FcdCollector();
  FcdCollector(const FcdCollector&) = delete;
  FcdCollector& operator=(const FcdCollector&) = delete;

  // Going online asks the next step to send what is cached.
  void setOnline(bool online);
  // Offline for good; nothing happens any more.
  void shutdown();
  // Stops and joins the thread; the collector itself remains.
  void stopThread();

  void setServerUrl(const std::string& url);
  void setDeviceOrientation(int32_t orientation);

  FcdState state();
  bool online();
  bool forceSend();
  bool privacyEnabled() const { return privacyEnabled_; }
  bool threadRunning() const { return thread_.isRunning(); }
  VXFcdInitParams parameters();

 private:
  std::mutex mutex_;
  // Under mutex_.
  FcdState state_ = kInit;
  bool forceSend_ = false;
  // The recorder's fields, under recorderMutex_, which comes after mutex_.
  std::mutex recorderMutex_;
  VXFcdInitParams parameters_;
  bool online_ = false;
  bool privacyEnabled_;
  PeriodicThread thread_;
};
