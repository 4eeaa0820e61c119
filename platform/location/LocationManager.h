#pragma once

#include <memory>
#include <optional>

#include "platform/location/Location.h"

namespace platform {

class LocationManager;

enum class AuthorizationStatus { NotDetermined, AuthorizedWhenInUse, Denied };

class LocationManagerDelegate {
 public:
  virtual ~LocationManagerDelegate() = default;
  // `previous` is the fix before this one, none for the first.
  virtual void locationManagerDidUpdate(LocationManager& manager, const Location& location,
                                        const std::optional<Location>& previous) = 0;
  virtual void locationManagerDidFail(LocationManager& manager, int code) = 0;
};

// Position updates. This machine has no positioning hardware: fixes and failures
// are injected with deliverFix and deliverFailure (by tests, later by the demo
// driver), from any thread, and reach the delegate on the main run loop while the
// manager is updating.
class LocationManager {
 public:
  LocationManager();
  ~LocationManager();
  LocationManager(const LocationManager&) = delete;
  LocationManager& operator=(const LocationManager&) = delete;

  // The host decides the authorisation, as the user would.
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

  // The last fix delivered to the delegate.
  std::optional<Location> location() const;

  void deliverFix(const Location& location);
  void deliverFailure(int code);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace platform
