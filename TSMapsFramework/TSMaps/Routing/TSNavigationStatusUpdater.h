#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Routing/TSNavigationDelegate.h"
#include "platform/runloop/SerialQueue.h"
#include "shared/vxcc/positioning/following/VXRouteState.h"
#include "shared/vxcc/positioning/records/VXFreedriveState.h"

class TSNavigationSettings;
class TSRouteState;
class TSRoutingService;

// Turns the engine's navigation reports into calls of the navigation delegate. It keeps
// the values last reported in lastRouteState, compares each report with them and tells the
// delegate only what changed, with the shared routing service as the first argument.
//
// Route-state and free-drive reports are worked off in arrival order on the serial queue
// "NavigationCallbacksDispatch"; the current, next and second advice and the via point
// information are told there, every other report on the main queue. New advice, speed
// warnings, via points, the destination and traffic are handled on the engine's thread.
//
// One updater is current at a time: the most recently created one. The engine's callbacks
// are plain functions that forward to it, each holding it for the length of its run, and
// do nothing while there is none.
class TSNavigationStatusUpdater : public std::enable_shared_from_this<TSNavigationStatusUpdater> {
 public:
  // A new updater, made the current one; no callback is registered yet.
  static std::shared_ptr<TSNavigationStatusUpdater> create();

  // Stops (unless stopped already) and leaves no current updater behind.
  ~TSNavigationStatusUpdater();
  TSNavigationStatusUpdater(const TSNavigationStatusUpdater&) = delete;
  TSNavigationStatusUpdater& operator=(const TSNavigationStatusUpdater&) = delete;

  // Starts from a fresh lastRouteState with its reset values and registers the nine
  // navigation callbacks, the via point areas with the settings' notification distance.
  void startUpdatingRouteStatus(const TSNavigationSettings& settings);
  // Clears the delegate and every callback but the free-drive one, which keeps updating
  // lastRouteState, and ends speech at the next word when the engine speaks text. Stopping
  // again does nothing until the next start.
  void stopUpdatingRouteStatus();
  // Returns lastRouteState to its reset values, so that the next report tells the advice,
  // streets, speeds and pictures again (a rerouting started).
  void reset();

  // Held weakly.
  std::shared_ptr<TSNavigationDelegate> delegate() const;
  void setDelegate(std::weak_ptr<TSNavigationDelegate> delegate);

  // Null until the first start.
  std::shared_ptr<TSRouteState> lastRouteState() const;
  // Whether a secondary (next advice) picture is reported at the moment.
  bool hasSecondaryVisualAdvice() const { return hasSecondaryVisualAdvice_.load(); }

  // "NavigationCallbacksDispatch".
  const std::shared_ptr<platform::SerialQueue>& navigationDispatchQueue() const {
    return navigationDispatchQueue_;
  }

 private:
  struct ConstructionKey {};

 public:
  explicit TSNavigationStatusUpdater(ConstructionKey);

 private:
  // The engine's callbacks.
  static void viaPointReachedCallback(int index);
  static void viaPointAreaEnteredCallback(int index);
  static void viaPointAreaExitedCallback(int index);
  static void newAdviceCallback(const std::vector<std::string>& fileNames, int flag,
                                const std::string& text);
  static void routeStateCallback(const VXRouteState& state);
  static void freeDriveStateCallback(const VXFreedriveState& state);
  static void destinationReachedCallback();
  static void speedExceededCallback(int status, const std::vector<std::string>& fileNames,
                                    const std::string& text);
  static void trafficUpdateCallback(const VXTrafficUpdateData* update);

  using DelegateCall = std::function<void(TSNavigationDelegate&, TSRoutingService&)>;
  // The delegate when there is one and it implements the method, else null.
  std::shared_ptr<TSNavigationDelegate> delegateAnswering(
      TSNavigationDelegate::Method method) const;
  // Queues the call on the main queue, where the delegate is read again: one gone by then
  // gets no call.
  void tellOnMainQueue(DelegateCall call);
  // Whether a value differs from the stored one; an absent one differs from every value.
  static bool differsFrom(const std::optional<std::string>& stored, const std::string& value);
  // The destination advice types, which make the current advice the last one.
  static bool isLastAdviceType(int type);

  // Reports worked off on the navigation queue.
  void updateCurrentRouteStatus(const VXRouteState& state);
  void updateFreeDriveStatus(const VXFreedriveState& state);
  void workOffRouteState(const VXRouteState& state, const std::shared_ptr<TSRouteState>& lastState);

  // The update family: compare with lastRouteState, tell the delegate on a change, store.
  void updateCurrentCountryCode(const std::string& code, TSRouteState& last);
  void updateAdviceID(int adviceID, const std::shared_ptr<TSRouteState>& last);
  void updateCurrentStreetName(const std::string& name, int streetType,
                               const std::string& countryCode, TSRouteState& last);
  void updateNextStreetName(const std::string& name, int streetType, const std::string& countryCode,
                            TSRouteState& last);
  void updateSecondNextStreetName(const std::string& name, int streetType,
                                  const std::string& countryCode, TSRouteState& last);
  void updateCurrentRemainingDistance(int metres, TSRouteState& last);
  void updateCurrentEstimatedTime(int seconds, TSRouteState& last);
  void updateCurrentVisualAdviceDistance(int metres, TSRouteState& last);
  void updateSecondaryVisualAdviceDistance(int metres, TSRouteState& last);
  void updateCurrentSpeed(double speed, TSRouteState& last);
  void updateCurrentSpeedLimit(double limit, TSRouteState& last);
  void updateExitNumber(const std::string& exitNumber, TSRouteState& last);
  void updateViaPointsInformation(const std::vector<VXViaPointInfo>& viaPoints);
  // The display text of a distance; uses the navigation queue's formatting buffer.
  std::string formattedDistance(int metres);

  // The current, next and second advice objects.
  void updateVisualAdviceImagesWithRouteState(const VXRouteState& state, TSRouteState& last);

  // The engine's advice pictures.
  void updateCurrentVisualAdviceImage(const std::string& path, bool isLastAdvice,
                                      TSRouteState& last);
  void updateSecondaryVisualAdviceImage(const std::string& path, bool isLastAdvice,
                                        TSRouteState& last);

  // Spoken advice and speed warnings.
  void updateFilteredAudioAdviceWithString(const std::string& text);
  void updateUnfilteredAudioAdviceWithString(const std::string& text, int distance);
  void updateFilteredAudioPlaylist(const std::vector<std::string>& fileNames);
  void updateUnfilteredAudioPlaylist(const std::vector<std::string>& fileNames, int distance,
                                     TSRouteState& last);
  void updateSpeedWarningStatus(bool status, const std::string& instruction);
  void updateSpeedWarningStatus(bool status,
                                const std::optional<std::vector<std::string>>& fileNames);

  // Events told on the main queue as they come.
  void notifyDestinationReached();
  void notifyViaPointReached(int index);
  void notifyViaPointAreaEntered(int index);
  void notifyViaPointAreaExited(int index);
  void updateTrafficData(const VXTrafficUpdateData& update);

  mutable std::mutex mutex_;
  std::weak_ptr<TSNavigationDelegate> delegate_;
  std::shared_ptr<TSRouteState> lastRouteState_;
  bool updating_ = false;

  std::atomic<bool> hasSecondaryVisualAdvice_{false};
  const std::shared_ptr<platform::SerialQueue> navigationDispatchQueue_;
  // Output of the engine's distance formatting; used only on the navigation queue.
  std::string distanceFormattingBuffer_;
};
