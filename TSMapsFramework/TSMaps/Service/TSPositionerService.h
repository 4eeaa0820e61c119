#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Service/TSPositionerServiceDelegate.h"
#include "platform/location/Heading.h"
#include "platform/location/Location.h"
#include "platform/location/LocationManager.h"
#include "platform/notifications/ObserverToken.h"

// The kit's bridge between the device's location services and the engine's positioning.
// One shared instance, made on first use: it follows the application's memory warnings,
// status-bar orientation and background transitions, tells the engine the device
// orientation, and registers the engine's GPS-accuracy and elevation-tile reports.
//
// Location updates run only between startLocationUpdate and cancelLocationUpdate; the first
// map view starts them once during its set-up, on the main thread, and the application's
// background and foreground transitions stop and start them again unless
// worksInBackground. Everything but the accuracy report runs on the main thread.
class TSPositionerService : public std::enable_shared_from_this<TSPositionerService> {
 public:
  // 0 real positions from the location manager; 1 positions the application injects.
  static constexpr int kPositionerModeRealPositions = 0;
  static constexpr int kPositionerModePositionSimulation = 1;
  // The activity type a new location manager is given: fitness.
  static constexpr int kDefaultActivityType = platform::LocationManager::kActivityFitness;

  // The engine's matched position: longitude first, then latitude and the course (-1 for
  // none); 0, 0 while the engine has none.
  struct MatchedPosition {
    double longitude = 0;
    double latitude = 0;
    double course = -1;
  };

  static std::shared_ptr<TSPositionerService> sharedInstance();
  // Lets the shared instance go: it stops observing and cancels location updates. The next
  // sharedInstance() makes a new one.
  static void releaseSharedInstanceForTesting();

  ~TSPositionerService();
  TSPositionerService(const TSPositionerService&) = delete;
  TSPositionerService& operator=(const TSPositionerService&) = delete;

  // Not owned: the service holds it weakly.
  void setDelegate(std::weak_ptr<TSPositionerServiceDelegate> delegate);
  std::shared_ptr<TSPositionerServiceDelegate> delegate() const;

  // Makes the location manager when there is none (automatic pausing as set, best accuracy,
  // when-in-use authorisation asked while undetermined, activity type fitness where the
  // platform has activity types), then sets the distance and heading filters to 1 and
  // starts location and heading updates.
  void startLocationUpdate();
  // Stops location and heading updates and lets the location manager go.
  void cancelLocationUpdate();
  // On the running location manager: stops location and heading updates, sets the distance
  // filter to 500 m and monitors significant changes only.
  void startSignificantLocationUpdate();
  void cancelSignificantLocationUpdate();

  int activityType() const { return activityType_; }
  void setActivityType(int type);
  bool automaticLocationUpdatePause() const { return automaticLocationUpdatePause_; }
  void setAutomaticLocationUpdatePause(bool pause);
  int positionerMode() const { return positionerMode_; }
  // Mode 0 starts location updates, any other mode cancels them.
  void setPositionerMode(int mode);
  bool worksInBackground() const { return worksInBackground_; }
  void setWorksInBackground(bool works) { worksInBackground_ = works; }

  // Whether the device's location services are on.
  static bool isLocationEnabled();

  // In simulation mode the last simulated coordinate; otherwise the location manager's last
  // fix. (0, 0) when there is none.
  platform::Location currentCoordinate() const;
  MatchedPosition currentMatchedPosition() const;
  // The engine's filtered speed in metres per second.
  double currentSpeed() const;
  // The engine's GPS accuracy level as the delegate gets it (1 poor, 2 medium, 3 good; 0
  // before the first fix).
  int gpsAccuracyLevel() const;

  // A fix of the location manager: to the engine, then to the delegate.
  void reportNewLocation(const platform::Location& location);
  // A failure of the location manager: the engine's position becomes unknown, then the
  // delegate hears of it.
  void reportLocationFailure(int code);
  // A heading of the location manager: one with a negative accuracy is ignored; any other
  // reaches the engine (see engineHeading), then the delegate.
  void reportNewHeading(const platform::Heading& heading);
  // A fix the application injects: in simulation mode (1) it is kept as the current
  // coordinate and reported as a fix, with its course as the compass heading; in any other
  // mode the console is warned and nothing else happens.
  void reportGPSLocation(const platform::Location& location);
  // The direction the engine is given for a heading: the true heading when above 0, else the
  // magnetic one (a device that does not know its declination reports a true heading of 0);
  // none for a heading with a negative accuracy.
  static std::optional<double> engineHeading(const platform::Heading& heading);
  // The location manager's last heading; an empty heading (accuracy -1) when there is no
  // location manager or it has none yet.
  platform::Heading currentHeading() const;

  // The interface orientation (1 portrait, 2 upside down, 3 landscape right, 4 landscape
  // left) goes to the engine as its device orientation when it changed; other values are
  // stored and not sent.
  void reportDeviceOrientation(int orientation);
  int reportedInterfaceOrientation() const { return reportedInterfaceOrientation_; }

  // Answers the height of the coordinate to the delegate on the main queue, at once when the
  // engine knows it, else when the engine reports the elevation tile that holds it.
  void requestElevationAtCoordinate(const platform::Location& coordinate);
  // Coordinates waiting for each elevation tile; main thread only.
  const std::map<int, std::vector<platform::Location>>& elevationRequests() const {
    return elevationRequests_;
  }

  // The engine's reports: the accuracy level on the calling thread, the elevation tile's
  // arrival (or failure) on the main queue.
  void notifyGpsAccuracyChangedWithLevel(int level);
  void notifyElevationValueForTile(int tileId, bool success);

  // Replay and route simulation. The path of the position log a replayed navigation plays
  // (stored here; the routing service starts the replay itself). Stopping a replay goes back
  // to the device's fixes and answers whether a replay was stopped.
  const std::string& positionsLogFilePath() const { return positionsLogFilePath_; }
  bool startPositionReplayFromLog(const std::string& path);
  bool stopPositionReplay();
  bool setPositionReplayRate(double rate);
  // Metres per matcher step. Decreasing by the current speed or more sets the speed to 0 and
  // answers false.
  bool increaseRouteSimulationSpeed(int step);
  bool decreaseRouteSimulationSpeed(double step);

  // The location manager while location updates run, else null.
  const platform::LocationManager* locationManager() const { return locationManager_.get(); }

 private:
  // The location manager's reports.
  class LocationEvents : public platform::LocationManagerDelegate {
   public:
    explicit LocationEvents(TSPositionerService& service) : service_(service) {}
    void locationManagerDidUpdate(platform::LocationManager&, const platform::Location& location,
                                  const std::optional<platform::Location>&) override {
      service_.reportNewLocation(location);
    }
    void locationManagerDidFail(platform::LocationManager&, int code) override {
      service_.reportLocationFailure(code);
    }
    void locationManagerDidUpdateHeading(platform::LocationManager&,
                                         const platform::Heading& heading) override {
      service_.reportNewHeading(heading);
    }
    void locationManagerDidChangeAuthorization(platform::LocationManager&,
                                               platform::AuthorizationStatus status) override;

   private:
    TSPositionerService& service_;
  };

  TSPositionerService();
  void observeApplication();
  void reportAuthorizationStatus(platform::AuthorizationStatus status);
  // The height to the delegate; none reports the failure.
  void reportElevation(const platform::Location& coordinate, std::optional<int> elevation);

  mutable std::mutex delegateMutex_;
  std::weak_ptr<TSPositionerServiceDelegate> delegate_;
  int positionerMode_ = kPositionerModeRealPositions;
  int activityType_ = 0;
  bool worksInBackground_ = false;
  bool automaticLocationUpdatePause_ = true;
  // None (0) until creation reports the status-bar orientation.
  int reportedInterfaceOrientation_ = 0;
  platform::Location lastSimulatedCoordinate_;
  std::string positionsLogFilePath_;
  std::map<int, std::vector<platform::Location>> elevationRequests_;
  LocationEvents locationEvents_{*this};
  std::unique_ptr<platform::LocationManager> locationManager_;
  std::vector<platform::ObserverToken> observers_;
};
