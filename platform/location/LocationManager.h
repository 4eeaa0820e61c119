#pragma once

#include <memory>
#include <optional>

#include "platform/location/Heading.h"
#include "platform/location/Location.h"

namespace platform {

class LocationManager;

// The kit reports these to its delegates as the numbers 0 to 4, in this order.
enum class AuthorizationStatus {
  NotDetermined,
  AuthorizedWhenInUse,
  Denied,
  AuthorizedAlways,
  Restricted
};

class LocationManagerDelegate {
 public:
  virtual ~LocationManagerDelegate() = default;
  // `previous` is the fix before this one, none for the first.
  virtual void locationManagerDidUpdate(LocationManager& manager, const Location& location,
                                        const std::optional<Location>& previous) = 0;
  virtual void locationManagerDidFail(LocationManager& manager, int code) = 0;
  // A compass heading, while the manager is updating headings.
  virtual void locationManagerDidUpdateHeading(LocationManager& /*manager*/,
                                               const Heading& /*heading*/) {}
  // The authorisation changed; on the main run loop, to every manager's delegate.
  virtual void locationManagerDidChangeAuthorization(LocationManager& /*manager*/,
                                                     AuthorizationStatus /*status*/) {}
};

// Position updates. This machine has no positioning hardware: fixes and failures
// come from LocationDevice, which hands them to every manager, or are injected into one
// manager with deliverFix and deliverFailure (by tests), from any thread, and reach the
// delegate on the main run loop while the manager is updating or monitoring significant
// changes. It has no compass either: headings come from LocationDevice::deliverHeading
// and reach the delegate on the main run loop while the manager is updating headings.
// The settings are stored as given, for the host and tests to read.
class LocationManager {
 public:
  // The desired accuracy that asks for the best the device can give.
  static constexpr double kAccuracyBest = -1.0;
  // The distance filter that lets every fix through.
  static constexpr double kDistanceFilterNone = -1.0;
  // Activity types: other, automotive navigation, fitness, other navigation.
  static constexpr int kActivityOther = 1;
  static constexpr int kActivityAutomotiveNavigation = 2;
  static constexpr int kActivityFitness = 3;
  static constexpr int kActivityOtherNavigation = 4;

  LocationManager();
  ~LocationManager();
  LocationManager(const LocationManager&) = delete;
  LocationManager& operator=(const LocationManager&) = delete;

  // The host decides the authorisation, as the user would. A change is reported to the
  // delegate of every manager alive, on the main run loop.
  static AuthorizationStatus authorizationStatus();
  static void setAuthorizationStatus(AuthorizationStatus status);

  // The delegate must outlive the manager or be reset first.
  void setDelegate(LocationManagerDelegate* delegate);
  void setDesiredAccuracy(double metres);
  double desiredAccuracy() const;

  // Records the request; the host answers it with setAuthorizationStatus.
  void requestWhenInUseAuthorization();
  bool authorizationRequested() const;

  void startUpdatingLocation();
  void stopUpdatingLocation();
  bool isUpdating() const;

  // Metres a fix must move from the last one; kDistanceFilterNone until set.
  void setDistanceFilter(double metres);
  double distanceFilter() const;
  // Degrees a heading must turn; 1 until set.
  void setHeadingFilter(double degrees);
  double headingFilter() const;
  void startUpdatingHeading();
  void stopUpdatingHeading();
  bool isUpdatingHeading() const;
  // Whether updates may pause while the device stays put; on until set.
  void setPausesLocationUpdatesAutomatically(bool pauses);
  bool pausesLocationUpdatesAutomatically() const;
  // One of the kActivity values; kActivityOther until set.
  void setActivityType(int type);
  int activityType() const;
  void startMonitoringSignificantLocationChanges();
  void stopMonitoringSignificantLocationChanges();
  bool isMonitoringSignificantLocationChanges() const;

  // The last fix delivered to the delegate.
  std::optional<Location> location() const;
  // The last heading delivered to the delegate.
  std::optional<Heading> heading() const;

  void deliverFix(const Location& location);
  void deliverFailure(int code);

  struct State;

 private:
  friend class LocationDevice;
  // The device's fix or failure, to every manager alive that takes fixes.
  static void deliverFixToEveryManager(const Location& location);
  static void deliverFailureToEveryManager(int code);
  static void deliverHeadingToEveryManager(const Heading& heading);

  bool takesFixes() const;

  std::shared_ptr<State> state_;
};

}  // namespace platform
