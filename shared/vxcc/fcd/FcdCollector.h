#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "shared/vxcc/base/threads/PeriodicThread.h"
#include "shared/vxcc/fcd/FcdChunkCut.h"
#include "shared/vxcc/fcd/FcdRecorder.h"
#include "shared/vxcc/fcd/FcdRecords.h"
#include "shared/vxcc/fcd/FcdSeams.h"
#include "shared/vxcc/state/VXInitParameters.h"

// Records anonymised trips for floating-car data: between a trip's start and stop it takes
// positions and barometer samples, withholds both ends of the trip, and every interval cuts
// a chunk that its recorder uploads or caches, all on the collector's own thread.
// Lock order: mutex_ before the recorder's mutex; no FCD mutex is held while uploading.
class FcdCollector {
 public:
  enum FcdState : int32_t { kInit = 0, kIdle = 1, kStartRecording = 2, kRecord = 3, kStopped = 4 };

  static constexpr int32_t kConfiguredInterval = 180;
  // startTrip waits this many polls this far apart for a running trip to end.
  static constexpr int kStartPolls = 50;
  static constexpr std::chrono::milliseconds kStartPollPause{100};

  // Starts the collector's thread, which steps once per wait time.
  FcdCollector(const VXFcdInitParams& parameters, bool privacyEnabled,
               std::chrono::milliseconds waitTime, FcdSeams seams = systemFcdSeams());
  // Shuts down and joins the thread; a running trip's unsent data is dropped.
  ~FcdCollector();
  FcdCollector(const FcdCollector&) = delete;
  FcdCollector& operator=(const FcdCollector&) = delete;

  // Ends a running trip (its final chunk is handed over first) and starts a new one; the
  // new trip's id, or empty when the running trip did not end within the polls.
  std::string startTrip(int32_t navigationMode, int32_t routeMode);
  void stopTrip();
  // Going online asks the next step to send what is cached; going offline cancels that.
  void setOnline(bool online);
  // Samples of a recording trip; `time` is overwritten with the seconds since its start.
  void addPosition(VxFcd::Location location);
  void addBarometerData(VxFcd::BarometerData data);
  // Offline for good; nothing happens any more.
  void shutdown();
  // Stops and joins the thread; the collector itself remains.
  void stopThread();

  // One step of the thread's state machine. The thread runs it once per wait time; checks
  // that drive the collector by hand give a long wait and call it themselves.
  void step();

  void setServerUrl(const std::string& url);
  void setDeviceOrientation(int32_t orientation);

  FcdState state();
  bool online();
  bool forceSend();
  bool privacyEnabled() const { return privacyEnabled_; }
  bool threadRunning() const { return thread_.isRunning(); }
  VXFcdInitParams parameters();
  // Copies under the collector's mutex, for checks.
  FcdTrip trip();
  FcdChunkLists lists();
  const FcdRecorder& recorder() const { return recorder_; }

 private:
  void initRoutine();
  void idleRoutine();
  void startRecordingRoutine();
  void recordRoutine();
  bool forceSendCachedData();
  // The thread's state change, made only when the state is still `from`: a shutdown that
  // came in between stays Stopped.
  void advanceState(FcdState from, FcdState to);
  // Cuts a chunk and hands what it sends to the recorder; a chunk without positions is
  // dropped with one log line. Every chunk, the final one too, keeps its end-zone tail in
  // the recording list, so what stays after the final chunk is never sent.
  void prepareAndSendRecordedData();
  // True when strictly more than the interval has passed since the last interval time;
  // a clock that went back before it expires nothing. Under mutex_.
  bool intervalExpired(int64_t now, int32_t interval) const;
  std::string currentTripId();
  int64_t now() const { return seams_.nowMicros(); }

  FcdSeams seams_;
  std::mutex mutex_;
  // Under mutex_.
  FcdState state_ = kInit;
  FcdTrip trip_;
  int32_t configuredInterval_ = kConfiguredInterval;
  int64_t lastIntervalTime_ = 0;
  bool stopRequested_ = false;
  bool forceSend_ = false;
  FcdChunkLists lists_;
  std::function<void(const VxFcd::Location&)> positionHandler_;
  std::function<void(const VxFcd::BarometerData&)> barometerHandler_;
  // Its own mutex comes after mutex_.
  FcdRecorder recorder_;
  bool privacyEnabled_;
  PeriodicThread thread_;
};
