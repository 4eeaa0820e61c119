#include "platform/location/LocationManager.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "platform/runloop/MainLoop.h"

namespace platform {
namespace {
std::atomic<AuthorizationStatus> gAuthorizationStatus{AuthorizationStatus::NotDetermined};
}  // namespace

struct LocationManager::State {
  mutable std::mutex mutex;
  LocationManager* owner = nullptr;
  LocationManagerDelegate* delegate = nullptr;
  double desiredAccuracy = 0;
  bool authorizationRequested = false;
  bool updating = false;
  std::optional<Location> last;
};

LocationManager::LocationManager() : state_(std::make_shared<State>()) {
  state_->owner = this;
}

LocationManager::~LocationManager() {
  std::lock_guard guard(state_->mutex);
  state_->owner = nullptr;
}

AuthorizationStatus LocationManager::authorizationStatus() {
  return gAuthorizationStatus;
}

void LocationManager::setAuthorizationStatus(AuthorizationStatus status) {
  gAuthorizationStatus = status;
}

void LocationManager::setDelegate(LocationManagerDelegate* delegate) {
  std::lock_guard guard(state_->mutex);
  state_->delegate = delegate;
}

void LocationManager::setDesiredAccuracy(double metres) {
  std::lock_guard guard(state_->mutex);
  state_->desiredAccuracy = metres;
}

double LocationManager::desiredAccuracy() const {
  std::lock_guard guard(state_->mutex);
  return state_->desiredAccuracy;
}

void LocationManager::requestWhenInUseAuthorization() {
  std::lock_guard guard(state_->mutex);
  state_->authorizationRequested = true;
}

bool LocationManager::authorizationRequested() const {
  std::lock_guard guard(state_->mutex);
  return state_->authorizationRequested;
}

void LocationManager::startUpdatingLocation() {
  std::lock_guard guard(state_->mutex);
  state_->updating = true;
}

void LocationManager::stopUpdatingLocation() {
  std::lock_guard guard(state_->mutex);
  state_->updating = false;
}

bool LocationManager::isUpdating() const {
  std::lock_guard guard(state_->mutex);
  return state_->updating;
}

std::optional<Location> LocationManager::location() const {
  std::lock_guard guard(state_->mutex);
  return state_->last;
}

// Only a manager that is updating takes fixes, and only one still updating hands
// them on. The previous fix is taken when the fix reaches the delegate, so that
// fixes injected in a burst still arrive as a chain.
void LocationManager::deliverFix(const Location& location) {
  if (!isUpdating()) {
    return;
  }
  std::weak_ptr<State> weak = state_;
  MainLoop::queue().async([weak, location] {
    const auto state = weak.lock();
    if (state == nullptr) {
      return;
    }
    LocationManagerDelegate* delegate = nullptr;
    LocationManager* owner = nullptr;
    std::optional<Location> previous;
    {
      std::lock_guard guard(state->mutex);
      if (!state->updating || state->owner == nullptr) {
        return;
      }
      previous = std::exchange(state->last, location);
      delegate = state->delegate;
      owner = state->owner;
    }
    if (delegate != nullptr) {
      delegate->locationManagerDidUpdate(*owner, location, previous);
    }
  });
}

void LocationManager::deliverFailure(int code) {
  if (!isUpdating()) {
    return;
  }
  std::weak_ptr<State> weak = state_;
  MainLoop::queue().async([weak, code] {
    const auto state = weak.lock();
    if (state == nullptr) {
      return;
    }
    LocationManagerDelegate* delegate = nullptr;
    LocationManager* owner = nullptr;
    {
      std::lock_guard guard(state->mutex);
      if (!state->updating || state->owner == nullptr) {
        return;
      }
      delegate = state->delegate;
      owner = state->owner;
    }
    if (delegate != nullptr) {
      delegate->locationManagerDidFail(*owner, code);
    }
  });
}

}  // namespace platform
