/*
 * Registers static engine callbacks that reach the single current updater through a weak handle,
 * and turns each report into work. Route-state and free-drive records are copied onto the serial
 * navigation queue and compared there against the shared TSRouteState. Speech, via point,
 * destination and traffic reports are passed on straight from the engine's thread. Delegate calls
 * go through delegateAnswering, so a missing delegate or an unimplemented method costs nothing,
 * and through tellOnMainQueue when they must reach the main queue. create must make an updater
 * current before the callbacks do anything, and startUpdatingRouteStatus must run before reports
 * find a lastRouteState to work against.
 */
#include "TSMapsFramework/TSMaps/Routing/TSNavigationStatusUpdater.h"

#include <cstddef>
#include <utility>

#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "TSMapsFramework/TSMaps/Common/route/TSNavigationSettings.h"
#include "TSMapsFramework/TSMaps/Routing/TSRouteState.h"
#include "TSMapsFramework/TSMaps/Routing/TSRoutingService.h"
#include "TSMapsFramework/TSMaps/Routing/speech/TSTTSPlayer.h"
#include "platform/runloop/Dispatch.h"
#include "shared/vxcc/advice/config/AdviceType.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/navigation/VXAdviceInterface.h"
#include "shared/vxcc/interface/navigation/VXNavigationCallbacks.h"

namespace {

// The current updater. Engine callbacks lock it for the length of their run, so an
// updater released meanwhile lives until they are done.
std::mutex currentMutex;
std::weak_ptr<TSNavigationStatusUpdater> currentUpdater;

// Runs the handler with the current updater, if there is one.
template <typename Handler>
void forwardToCurrent(Handler&& handler) {
  // The mutex is held only while the weak handle becomes a strong one. The handler runs unlocked,
  // and if it drops the last other owner, the destructor, which takes the same mutex, runs when
  // this copy goes out of scope.
  const std::shared_ptr<TSNavigationStatusUpdater> updater = [] {
    std::lock_guard lock(currentMutex);
    return currentUpdater.lock();
  }();
  // Reports that arrive before create, or after the current updater is destroyed, are dropped
  // here.
  if (updater != nullptr) {
    handler(*updater);
  }
}

// Clears a slot, unless this thread reports through it right now: an updater released in
// its own report keeps that report's slot, engine settings included, as it is.
template <typename Clear>
void clearUnlessReporting(std::size_t slot, Clear&& clear) {
  if (!VXCallbackRegistry::reportingOnThisThread(slot)) {
    clear();
  }
}

}  // namespace

// Every other type returns false; the signpost flag in updateVisualAdviceImagesWithRouteState can
// still mark an advice as last.
bool TSNavigationStatusUpdater::isLastAdviceType(int type) {
  return type == kAdviceDestination || type == kAdviceDestinationStreet ||
         type == kAdviceDestinationRoundabout;
}

std::shared_ptr<TSNavigationStatusUpdater> TSNavigationStatusUpdater::create() {
  // ConstructionKey is private, so although make_shared needs the constructor to be public, only
  // this function can supply the key. Every updater is therefore owned by a shared_ptr, as the
  // shared_from_this calls in queued jobs require.
  auto updater = std::make_shared<TSNavigationStatusUpdater>(ConstructionKey{});
  std::lock_guard lock(currentMutex);
  // Replaces any earlier current updater: from now on the engine callbacks stop reaching it,
  // though it stays alive as long as its owners hold it.
  currentUpdater = updater;
  return updater;
}

TSNavigationStatusUpdater::TSNavigationStatusUpdater(ConstructionKey)
    : navigationDispatchQueue_(platform::SerialQueue::create("NavigationCallbacksDispatch")) {}

TSNavigationStatusUpdater::~TSNavigationStatusUpdater() {
  // No engine callback can hold this updater here, because each one owns a strong reference for
  // the length of its run.
  stopUpdatingRouteStatus();
  std::lock_guard lock(currentMutex);
  // A newer updater may be current already; only this one's expired handle goes.
  if (currentUpdater.expired()) {
    currentUpdater.reset();
  }
}

void TSNavigationStatusUpdater::startUpdatingRouteStatus(const TSNavigationSettings& settings) {
  // A new state object rather than a reset of the old one. Jobs still queued call lastRouteState
  // only when they run, so they work against this fresh state.
  auto state = std::make_shared<TSRouteState>();
  state->resetValues();
  {
    std::lock_guard lock(mutex_);
    lastRouteState_ = std::move(state);
    updating_ = true;
  }
  hasSecondaryVisualAdvice_.store(false);
  const int radius = settings.viaPointNotificationDistance();
  // The registered functions are static and identical for every updater. Which updater a report
  // reaches is decided by currentUpdater when the report arrives, not by who registered.
  VX_SetViaPointReachedCallback(&viaPointReachedCallback);
  VX_SetViaPointAreaEnteredCallback(&viaPointAreaEnteredCallback, radius);
  VX_SetViaPointAreaExitedCallback(&viaPointAreaExitedCallback, radius);
  VX_SetSignalNewAdviceCallback(&newAdviceCallback);
  VX_SetRouteStateUpdated(&routeStateCallback);
  VX_SetFreedriveStateUpdated(&freeDriveStateCallback);
  VX_SetDestinationReachedCallback(&destinationReachedCallback);
  VX_SetSpeedExceededCallback(&speedExceededCallback);
  VX_SetTrafficUpdateCallback(&trafficUpdateCallback);
}

void TSNavigationStatusUpdater::stopUpdatingRouteStatus() {
  {
    // The delegate is dropped even when not updating. Main-queue jobs read delegate() again when
    // they run, so after any stop, calls already queued reach no one.
    std::lock_guard lock(mutex_);
    delegate_.reset();
    // A second stop returns here and leaves the engine's callbacks and the speech player alone.
    if (!updating_) {
      return;
    }
    updating_ = false;
  }
  // Eight slots are cleared, and each is skipped while this thread is inside that slot's report.
  clearUnlessReporting(kViaPointReachedSlot, [] { VX_SetViaPointReachedCallback(nullptr); });
  clearUnlessReporting(kViaPointAreaEnteredSlot,
                       [] { VX_SetViaPointAreaEnteredCallback(nullptr, 0); });
  clearUnlessReporting(kViaPointAreaExitedSlot,
                       [] { VX_SetViaPointAreaExitedCallback(nullptr, 0); });
  clearUnlessReporting(kSignalNewAdviceSlot, [] { VX_SetSignalNewAdviceCallback(nullptr); });
  clearUnlessReporting(kRouteStateSlot, [] { VX_SetRouteStateUpdated(nullptr); });
  clearUnlessReporting(kDestinationReachedSlot, [] { VX_SetDestinationReachedCallback(nullptr); });
  clearUnlessReporting(kSpeedExceededSlot, [] { VX_SetSpeedExceededCallback(nullptr); });
  clearUnlessReporting(kTrafficUpdateSlot, [] { VX_SetTrafficUpdateCallback(nullptr); });
  if (VX_TextToSpeechEnabled()) {
    TSTTSPlayer::sharedInstance()->cancelPlayingInstructionsImmediately(false);
  }
}

void TSNavigationStatusUpdater::reset() {
  // The shared object is reset in place, so jobs already queued on the navigation queue also
  // compare against the reset values. Before the first start there is no state and nothing
  // happens.
  if (const std::shared_ptr<TSRouteState> last = lastRouteState()) {
    last->resetValues();
  }
}

std::shared_ptr<TSNavigationDelegate> TSNavigationStatusUpdater::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

void TSNavigationStatusUpdater::setDelegate(std::weak_ptr<TSNavigationDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

std::shared_ptr<TSRouteState> TSNavigationStatusUpdater::lastRouteState() const {
  std::lock_guard lock(mutex_);
  return lastRouteState_;
}

std::shared_ptr<TSNavigationDelegate> TSNavigationStatusUpdater::delegateAnswering(
    TSNavigationDelegate::Method method) const {
  std::shared_ptr<TSNavigationDelegate> receiver = delegate();
  // Checking respondsTo up front lets callers skip building arguments that the delegate would
  // never receive.
  if (receiver == nullptr || !receiver->respondsTo(method)) {
    return nullptr;
  }
  return receiver;
}

void TSNavigationStatusUpdater::tellOnMainQueue(DelegateCall call) {
  // Capturing shared_from_this keeps the updater alive until every queued call has run, even after
  // a stop or after its owners release it.
  platform::mainQueue().async([self = shared_from_this(), call = std::move(call)] {
    if (const std::shared_ptr<TSNavigationDelegate> receiver = self->delegate()) {
      call(*receiver, *TSRoutingService::sharedInstance());
    }
  });
}

// ---- The engine's callbacks.

void TSNavigationStatusUpdater::viaPointReachedCallback(int index) {
  forwardToCurrent(
      [index](TSNavigationStatusUpdater& updater) { updater.notifyViaPointReached(index); });
}

void TSNavigationStatusUpdater::viaPointAreaEnteredCallback(int index) {
  forwardToCurrent(
      [index](TSNavigationStatusUpdater& updater) { updater.notifyViaPointAreaEntered(index); });
}

void TSNavigationStatusUpdater::viaPointAreaExitedCallback(int index) {
  forwardToCurrent(
      [index](TSNavigationStatusUpdater& updater) { updater.notifyViaPointAreaExited(index); });
}

void TSNavigationStatusUpdater::newAdviceCallback(const std::vector<std::string>& fileNames,
                                                  int /*flag*/, const std::string& text) {
  // Capturing by reference holds because forwardToCurrent runs the handler before returning, while
  // the engine's arguments are still alive.
  forwardToCurrent([&](TSNavigationStatusUpdater& updater) {
    // With text-to-speech on, the engine's text is used and the file names are ignored; with it
    // off, the reverse.
    if (VX_TextToSpeechEnabled()) {
      updater.updateFilteredAudioAdviceWithString(text);
    } else {
      updater.updateFilteredAudioPlaylist(fileNames);
    }
  });
}

void TSNavigationStatusUpdater::routeStateCallback(const VXRouteState& state) {
  forwardToCurrent(
      [&](TSNavigationStatusUpdater& updater) { updater.updateCurrentRouteStatus(state); });
}

void TSNavigationStatusUpdater::freeDriveStateCallback(const VXFreedriveState& state) {
  forwardToCurrent(
      [&](TSNavigationStatusUpdater& updater) { updater.updateFreeDriveStatus(state); });
}

void TSNavigationStatusUpdater::destinationReachedCallback() {
  forwardToCurrent([](TSNavigationStatusUpdater& updater) { updater.notifyDestinationReached(); });
}

void TSNavigationStatusUpdater::speedExceededCallback(int status,
                                                      const std::vector<std::string>& fileNames,
                                                      const std::string& text) {
  forwardToCurrent([&](TSNavigationStatusUpdater& updater) {
    if (VX_TextToSpeechEnabled()) {
      updater.updateSpeedWarningStatus(status != 0, text);
      return;
    }
    // Sound files are passed only for status 1 with a non-empty list. For example, status 2 with
    // files gives true and no list, and status 0 gives false and no list.
    std::optional<std::vector<std::string>> warnings;
    if (status == 1 && !fileNames.empty()) {
      warnings = fileNames;
    }
    updater.updateSpeedWarningStatus(status != 0, warnings);
  });
}

void TSNavigationStatusUpdater::trafficUpdateCallback(const VXTrafficUpdateData* update) {
  // A null record is dropped before the current updater is looked up.
  if (update == nullptr) {
    return;
  }
  // The pointer, not the record, is captured; it is used before forwardToCurrent returns.
  forwardToCurrent(
      [update](TSNavigationStatusUpdater& updater) { updater.updateTrafficData(*update); });
}

// ---- Reports worked off on the navigation queue.

void TSNavigationStatusUpdater::updateCurrentRouteStatus(const VXRouteState& state) {
  // The engine keeps rewriting its own record, so the job works on a copy.
  navigationDispatchQueue_->async([self = shared_from_this(), copy = state] {
    // The state is read when the job runs, not when it is queued, so a start or reset in between
    // changes what the report is compared against. Before any start, the report is dropped.
    if (const std::shared_ptr<TSRouteState> last = self->lastRouteState()) {
      self->workOffRouteState(copy, last);
    }
  });
}

void TSNavigationStatusUpdater::workOffRouteState(const VXRouteState& state,
                                                  const std::shared_ptr<TSRouteState>& lastState) {
  TSRouteState& last = *lastState;
  const VXAdviceInfoExport& current = state.currentAdvice;
  const VXAdviceInfoExport& next = state.nextAdvice;
  updateCurrentCountryCode(state.countryCode, last);
  // updateVisualAdviceImagesWithRouteState reads the stored picture paths and street types without
  // writing them. Its place before the street-name and picture updates below therefore decides
  // which report's values it compares with.
  updateVisualAdviceImagesWithRouteState(state, last);
  updateAdviceID(current.maneuverIndex, lastState);
  updateCurrentStreetName(current.streetName, current.maneuverRoadType, state.countryCode, last);
  // The current advice carries the next street; the second street comes from the next advice's own
  // next street.
  updateNextStreetName(current.nextStreetName, current.nextRoadType, state.countryCode, last);
  updateSecondNextStreetName(next.nextStreetName, next.nextRoadType, state.countryCode, last);
  // saturatingTruncate brings the engine's distance down to the int parameter.
  updateCurrentRemainingDistance(saturatingTruncate(state.distanceToDestination), last);
  updateCurrentEstimatedTime(current.timeToDestination, last);
  updateCurrentVisualAdviceImage(current.visualAdviceFile, isLastAdviceType(current.type), last);
  updateCurrentVisualAdviceDistance(current.distanceToManeuver, last);
  updateViaPointsInformation(state.viaPoints);
  updateSecondaryVisualAdviceImage(next.visualAdviceFile, next.isLast, last);
  updateSecondaryVisualAdviceDistance(next.distanceToManeuver, last);
  updateCurrentSpeed(state.currentSpeed, last);
  updateCurrentSpeedLimit(state.currentSpeedLimit, last);
  updateExitNumber(current.exitNumber, last);
  // Each report sends only one form of unfiltered audio, chosen by the engine's text-to-speech
  // setting at the moment the job runs.
  if (VX_TextToSpeechEnabled()) {
    updateUnfilteredAudioAdviceWithString(current.audioText, current.distanceToManeuver);
  } else {
    updateUnfilteredAudioPlaylist(current.audioTokens, current.distanceToManeuver, last);
  }
  // Stored last, after the audio. Speed warning calls read isInTown on the main queue when they
  // run.
  last.setIsInTown(current.isUrban);
}

void TSNavigationStatusUpdater::updateFreeDriveStatus(const VXFreedriveState& state) {
  navigationDispatchQueue_->async([self = shared_from_this(), copy = state] {
    const std::shared_ptr<TSRouteState> last = self->lastRouteState();
    if (last == nullptr) {
      return;
    }
    // Free drive has no advice, so only the current street, speed and limit are compared against
    // the same stored values that route reports use.
    self->updateCurrentStreetName(copy.streetName, copy.streetType, copy.countryCode, *last);
    self->updateCurrentSpeed(copy.speed, *last);
    self->updateCurrentSpeedLimit(copy.speedLimit, *last);
  });
}
