/*
 * Creates and publishes one traffic manager, keeps its settings, turns display and routing modes
 * into a service state, and owns the process-wide stop signal that traffic threads poll and pause
 * on. Settings fields live under settingsMutex_, and updateServiceState runs with it held; it
 * calls startDownloadThreads when the state leaves 0 and sets the per-manager stop flags when it
 * returns to 0. stop sets the shared flag and wakes pauses plus the published manager's consumer
 * and dictionary waiters; the constructor clears the flag again. The destructor stops, wakes and
 * joins the threads.
 */
#include "shared/vxcc/traffic/TrafficManager.h"

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <utility>

#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "shared/vxcc/traffic/SegmentDictionary.h"
#include "shared/vxcc/traffic/TrafficLinkAdapter.h"
#include "shared/vxcc/traffic/TrafficThreads.h"

namespace {

// Process-wide and never destroyed: traffic threads may still pause while the
// process exits.
struct TrafficStop {
  std::atomic<bool> requested{false};
  std::mutex mutex;
  std::condition_variable condition;
};

TrafficStop& trafficStop() {
  static TrafficStop* stop = new TrafficStop();
  return *stop;
}

std::mutex& instanceMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

std::shared_ptr<TrafficManager>& instanceHandle() {
  static auto* handle = new std::shared_ptr<TrafficManager>();
  return *handle;
}

// The service's own address from the current version's record, else the default path on the
// configured host; empty when neither exists, so that nothing is requested.
std::string serviceAddress(const std::string& recordAddress, const char* defaultPath) {
  if (!recordAddress.empty()) {
    return recordAddress;
  }
  const std::string host = ServerSettings::getTrafficHost();
  if (host.empty()) {
    return {};
  }
  return "http://" + host + defaultPath;
}

// Style tables hold zooms as unsigned numbers.
void takeThreshold(const std::map<int32_t, int32_t>& table, uint32_t detailLevel,
                   float& threshold) {
  // A detail level missing from the table keeps the current threshold.
  const auto found = table.find(static_cast<int32_t>(detailLevel));
  if (found != table.end()) {
    threshold = static_cast<float>(static_cast<uint32_t>(found->second));
  }
}

}  // namespace

// The first call makes and publishes the manager and registers the link getter; later calls return
// it and ignore their arguments.
std::shared_ptr<TrafficManager> TrafficManager::create(const StyleCollection* style,
                                                       TrafficTiming timing) {
  std::lock_guard lock(instanceMutex());
  std::shared_ptr<TrafficManager>& handle = instanceHandle();
  if (!handle) {
    handle = std::make_shared<TrafficManager>(style, std::move(timing));
    setTrafficLinkGetter(&publishedTrafficLink);
  }
  return handle;
}

std::shared_ptr<TrafficManager> TrafficManager::getInstance() {
  std::lock_guard lock(instanceMutex());
  return instanceHandle();
}

// Clears the shared stop flag so a manager made after a stop can run its threads. Without map
// access the record stays default-constructed and serviceAddress falls back to the configured
// host.
TrafficManager::TrafficManager(const StyleCollection* style, TrafficTiming timing)
    : timing_(std::move(timing)),
      threads_(std::make_unique<TrafficThreadSet>(*this)),
      dictionary_(std::make_shared<SegmentDictionary>()) {
  trafficStop().requested.store(false);
  if (style != nullptr) {
    updateZoomThresholds(*style, true, true);
  }
  MapVersionRecord record;
  if (MapAccess* access = MapAccess::getInstance()) {
    access->getMapVersionInfo(0, record);
  }
  flowServiceUrl_ = serviceAddress(record.trafficService, "/Traffic/2.0/VxTraffic/");
  incidentServiceUrl_ = serviceAddress(record.incidentsServer, "/Traffic/2.0/VxIncidents/");
}

TrafficManager::~TrafficManager() {
  stop();
  {
    std::lock_guard lock(settingsMutex_);
    stopProducer_ = true;
    stopCleaner_ = true;
    stopConsumer_ = true;
    stopCustomTraffic_ = true;
  }
  // A manager that was never published is woken here as well.
  wakeWaitingConsumer();
  // Joined last, after the flags are set and waits are woken, so blocked threads can see the flags
  // and return.
  threads_->joinAll();
}

// The flag is set under stop.mutex so a thread between its predicate check and its wait cannot
// miss the notification.
void TrafficManager::stop() {
  TrafficStop& stop = trafficStop();
  {
    std::lock_guard lock(stop.mutex);
    stop.requested.store(true);
    stop.condition.notify_all();
  }
  if (const std::shared_ptr<TrafficManager> manager = getInstance()) {
    manager->wakeWaitingConsumer();
  }
}

// Sets no flag: woken waiters must check the stop flags themselves.
void TrafficManager::wakeWaitingConsumer() {
  {
    std::lock_guard lock(consumerWakeMutex_);
    consumerWake_.notify_all();
  }
  std::lock_guard lock(dictionaryMutex_);
  dictionaryReady_.notify_all();
}

bool TrafficManager::stopRequested() {
  return trafficStop().requested.load();
}

// True when the whole duration passed, false on a stop, at once if one was already requested.
bool TrafficManager::pauseUnlessStopped(std::chrono::milliseconds duration) {
  TrafficStop& stop = trafficStop();
  std::unique_lock lock(stop.mutex);
  return !stop.condition.wait_for(lock, duration, [&] { return stop.requested.load(); });
}

// timing_.clock, when set, replaces std::time.
int32_t TrafficManager::now() const {
  if (timing_.clock) {
    return timing_.clock();
  }
  return static_cast<int32_t>(std::time(nullptr));
}

// Scaled by timing_.pauseScale and cut to whole milliseconds: 2 seconds at scale 0.5 waits 1000
// ms.
bool TrafficManager::pause(double seconds) const {
  return pauseUnlessStopped(
      std::chrono::milliseconds(static_cast<int64_t>(seconds * timing_.pauseScale * 1000.0)));
}

// Mode 4 asks for provider traffic and keeps displayMode_; 0 also drops that request; other values
// keep their low two bits, so 6 sets 2 and keeps the request. announceIncidentTiles runs after
// settingsMutex_ is released.
void TrafficManager::setDisplayMode(int32_t mode) {
  bool announce = false;
  {
    std::lock_guard lock(settingsMutex_);
    if (mode == 4) {
      displayProviderRequest_ = true;
    } else {
      displayProviderRequest_ = displayProviderRequest_ && mode != 0;
      displayMode_ = mode & 3;
    }
    announce = updateServiceState();
  }
  if (announce) {
    announceIncidentTiles();
  }
}

// Same rules as setDisplayMode, for the routing side.
void TrafficManager::setRoutingMode(int32_t mode) {
  bool announce = false;
  {
    std::lock_guard lock(settingsMutex_);
    if (mode == 4) {
      routingProviderRequest_ = true;
    } else {
      routingProviderRequest_ = routingProviderRequest_ && mode != 0;
      routingMode_ = mode & 3;
    }
    announce = updateServiceState();
  }
  if (announce) {
    announceIncidentTiles();
  }
}

int32_t TrafficManager::getDisplayMode() {
  std::lock_guard lock(settingsMutex_);
  return displayMode_;
}

int32_t TrafficManager::getRoutingMode() {
  std::lock_guard lock(settingsMutex_);
  return routingMode_;
}

int32_t TrafficManager::getServiceState() {
  std::lock_guard lock(settingsMutex_);
  return serviceState_;
}

bool TrafficManager::isFlowEnabled() {
  std::lock_guard lock(settingsMutex_);
  return flowEnabled_;
}

bool TrafficManager::isIncidentsEnabled() {
  std::lock_guard lock(settingsMutex_);
  return incidentsEnabled_;
}

// Needs settingsMutex_ held. Example: display 2 and routing 1 give 3, flow and incidents on,
// result true; a provider request gives 4, flow on, incidents off, result false. Leaving 0 calls
// startDownloadThreads, reaching 0 sets every stop flag and returns false, and a change between
// nonzero states starts nothing.
bool TrafficManager::updateServiceState() {
  // An outside provider's traffic replaces the service's while either side asks for it.
  const bool provider = displayProviderRequest_ || routingProviderRequest_;
  const int32_t wanted = provider ? 4 : (displayMode_ | routingMode_) & 3;
  if (serviceState_ == 0 && wanted != 0) {
    startDownloadThreads();
    if (customTrafficEnabled_) {
      startCustomRefresher();
    }
  } else if (serviceState_ != 0 && wanted == 0) {
    stopProducer_ = true;
    stopCleaner_ = true;
    stopConsumer_ = true;
    stopCustomTraffic_ = true;
    serviceState_ = 0;
    flowEnabled_ = false;
    incidentsEnabled_ = false;
    return false;
  }
  serviceState_ = wanted;
  // The provider's records become flow; it has no incidents.
  flowEnabled_ = provider || (wanted & 2) != 0;
  incidentsEnabled_ = !provider && (wanted & 1) != 0;
  return incidentsEnabled_;
}

// The snapshot is taken before settingsMutex_; the incidents threshold reads the same table as
// fc3's.
void TrafficManager::updateZoomThresholds(const StyleCollection& style, bool flow, bool incidents) {
  const uint32_t detailLevel = style.detailLevel();
  const std::shared_ptr<const StyleContent> content = style.snapshot();
  std::lock_guard lock(settingsMutex_);
  if (flow) {
    takeThreshold(content->fc1TrafficZoomThresholds, detailLevel, fc1ZoomThreshold_);
    takeThreshold(content->fc3TrafficZoomThresholds, detailLevel, fc3ZoomThreshold_);
  }
  if (incidents) {
    takeThreshold(content->fc3TrafficZoomThresholds, detailLevel, incidentsZoomThreshold_);
  }
}

void TrafficManager::setIncidentsZoomThreshold(float zoom) {
  std::lock_guard lock(settingsMutex_);
  incidentsZoomThreshold_ = zoom;
}

float TrafficManager::incidentsZoomThreshold() {
  std::lock_guard lock(settingsMutex_);
  return incidentsZoomThreshold_;
}

float TrafficManager::fc1ZoomThreshold() {
  std::lock_guard lock(settingsMutex_);
  return fc1ZoomThreshold_;
}

float TrafficManager::fc3ZoomThreshold() {
  std::lock_guard lock(settingsMutex_);
  return fc3ZoomThreshold_;
}

// Only 1 starts the refresher from off and only 0 stops it from on; another nonzero value marks
// custom traffic on without starting it.
void TrafficManager::setCustomTraffic(int32_t on) {
  std::lock_guard lock(settingsMutex_);
  if (!customTrafficEnabled_ && on == 1) {
    startCustomRefresher();
  } else if (customTrafficEnabled_ && on == 0) {
    stopCustomTraffic_ = true;
  }
  customTrafficEnabled_ = on != 0;
}

void TrafficManager::setCustomRefreshRate(int32_t seconds) {
  std::lock_guard lock(settingsMutex_);
  customRefreshSeconds_ = seconds;
}

void TrafficManager::setCacheLimit(int32_t bytes) {
  std::lock_guard lock(settingsMutex_);
  cacheLimit_ = bytes;
}

// The first range of a matching type decides; an unknown type logs and returns false. Example:
// kTypeSpeed 150 is refused with a log, 149 passes.
bool TrafficManager::validateInput(int32_t type, int64_t value) {
  struct Range {
    int32_t type;
    const char* name;
    uint64_t low;
    uint64_t high;
  };
  static constexpr Range kRanges[] = {
      {kTypeTrafficTileId, "kTypeTrafficTileId", 1, 999999},
      {kTypeTileId, "kTypeTileId", 1, 999999},
      {kTypeSegmentId, "kTypeSegmentId", 0, 99999},
      {kTypeSpeedBucket, "kTypeSpeedBucket", 0, 4},
      {kTypeSpeed, "kTypeSpeed", 1, 149},
      {kTypeDir, "kTypeDir", 0, 1},
  };
  for (const Range& range : kRanges) {
    if (range.type != type) {
      continue;
    }
    // Compared as unsigned, so that a negative value lies outside every range.
    const auto unsignedValue = static_cast<uint64_t>(value);
    if (unsignedValue >= range.low && unsignedValue <= range.high) {
      return true;
    }
    engineLog(EngineLogModule::TrafficManager, "Bad input for %s %d\n", range.name,
              static_cast<int>(value));
    return false;
  }
  engineLog(EngineLogModule::TrafficManager, "validateInput has bad Type");
  return false;
}
