/*
 * Keeps one process-wide positioner service behind a single mutex, which the engine callbacks
 * reach by copying the shared pointer under that lock. The service owns the location manager's
 * lifetime and passes fixes, headings, failures and authorisation changes first to the engine,
 * then to the delegate when it answers for the method. Location events come in through the
 * LocationEvents member. Application notifications reach the service through weak captures, so
 * they never keep it alive. Elevation lookups are posted to the main queue, which alone touches
 * elevationRequests_, and are parked per tile until the engine reports that tile.
 */
#include "TSMapsFramework/TSMaps/Service/TSPositionerService.h"

#include <cstdio>

#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "platform/application/Application.h"
#include "platform/location/LocationDevice.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/runloop/Dispatch.h"
#include "shared/vxcc/interface/engine/VXCallbackInterface.h"
#include "shared/vxcc/interface/engine/VXMemoryInterface.h"
#include "shared/vxcc/interface/navigation/VXPositionReportInterface.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/interface/navigation/VXPositioningInterface.h"
#include "shared/vxcc/interface/navigation/VXSimulationInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"

namespace {

// Used as both the distance filter and the heading filter each time updates start, replacing the
// 500 that startSignificantLocationUpdate sets.
constexpr double kUpdateFilter = 1.0;
constexpr double kSignificantChangeDistance = 500.0;
// The engine fetches a missing elevation tile when asked with this flag.
constexpr int kDownloadMissingTile = 1;

// Function-local statics, so both exist from first use on any thread; this mutex guards only the
// shared pointer, not the service's state.
std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<TSPositionerService>& sharedService() {
  static std::shared_ptr<TSPositionerService> service;
  return service;
}

// Copies the pointer under the lock so that an engine callback holds its own reference, and a
// concurrent releaseSharedInstanceForTesting cannot destroy the service while the callback uses
// it.
std::shared_ptr<TSPositionerService> currentSharedService() {
  std::lock_guard lock(sharedMutex());
  return sharedService();
}

// Slot 13, on the engine thread that noticed the change.
void onGpsAccuracyChanged(int level) {
  // Before sharedInstance() has run, or after the test release, there is no service, and the level
  // is dropped with an error log.
  if (const std::shared_ptr<TSPositionerService> service = currentSharedService()) {
    service->notifyGpsAccuracyChangedWithLevel(level);
    return;
  }
  tsLog(TSLogLevelError, "gpsAccuracyChangedCallback: null selfObject.");
}

// Slot 29, on a download thread.
void onTerrainTileDownloaded(int tileId, int success) {
  // With no shared instance the tile report is dropped silently; any non-zero success counts as
  // success.
  if (const std::shared_ptr<TSPositionerService> service = currentSharedService()) {
    service->notifyElevationValueForTile(tileId, success != 0);
  }
}

// The engine's device orientation for an interface orientation; 0 for none.
int engineOrientation(int interfaceOrientation) {
  // Portrait (1) and landscape left (4) keep their numbers, while the middle two swap: upside down
  // 2 becomes 3 and landscape right 3 becomes 2. Any other value gives 0, which the caller does
  // not send.
  switch (interfaceOrientation) {
    case 1:
      return 1;
    case 2:
      return 3;
    case 3:
      return 2;
    case 4:
      return 4;
    default:
      return 0;
  }
}

// The engine's answer for the coordinate: 0 with the height known, else non-zero with the
// id of the elevation tile being fetched, -1 when the engine named none.
struct ElevationAnswer {
  // The defaults describe a failed answer with no tile named, and they hold until the engine call
  // overwrites them.
  int status = -1;
  int elevation = 0;
  int tileId = -1;
};

// With the download flag set, the engine fetches a missing tile and later announces it through
// onTerrainTileDownloaded.
ElevationAnswer askElevation(const platform::Location& coordinate) {
  ElevationAnswer answer;
  answer.status =
      VX_GetElevationAtPosition(VXCoordinate{coordinate.latitude, coordinate.longitude},
                                kDownloadMissingTile, &answer.elevation, &answer.tileId);
  return answer;
}

}  // namespace

// An existing instance is returned under the lock without repeating the set-up, so the observers
// and the engine callbacks are registered once per instance.
std::shared_ptr<TSPositionerService> TSPositionerService::sharedInstance() {
  std::shared_ptr<TSPositionerService> service;
  {
    std::lock_guard lock(sharedMutex());
    if (sharedService() != nullptr) {
      return sharedService();
    }
    // The constructor is private, hence new rather than make_shared. The result must be owned by a
    // shared_ptr before observeApplication calls weak_from_this.
    service = std::shared_ptr<TSPositionerService>(new TSPositionerService());
    sharedService() = service;
  }
  // Outside the lock: the engine's reports read the shared instance.
  service->observeApplication();
  service->reportDeviceOrientation(platform::Application::shared().statusBarOrientation());
  VX_SetGpsAccuracyChangedCallback(&onGpsAccuracyChanged);
  VX_SetTerrainTileForPositionDownloadedCallback(&onTerrainTileDownloaded);
  return service;
}

// released is declared before the lock, so it is destroyed after the lock: the service's
// destructor, with its observer removal and location-manager teardown, runs with sharedMutex
// unlocked.
void TSPositionerService::releaseSharedInstanceForTesting() {
  std::shared_ptr<TSPositionerService> released;
  std::lock_guard lock(sharedMutex());
  released = std::move(sharedService());
}

TSPositionerService::TSPositionerService() = default;

// Clearing the tokens ends the application observation; cancelLocationUpdate then detaches
// LocationEvents before the manager is released.
TSPositionerService::~TSPositionerService() {
  observers_.clear();
  positionsLogFilePath_.clear();
  cancelLocationUpdate();
}

void TSPositionerService::observeApplication() {
  platform::NotificationCenter& centre = platform::NotificationCenter::defaultCenter();
  // Weak captures keep the notification centre from holding the service alive; a notification that
  // arrives after the service is gone does nothing.
  const std::weak_ptr<TSPositionerService> weak = weak_from_this();
  // The helper captures centre and weak by reference, which holds only because it runs within this
  // call.
  const auto observe = [&](const char* name, void (*action)(TSPositionerService&)) {
    observers_.push_back(centre.addObserver(name, [weak, action](const platform::Notification&) {
      if (const std::shared_ptr<TSPositionerService> service = weak.lock()) {
        action(*service);
      }
    }));
  };
  observe(platform::Application::kDidReceiveMemoryWarningNotification,
          [](TSPositionerService&) { VX_ClearMemory(); });
  observe(platform::Application::kDidChangeStatusBarOrientationNotification,
          [](TSPositionerService& service) {
            service.reportDeviceOrientation(platform::Application::shared().statusBarOrientation());
          });
  observe(platform::Application::kWillEnterForegroundNotification,
          [](TSPositionerService& service) {
            // With worksInBackground set, updates keep running, so neither the foreground nor the
            // background transition touches them.
            if (!service.worksInBackground()) {
              service.startLocationUpdate();
            }
          });
  observe(platform::Application::kDidEnterBackgroundNotification, [](TSPositionerService& service) {
    if (!service.worksInBackground()) {
      service.cancelLocationUpdate();
    }
  });
}

void TSPositionerService::setDelegate(std::weak_ptr<TSPositionerServiceDelegate> delegate) {
  std::lock_guard lock(delegateMutex_);
  delegate_ = std::move(delegate);
}

std::shared_ptr<TSPositionerServiceDelegate> TSPositionerService::delegate() const {
  std::lock_guard lock(delegateMutex_);
  return delegate_.lock();
}

void TSPositionerService::startLocationUpdate() {
  // The manager and its one-time settings are made only once; a second call on a running manager
  // just resets the filters and restarts updates.
  if (locationManager_ == nullptr) {
    locationManager_ = std::make_unique<platform::LocationManager>();
    locationManager_->setPausesLocationUpdatesAutomatically(automaticLocationUpdatePause_);
    // The manager reports to the LocationEvents member, which forwards into the report methods;
    // cancelLocationUpdate clears this link before the manager goes.
    locationManager_->setDelegate(&locationEvents_);
    locationManager_->setDesiredAccuracy(platform::LocationManager::kAccuracyBest);
    // The platform offers no always-authorisation request: when-in-use is the one asked.
    if (platform::LocationManager::authorizationStatus() ==
        platform::AuthorizationStatus::NotDetermined) {
      locationManager_->requestWhenInUseAuthorization();
    }
    if (TSUtils::locationManagerSupportsActivityType()) {
      locationManager_->setActivityType(kDefaultActivityType);
    }
  }
  // Set on every call, so starting again after startSignificantLocationUpdate brings the distance
  // filter back from 500 to 1.
  locationManager_->setDistanceFilter(kUpdateFilter);
  locationManager_->setHeadingFilter(kUpdateFilter);
  locationManager_->startUpdatingLocation();
  locationManager_->startUpdatingHeading();
}

void TSPositionerService::cancelLocationUpdate() {
  if (locationManager_ == nullptr) {
    return;
  }
  locationManager_->stopUpdatingLocation();
  locationManager_->stopUpdatingHeading();
  // The delegate is cleared before the manager is released, so the manager holds no pointer into
  // this service once it is gone.
  locationManager_->setDelegate(nullptr);
  locationManager_.reset();
}

void TSPositionerService::startSignificantLocationUpdate() {
  // Without a running manager nothing happens, so startLocationUpdate must come first.
  if (locationManager_ == nullptr) {
    return;
  }
  locationManager_->stopUpdatingLocation();
  locationManager_->stopUpdatingHeading();
  locationManager_->setDistanceFilter(kSignificantChangeDistance);
  locationManager_->startMonitoringSignificantLocationChanges();
}

void TSPositionerService::cancelSignificantLocationUpdate() {
  if (locationManager_ != nullptr) {
    locationManager_->stopMonitoringSignificantLocationChanges();
  }
}

// The stored value reaches only a manager that is already running; startLocationUpdate gives a new
// manager kDefaultActivityType.
void TSPositionerService::setActivityType(int type) {
  activityType_ = type;
  if (locationManager_ != nullptr) {
    locationManager_->setActivityType(type);
  }
}

void TSPositionerService::setAutomaticLocationUpdatePause(bool pause) {
  automaticLocationUpdatePause_ = pause;
  if (locationManager_ != nullptr) {
    locationManager_->setPausesLocationUpdatesAutomatically(pause);
  }
}

void TSPositionerService::setPositionerMode(int mode) {
  positionerMode_ = mode;
  // Only 0 starts updates: mode 1, or any other value, stops them, and reportGPSLocation then acts
  // only for 1.
  if (mode == kPositionerModeRealPositions) {
    startLocationUpdate();
  } else {
    cancelLocationUpdate();
  }
}

platform::Location TSPositionerService::currentCoordinate() const {
  // In simulation mode the injected coordinate is answered even while a manager still runs.
  if (positionerMode_ == kPositionerModePositionSimulation) {
    return lastSimulatedCoordinate_;
  }
  if (locationManager_ == nullptr) {
    return {};
  }
  return locationManager_->location().value_or(platform::Location{});
}

bool TSPositionerService::isLocationEnabled() {
  return platform::LocationDevice::servicesEnabled();
}

TSPositionerService::MatchedPosition TSPositionerService::currentMatchedPosition() const {
  // The course starts at -1 for the case where the engine leaves it unwritten. The engine's array
  // holds latitude at 0 and longitude at 1, so the two are swapped into MatchedPosition's order.
  double position[3] = {0, 0, -1};
  VX_GetCurrentPosition(1, position);
  return MatchedPosition{position[1], position[0], position[2]};
}

double TSPositionerService::currentSpeed() const {
  return VX_GetCurrentSpeed();
}

int TSPositionerService::gpsAccuracyLevel() const {
  return TSUtils::gpsAccuracyLevel(VX_GetGpsAccuracy());
}

void TSPositionerService::reportNewLocation(const platform::Location& location) {
  // The engine takes longitude before latitude, and it receives the fix even when no delegate
  // listens.
  VX_ReportNewPosition(location.longitude, location.latitude, location.course, location.speed,
                       location.horizontalAccuracy, location.verticalAccuracy, location.altitude);
  const std::shared_ptr<TSPositionerServiceDelegate> receiver = delegate();
  // A missing delegate, or one that does not answer for this method, is logged as a warning on
  // every fix.
  if (receiver == nullptr || !receiver->respondsToUpdatedCurrentLocation()) {
    tsLog(TSLogLevelWarning, "positionerServiceUpdatedCurrentLocation: invalid delegate");
    return;
  }
  tsLog(TSLogLevelDebug, "positionerServiceUpdatedCurrentLocation: (%f,%f)", location.latitude,
        location.longitude);
  receiver->positionerServiceUpdatedCurrentLocation(*this, location);
}

void TSPositionerService::reportLocationFailure(int code) {
  VX_ReportLocationUnknown();
  const std::shared_ptr<TSPositionerServiceDelegate> receiver = delegate();
  if (receiver == nullptr || !receiver->respondsToDidFailWithError()) {
    tsLog(TSLogLevelWarning, "positionerDidFailWithError: invalid delegate");
    return;
  }
  tsLog(TSLogLevelDebug, "positionerDidFailWithError: location error %d", code);
  receiver->positionerServiceDidFailWithError(*this, code);
}

std::optional<double> TSPositionerService::engineHeading(const platform::Heading& heading) {
  // Example: an accuracy of -1 gives none; a true heading of 0 with a magnetic one of 87 gives 87;
  // a true heading of 12 gives 12.
  if (heading.headingAccuracy < 0) {
    return std::nullopt;
  }
  return heading.trueHeading > 0 ? heading.trueHeading : heading.magneticHeading;
}

void TSPositionerService::reportNewHeading(const platform::Heading& heading) {
  const std::optional<double> engine = engineHeading(heading);
  if (!engine.has_value()) {
    return;
  }
  // A rejected heading reaches neither the engine nor the delegate.
  VX_ReportNewHeading(*engine);
  const std::shared_ptr<TSPositionerServiceDelegate> receiver = delegate();
  if (receiver != nullptr && receiver->respondsToUpdatedCurrentHeading()) {
    receiver->positionerServiceUpdatedCurrentHeading(*this, heading);
  }
}

void TSPositionerService::reportGPSLocation(const platform::Location& location) {
  if (positionerMode_ != kPositionerModePositionSimulation) {
    std::fputs(
        "Warning: reportGPSLocation has no effect if positionerMode is not set to "
        "TSPositionerModePositionSimulation.\n",
        stderr);
    return;
  }
  // Stored before the report, so a delegate that calls currentCoordinate during the report sees
  // the new fix.
  lastSimulatedCoordinate_ = location;
  reportNewLocation(location);
  // The course is sent as the compass heading without the accuracy check of engineHeading.
  VX_ReportNewHeading(location.course);
}

bool TSPositionerService::startPositionReplayFromLog(const std::string& path) {
  // Only stores the path and always answers true; nothing is started here.
  positionsLogFilePath_ = path;
  return true;
}

bool TSPositionerService::stopPositionReplay() {
  const bool stopped = VX_StopPositionReplay();
  // Positioner 0 is selected whatever the stop answered, so the device's fixes resume even when no
  // replay was running.
  VX_SelectPositioner(0);
  return stopped;
}

bool TSPositionerService::setPositionReplayRate(double rate) {
  return VX_SetReplayRate(rate);
}

bool TSPositionerService::increaseRouteSimulationSpeed(int step) {
  return VX_IncreaseRouteSimulationSpeed(step);
}

// The current speed is the matcher's filtered one (m/s) while the step is metres per matcher
// step: the comparison mixes the two units, as the kit always has.
bool TSPositionerService::decreaseRouteSimulationSpeed(double step) {
  // Example: a speed of 5 and a step of 5 give 0, so the speed is set to 0 and false is answered;
  // a speed of 5 and a step of 3 go on to the engine.
  if (VX_GetCurrentSpeed() - step <= 0) {
    VX_SetRouteSimulationSpeed(0);
    return false;
  }
  return VX_DecreaseRouteSimulationSpeed(saturatingTruncate(step));
}

platform::Heading TSPositionerService::currentHeading() const {
  if (locationManager_ == nullptr) {
    return {};
  }
  return locationManager_->heading().value_or(platform::Heading{});
}

void TSPositionerService::reportDeviceOrientation(int orientation) {
  // An unchanged value makes no engine call. An unknown value is still stored, so after 1, 5 and
  // then 1 again, the engine hears 1 a second time.
  if (orientation == reportedInterfaceOrientation_) {
    return;
  }
  if (const int engine = engineOrientation(orientation); engine != 0) {
    VX_ReportNewDeviceOrientation(engine);
  }
  reportedInterfaceOrientation_ = orientation;
}

void TSPositionerService::LocationEvents::locationManagerDidChangeAuthorization(
    platform::LocationManager&, platform::AuthorizationStatus status) {
  service_.reportAuthorizationStatus(status);
}

void TSPositionerService::reportAuthorizationStatus(platform::AuthorizationStatus status) {
  const std::shared_ptr<TSPositionerServiceDelegate> receiver = delegate();
  // Converted before the check only so the log line can print it.
  const int number = static_cast<int>(status);
  if (receiver == nullptr || !receiver->respondsToDidChangeAuthorizationStatus()) {
    tsLog(TSLogLevelWarning, "positionerDidChangeAuthorizationStatus: invalid delegate");
    return;
  }
  tsLog(TSLogLevelDebug, "positionerDidChangeAuthorizationStatus: %d", number);
  receiver->positionerServiceDidChangeAuthorizationStatus(*this, number);
}

void TSPositionerService::notifyGpsAccuracyChangedWithLevel(int level) {
  const std::shared_ptr<TSPositionerServiceDelegate> receiver = delegate();
  if (receiver == nullptr || !receiver->respondsToChangedGPSAccuracyToLevel()) {
    tsLog(TSLogLevelWarning, "gpsAccuracyChangedCallback: invalid delegate");
    return;
  }
  tsLog(TSLogLevelDebug, "gpsAccuracyChangedCallback: %d", level);
  // The raw engine level goes through the same TSUtils conversion as gpsAccuracyLevel(), so the
  // delegate and the getter agree.
  receiver->positionerServiceChangedGPSAccuracyToLevel(*this, TSUtils::gpsAccuracyLevel(level));
}

void TSPositionerService::requestElevationAtCoordinate(const platform::Location& coordinate) {
  // The hop to the main queue keeps elevationRequests_ on one thread, and the captured shared
  // pointer keeps the service alive until the block runs.
  platform::mainQueue().async([service = shared_from_this(), coordinate] {
    const ElevationAnswer answer = askElevation(coordinate);
    if (answer.status == 0) {
      service->reportElevation(coordinate, answer.elevation);
    } else if (answer.tileId < 0) {
      // No tile will arrive for it (the engine is not up, or named none): waiting would keep
      // the request for good.
      service->reportElevation(coordinate, std::nullopt);
    } else {
      // Requests are kept per tile id and not merged: asking twice for one coordinate gives two
      // answers.
      service->elevationRequests_[answer.tileId].push_back(coordinate);
    }
  });
}

void TSPositionerService::notifyElevationValueForTile(int tileId, bool success) {
  platform::mainQueue().async([service = shared_from_this(), tileId, success] {
    const auto found = service->elevationRequests_.find(tileId);
    // A tile that no coordinate here waits for is ignored.
    if (found == service->elevationRequests_.end()) {
      return;
    }
    // The list is moved out and the entry erased before any delegate call, so the tile's entry is
    // already gone while its coordinates are answered.
    const std::vector<platform::Location> waiting = std::move(found->second);
    service->elevationRequests_.erase(found);
    for (const platform::Location& coordinate : waiting) {
      std::optional<int> elevation;
      if (success) {
        // The engine is asked again once the tile has arrived. A status that is still non-zero, or
        // a failed download, is answered as a failure rather than parked again.
        if (const ElevationAnswer answer = askElevation(coordinate); answer.status == 0) {
          elevation = answer.elevation;
        }
      }
      service->reportElevation(coordinate, elevation);
    }
  });
}

void TSPositionerService::reportElevation(const platform::Location& coordinate,
                                          std::optional<int> elevation) {
  // Without a delegate the answer is lost; the request is not kept.
  const std::shared_ptr<TSPositionerServiceDelegate> receiver = delegate();
  if (receiver == nullptr) {
    return;
  }
  if (elevation.has_value()) {
    if (receiver->respondsToDidRetrieveElevation()) {
      // The integer height is widened to float for the delegate.
      receiver->positionerServiceDidRetrieveElevationAtCoordinate(
          *this, static_cast<float>(*elevation), coordinate);
    }
  } else if (receiver->respondsToDidFailToRetrieveElevation()) {
    receiver->positionerServiceDidFailToRetrieveElevationAtCoordinate(*this, coordinate);
  }
}
