/*
 * Runs the FCD trip state machine. A periodic thread calls step, which dispatches on state_ to one
 * routine per state, while public calls from other threads only set state_, flags and the trip
 * under mutex_. Init sets up the cache and goes idle, and idle uploads cached data each interval.
 * startTrip moves the collector to StartRecording, whose step sends the cache and goes to Record;
 * Record cuts a chunk each interval and one final chunk on stop, then returns to Idle. Every
 * upload runs with mutex_ released.
 */
#include "shared/vxcc/fcd/FcdCollector.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/log/EngineLog.h"

namespace {

// Microseconds from `since` to `now`: 0 when the clock went back before `since`, and
// saturated instead of overflowing for clocks at the ends of the range.
int64_t microsSince(int64_t since, int64_t now) {
  // Example: since 5 and now 3 gives 0. Since -1 and now INT64_MAX overflows, and because now is
  // later the result saturates to the maximum.
  int64_t elapsed = 0;
  if (__builtin_sub_overflow(now, since, &elapsed)) {
    return now > since ? std::numeric_limits<int64_t>::max() : 0;
  }
  return elapsed > 0 ? elapsed : 0;
}

// The whole second of a sample, the unit by which android fixes and readings repeat.
int64_t wholeSecond(float time) {
  // Truncates toward zero: 12.7 gives 12, and any time below 1 gives 0.
  return static_cast<int64_t>(std::trunc(time));
}

// The last whole second the android handlers kept, shared by every collector of the
// process and carried over from trip to trip.
std::atomic<int64_t> lastAndroidPositionSecond{0};
std::atomic<int64_t> lastAndroidBarometerSecond{0};

// True when `time` falls in the second last kept, which is otherwise replaced by it.
bool repeatsKeptSecond(std::atomic<int64_t>& lastKept, float time) {
  // Example with second 12 kept: fixes at 12.1 and 12.9 are dropped, and 13.0 is kept and makes 13
  // the kept second. Because the value starts at 0 and outlives trips, a sample in the same whole
  // second as the last kept one is dropped, even when that one came from the previous trip.
  const int64_t second = wholeSecond(time);
  if (second == lastKept.load(std::memory_order_relaxed)) {
    return true;
  }
  lastKept.store(second, std::memory_order_relaxed);
  return false;
}

bool isAndroid(const std::string& osName) {
  return osName.size() >= 7 && osName.compare(0, 7, "android") == 0;
}

}  // namespace

// seams_ is declared before recorder_, so it is built before the recorder receives it in the
// initializer list.
FcdCollector::FcdCollector(const VXFcdInitParams& parameters, bool privacyEnabled,
                           std::chrono::milliseconds waitTime, FcdSeams seams)
    : seams_(std::move(seams)),
      recorder_(parameters, seams_),
      privacyEnabled_(privacyEnabled),
      thread_("fcd", waitTime, [this] { step(); }) {
  trip_.startTime = now();
  trip_.privacyFilter = TripPrivacyFilter(false, seams_);
  lastIntervalTime_ = now();
  // The handlers run inside addPosition and addBarometerData with mutex_ held, so they append to
  // lists_ without locking.
  if (isAndroid(parameters.device.osName)) {
    positionHandler_ = [this](const VxFcd::Location& location) {
      if (!repeatsKeptSecond(lastAndroidPositionSecond, location.time)) {
        lists_.positions.push_back(location);
      }
    };
    barometerHandler_ = [this](const VxFcd::BarometerData& data) {
      if (!repeatsKeptSecond(lastAndroidBarometerSecond, data.time)) {
        lists_.barometer.push_back(data);
      }
    };
  } else {
    positionHandler_ = [this](const VxFcd::Location& location) {
      lists_.positions.push_back(location);
    };
    barometerHandler_ = [this](const VxFcd::BarometerData& data) {
      lists_.barometer.push_back(data);
    };
  }
  // Last: the thread's step uses every member above.
  thread_.start();
}

FcdCollector::~FcdCollector() {
  // shutdown first sets the state to Stopped so any remaining steps do nothing; then the thread is
  // joined.
  shutdown();
  stopThread();
}

void FcdCollector::step() {
  engineLog(EngineLogModule::Fcd, "FCD Thread Working");
  switch (state()) {
    case kInit:
      initRoutine();
      break;
    case kIdle:
      idleRoutine();
      break;
    case kStartRecording:
      startRecordingRoutine();
      break;
    case kRecord:
      recordRoutine();
      break;
    case kStopped:
      break;
  }
}

void FcdCollector::initRoutine() {
  engineLog(EngineLogModule::Fcd, "initRoutine()");
  recorder_.initCache();
  recorder_.sendCachedData(currentTripId());
  advanceState(kInit, kIdle);
}

void FcdCollector::idleRoutine() {
  engineLog(EngineLogModule::Fcd, "idleRoutine()");
  // A forced send replaces the interval upload in that step and leaves lastIntervalTime_
  // unchanged.
  if (forceSendCachedData()) {
    return;
  }
  std::string tripId;
  {
    std::lock_guard guard(mutex_);
    if (!intervalExpired(now(), trip_.interval)) {
      return;
    }
    tripId = trip_.tripId;
  }
  recorder_.sendCachedData(tripId);
  {
    std::lock_guard guard(mutex_);
    // Taken after the upload, so the next interval counts from the upload's end, not its start.
    lastIntervalTime_ = now();
  }
  engineLog(EngineLogModule::Fcd, "IDLE interval expired");
}

void FcdCollector::startRecordingRoutine() {
  engineLog(EngineLogModule::Fcd, "startRecordingRoutine()");
  recorder_.sendCachedData(currentTripId());
  advanceState(kStartRecording, kRecord);
}

void FcdCollector::recordRoutine() {
  engineLog(EngineLogModule::Fcd, "recordRoutine()");
  // The forced send comes first; when it uploads the cache, the second upload below is skipped in
  // the same step.
  const bool cachedDataSent = forceSendCachedData();
  bool stopping = false;
  bool expired = false;
  std::string tripId;
  {
    std::lock_guard guard(mutex_);
    stopping = stopRequested_;
    // A stop request wins over an expired interval: the final chunk is cut and the trip ends in
    // the same step.
    expired = !stopping && intervalExpired(now(), trip_.interval);
    tripId = trip_.tripId;
  }
  if (!stopping && !expired) {
    return;
  }
  if (!cachedDataSent) {
    recorder_.sendCachedData(tripId);
  }
  prepareAndSendRecordedData();
  std::lock_guard guard(mutex_);
  if (stopping) {
    stopRequested_ = false;
    // If a shutdown during the final upload left the state Stopped, Stopped is kept.
    if (state_ == kRecord) {
      state_ = kIdle;
    }
    engineLog(EngineLogModule::Fcd, "TRIP STOPPED");
  } else {
    lastIntervalTime_ = now();
    engineLog(EngineLogModule::Fcd, "RECORD interval expired");
  }
}

bool FcdCollector::forceSendCachedData() {
  engineLog(EngineLogModule::Fcd, "forceSendCachedData()");
  std::string tripId;
  {
    std::lock_guard guard(mutex_);
    if (!forceSend_) {
      return false;
    }
    tripId = trip_.tripId;
  }
  recorder_.sendCachedData(tripId);
  std::lock_guard guard(mutex_);
  forceSend_ = false;
  return true;
}

void FcdCollector::advanceState(FcdState from, FcdState to) {
  std::lock_guard guard(mutex_);
  if (state_ == from) {
    state_ = to;
  }
}

bool FcdCollector::intervalExpired(int64_t now, int32_t interval) const {
  // Example with interval 180: 180.5 s since the last interval time expires it, and exactly 180 s
  // does not.
  const double seconds = static_cast<double>(microsSince(lastIntervalTime_, now)) / 1000000.0;
  return static_cast<float>(seconds) > static_cast<float>(interval);
}

void FcdCollector::prepareAndSendRecordedData() {
  engineLog(EngineLogModule::Fcd, "prepareAndSendRecordedData()");
  FcdTrip trip;
  std::vector<VxFcd::Location> positions;
  std::vector<VxFcd::Acceleration> accelerations;
  std::vector<VxFcd::BarometerData> barometer;
  {
    std::lock_guard guard(mutex_);
    cutChunk(lists_, trip_.privacyFilter);
    // The send lists are only the cut's hand-over: taking them empties them for the next.
    positions = std::move(lists_.positionsToSend);
    accelerations = std::move(lists_.accelerationsToSend);
    barometer = std::move(lists_.barometerToSend);
    lists_.positionsToSend.clear();
    lists_.accelerationsToSend.clear();
    lists_.barometerToSend.clear();
    if (!positions.empty()) {
      // The trip is copied only for a chunk that will be sent, and under the same lock as the cut,
      // so the chunk and the trip data match.
      trip = trip_;
    }
  }
  if (positions.empty()) {
    // A packet without positions is refused by the service and would block the cache.
    if (!accelerations.empty() || !barometer.empty()) {
      engineLog(EngineLogModule::Fcd,
                "No positions in chunk: dropping %zu barometer and %zu acceleration samples",
                barometer.size(), accelerations.size());
    }
    return;
  }
  recorder_.sendCollectedData(trip, FcdCollectedData{&positions, &accelerations, &barometer});
}

std::string FcdCollector::startTrip(int32_t navigationMode, int32_t routeMode) {
  recorder_.setRoadSignActive(false);
  std::unique_lock guard(mutex_);
  // A running trip is asked to stop; the thread then sends its final chunk and goes idle, which
  // the loop below waits for.
  if (state_ == kStartRecording || state_ == kRecord) {
    stopRequested_ = true;
  }
  // With 50 polls the loop sleeps at most 49 times, about 4.9 s, and releases mutex_ during each
  // pause so the thread can finish the stop. The loop also waits for Init to end.
  for (int poll = 1; state_ != kIdle; ++poll) {
    // A stopped collector never becomes idle again.
    if (poll >= kStartPolls || state_ == kStopped) {
      return {};
    }
    guard.unlock();
    std::this_thread::sleep_for(kStartPollPause);
    guard.lock();
  }
  lists_.clear();
  const int64_t startTime = now();
  trip_.startTime = startTime;
  recorder_.makeTripId(trip_.timestamp, trip_.hash);
  trip_.tripId = trip_.timestamp + "#" + trip_.hash;
  trip_.privacyFilter = TripPrivacyFilter(!privacyEnabled_, seams_);
  trip_.hasRoute = routeMode != -1;
  trip_.navigationMode = navigationMode;
  trip_.interval = configuredInterval_;
  trip_.routeMode = routeMode;
  // Reset together with the trip start, so the first chunk comes one interval after the start.
  lastIntervalTime_ = startTime;
  state_ = kStartRecording;
  std::string tripId = trip_.tripId;
  guard.unlock();
  // Invoked after unlocking, so a callback may call back into the collector without deadlocking on
  // the non-recursive mutex_.
  VXCallbackRegistry::instance().invoke<VXFcdTripStartedCallback>(kFcdTripStartedSlot, tripId);
  return tripId;
}

void FcdCollector::stopTrip() {
  recorder_.setRoadSignActive(false);
  std::lock_guard guard(mutex_);
  // Only sets a flag; the thread cuts the final chunk on its next step. In Init or Idle nothing
  // happens.
  if (state_ == kStartRecording || state_ == kRecord) {
    stopRequested_ = true;
  }
}

void FcdCollector::setOnline(bool online) {
  engineLog(EngineLogModule::Fcd, "Setting online mode to %s", online ? "ON" : "OFF");
  std::lock_guard guard(mutex_);
  recorder_.setOnline(online);
  forceSend_ = online;
}

void FcdCollector::addPosition(VxFcd::Location location) {
  std::lock_guard guard(mutex_);
  if (state_ != kRecord) {
    engineLog(EngineLogModule::Fcd, "Attempt to register position while not in recording state");
    return;
  }
  // Until the filter reports start privacy, positions only feed the filter and are never recorded.
  if (!trip_.privacyFilter.isStartPrivacyAchieved()) {
    trip_.privacyFilter.acknowledgePosition(location);
    engineLog(EngineLogModule::Fcd, "Ignoring position %f, %f (privacy not achieved yet)",
              location.latitude, location.longitude);
    return;
  }
  engineLog(EngineLogModule::Fcd, "Adding position %f, %f, %f", location.latitude,
            location.longitude, location.time);
  // The time the caller gave is logged above and then replaced by the seconds since the trip
  // start.
  location.time = static_cast<float>(microsSince(trip_.startTime, now())) / 1000000.0f;
  positionHandler_(location);
}

void FcdCollector::addBarometerData(VxFcd::BarometerData data) {
  std::lock_guard guard(mutex_);
  if (state_ != kRecord) {
    engineLog(EngineLogModule::Fcd,
              "Attempt to register barometer altitude while not in recording state");
    return;
  }
  // Barometer samples are not given to the privacy filter; they are simply dropped while start
  // privacy is not achieved.
  if (!trip_.privacyFilter.isStartPrivacyAchieved()) {
    engineLog(EngineLogModule::Fcd, "Ignoring barometer altitude (privacy not achieved yet)");
    return;
  }
  engineLog(EngineLogModule::Fcd, "Adding barometer altitude %f", data.altitude);
  // Whole hundredths of a second, so the truncation is exact.
  const int64_t hundredths = microsSince(trip_.startTime, now()) / 10000;
  // Example: 1234567 microseconds since the start gives 123 hundredths, so the time is 1.23 s.
  data.time = static_cast<float>(static_cast<double>(hundredths) / 100.0);
  barometerHandler_(data);
}

void FcdCollector::shutdown() {
  // Stopped is final: advanceState never leaves it, and startTrip returns an empty id once it sees
  // it.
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

std::string FcdCollector::currentTripId() {
  std::lock_guard guard(mutex_);
  return trip_.tripId;
}

FcdTrip FcdCollector::trip() {
  std::lock_guard guard(mutex_);
  return trip_;
}

FcdChunkLists FcdCollector::lists() {
  std::lock_guard guard(mutex_);
  return lists_;
}
