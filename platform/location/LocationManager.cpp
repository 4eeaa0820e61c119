/*
 * Simulated location managers. Each manager keeps its settings and last readings in a
 * mutex-guarded State held by shared_ptr. A process-wide list of weak_ptrs to those states lets
 * the static deliver functions and the authorisation reports find every live manager. Deliveries
 * are queued on the main run loop holding only weak_ptrs and are rechecked when they run, so a
 * manager stopped or destroyed in between receives nothing. Delegates are always called with no
 * lock held, so they may call back into the manager.
 */
#include "platform/location/LocationManager.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/runloop/MainLoop.h"

namespace platform {
namespace {
// Process-wide, not per manager; atomic because the host may set it from any thread.
std::atomic<AuthorizationStatus> gAuthorizationStatus{AuthorizationStatus::NotDetermined};
}  // namespace

struct LocationManager::State {
  mutable std::mutex mutex;
  // Cleared by the destructor; every queued task drops its work when it finds null here.
  LocationManager* owner = nullptr;
  LocationManagerDelegate* delegate = nullptr;
  double desiredAccuracy = 0;
  bool authorizationRequested = false;
  bool updating = false;
  double distanceFilter = kDistanceFilterNone;
  double headingFilter = 1.0;
  bool updatingHeading = false;
  bool pausesAutomatically = true;
  int activityType = kActivityOther;
  bool monitoringSignificantChanges = false;
  // Replaced by each fix as it reaches the main run loop, even when no delegate is set.
  std::optional<Location> last;
  std::optional<Heading> lastHeading;

  // Fixes and failures reach a manager in either of these two modes.
  bool takesFixes() const { return updating || monitoringSignificantChanges; }
};

namespace {

// The managers alive, for the authorisation reports.
struct LiveManagers {
  std::mutex mutex;
  std::vector<std::weak_ptr<LocationManager::State>> states;
};

LiveManagers& liveManagers() {
  // Allocated and never freed, so managers destroyed during static destruction at exit still find
  // a live list.
  static LiveManagers* managers = new LiveManagers;
  return *managers;
}

}  // namespace

LocationManager::LocationManager() : state_(std::make_shared<State>()) {
  state_->owner = this;
  LiveManagers& managers = liveManagers();
  std::lock_guard guard(managers.mutex);
  // The destructor does not remove entries; expired ones are swept here. The list therefore holds
  // the live managers plus any destroyed since the last construction.
  std::erase_if(managers.states, [](const auto& state) { return state.expired(); });
  managers.states.push_back(state_);
}

LocationManager::~LocationManager() {
  // Only owner is cleared. The State survives while queued tasks or a delivery in progress still
  // hold it, and they recognise the dead manager by the null owner.
  std::lock_guard guard(state_->mutex);
  state_->owner = nullptr;
}

AuthorizationStatus LocationManager::authorizationStatus() {
  return gAuthorizationStatus;
}

// The report reaches a manager's delegate only while that manager is alive when the
// main run loop gets to it.
void LocationManager::setAuthorizationStatus(AuthorizationStatus status) {
  // Setting the current status again reports nothing. Each real change is reported with its own
  // status, even if another change follows before the loop runs: going from A to B to C queues
  // reports of B and then C.
  if (gAuthorizationStatus.exchange(status) == status) {
    return;
  }
  std::vector<std::weak_ptr<State>> states;
  {
    LiveManagers& managers = liveManagers();
    std::lock_guard guard(managers.mutex);
    // The list is copied so that the registry lock is not held while queueing. Each report goes to
    // every live manager, whether it is updating or not.
    states = managers.states;
  }
  for (std::weak_ptr<State>& weak : states) {
    MainLoop::queue().async([weak = std::move(weak), status] {
      const auto state = weak.lock();
      if (state == nullptr) {
        return;
      }
      LocationManagerDelegate* delegate = nullptr;
      LocationManager* owner = nullptr;
      {
        std::lock_guard guard(state->mutex);
        delegate = state->delegate;
        owner = state->owner;
      }
      // Skipped when the manager has no delegate or was destroyed before the task ran.
      if (delegate != nullptr && owner != nullptr) {
        delegate->locationManagerDidChangeAuthorization(*owner, status);
      }
    });
  }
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

bool LocationManager::takesFixes() const {
  std::lock_guard guard(state_->mutex);
  return state_->takesFixes();
}

void LocationManager::setDistanceFilter(double metres) {
  std::lock_guard guard(state_->mutex);
  state_->distanceFilter = metres;
}

double LocationManager::distanceFilter() const {
  std::lock_guard guard(state_->mutex);
  return state_->distanceFilter;
}

void LocationManager::setHeadingFilter(double degrees) {
  std::lock_guard guard(state_->mutex);
  state_->headingFilter = degrees;
}

double LocationManager::headingFilter() const {
  std::lock_guard guard(state_->mutex);
  return state_->headingFilter;
}

void LocationManager::startUpdatingHeading() {
  std::lock_guard guard(state_->mutex);
  state_->updatingHeading = true;
}

void LocationManager::stopUpdatingHeading() {
  std::lock_guard guard(state_->mutex);
  state_->updatingHeading = false;
}

bool LocationManager::isUpdatingHeading() const {
  std::lock_guard guard(state_->mutex);
  return state_->updatingHeading;
}

void LocationManager::setPausesLocationUpdatesAutomatically(bool pauses) {
  std::lock_guard guard(state_->mutex);
  state_->pausesAutomatically = pauses;
}

bool LocationManager::pausesLocationUpdatesAutomatically() const {
  std::lock_guard guard(state_->mutex);
  return state_->pausesAutomatically;
}

void LocationManager::setActivityType(int type) {
  std::lock_guard guard(state_->mutex);
  state_->activityType = type;
}

int LocationManager::activityType() const {
  std::lock_guard guard(state_->mutex);
  return state_->activityType;
}

void LocationManager::startMonitoringSignificantLocationChanges() {
  std::lock_guard guard(state_->mutex);
  state_->monitoringSignificantChanges = true;
}

void LocationManager::stopMonitoringSignificantLocationChanges() {
  std::lock_guard guard(state_->mutex);
  state_->monitoringSignificantChanges = false;
}

bool LocationManager::isMonitoringSignificantLocationChanges() const {
  std::lock_guard guard(state_->mutex);
  return state_->monitoringSignificantChanges;
}

std::optional<Location> LocationManager::location() const {
  std::lock_guard guard(state_->mutex);
  return state_->last;
}

std::optional<Heading> LocationManager::heading() const {
  std::lock_guard guard(state_->mutex);
  return state_->lastHeading;
}

namespace {

// The managers alive (and not being destroyed) for which `wanted` holds.
template <typename Wanted>
std::vector<std::shared_ptr<LocationManager::State>> managersWhere(Wanted wanted) {
  std::vector<std::weak_ptr<LocationManager::State>> states;
  {
    LiveManagers& managers = liveManagers();
    std::lock_guard guard(managers.mutex);
    // The registry lock is released before any State lock is taken, so the two are never held
    // together.
    states = managers.states;
  }
  std::vector<std::shared_ptr<LocationManager::State>> taking;
  for (const std::weak_ptr<LocationManager::State>& weak : states) {
    if (auto state = weak.lock()) {
      std::lock_guard guard(state->mutex);
      // `wanted` runs under the state's mutex, so it reads the fields consistently. Managers whose
      // destructor has run are left out.
      if (wanted(*state) && state->owner != nullptr) {
        taking.push_back(std::move(state));
      }
    }
  }
  return taking;
}

// Only a manager still taking fixes when the main run loop gets to the fix hands it on.
// The previous fix is taken when the fix reaches the delegate, so that fixes injected in
// a burst still arrive as a chain.
void sendFix(const std::shared_ptr<LocationManager::State>& target, const Location& location) {
  MainLoop::queue().async([weak = std::weak_ptr(target), location] {
    const auto state = weak.lock();
    if (state == nullptr) {
      return;
    }
    LocationManagerDelegate* delegate = nullptr;
    LocationManager* owner = nullptr;
    std::optional<Location> previous;
    {
      std::lock_guard guard(state->mutex);
      // Rechecked because the manager may have stopped between the send and this run; such a fix
      // is dropped and last stays unchanged.
      if (!state->takesFixes() || state->owner == nullptr) {
        return;
      }
      // For fixes A then B sent in one burst, A's task records A and hands on the older fix as
      // previous; B's task then hands on A.
      previous = std::exchange(state->last, location);
      delegate = state->delegate;
      owner = state->owner;
    }
    if (delegate != nullptr) {
      delegate->locationManagerDidUpdate(*owner, location, previous);
    }
  });
}

// Only a manager still updating headings when the main run loop gets to the heading
// hands it on.
void sendHeading(const std::shared_ptr<LocationManager::State>& target, const Heading& heading) {
  MainLoop::queue().async([weak = std::weak_ptr(target), heading] {
    const auto state = weak.lock();
    if (state == nullptr) {
      return;
    }
    LocationManagerDelegate* delegate = nullptr;
    LocationManager* owner = nullptr;
    {
      std::lock_guard guard(state->mutex);
      if (!state->updatingHeading || state->owner == nullptr) {
        return;
      }
      // Stored even when no delegate is set.
      state->lastHeading = heading;
      delegate = state->delegate;
      owner = state->owner;
    }
    if (delegate != nullptr) {
      delegate->locationManagerDidUpdateHeading(*owner, heading);
    }
  });
}

void sendFailure(const std::shared_ptr<LocationManager::State>& target, int code) {
  MainLoop::queue().async([weak = std::weak_ptr(target), code] {
    const auto state = weak.lock();
    if (state == nullptr) {
      return;
    }
    LocationManagerDelegate* delegate = nullptr;
    LocationManager* owner = nullptr;
    {
      std::lock_guard guard(state->mutex);
      // A failure changes no stored state and reaches only a manager that still takes fixes.
      if (!state->takesFixes() || state->owner == nullptr) {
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

}  // namespace

void LocationManager::deliverFix(const Location& location) {
  // Checked here and again in the task, so a fix injected while the manager is stopped is never
  // queued.
  if (takesFixes()) {
    sendFix(state_, location);
  }
}

void LocationManager::deliverFailure(int code) {
  if (takesFixes()) {
    sendFailure(state_, code);
  }
}

namespace {
bool takingFixes(const LocationManager::State& state) {
  return state.takesFixes();
}
}  // namespace

void LocationManager::deliverFixToEveryManager(const Location& location) {
  for (const auto& state : managersWhere(takingFixes)) {
    sendFix(state, location);
  }
}

void LocationManager::deliverFailureToEveryManager(int code) {
  for (const auto& state : managersWhere(takingFixes)) {
    sendFailure(state, code);
  }
}

void LocationManager::deliverHeadingToEveryManager(const Heading& heading) {
  // Headings go only to managers updating headings, whatever their location mode, unlike fixes and
  // failures.
  const auto updatingHeading = [](const State& candidate) { return candidate.updatingHeading; };
  for (const auto& state : managersWhere(updatingHeading)) {
    sendHeading(state, heading);
  }
}

}  // namespace platform
