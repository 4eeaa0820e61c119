#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "shared/vxcc/advice/VXCrossingDescriptor.h"
#include "shared/vxcc/base/threads/PeriodicThread.h"
#include "shared/vxcc/positioning/filter/GpsFixFilter.h"
#include "shared/vxcc/positioning/matching/SegmentMatcher.h"
#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "shared/vxcc/positioning/records/MatchedPosition.h"
#include "shared/vxcc/positioning/smoothing/AnimationThread.h"
#include "shared/vxcc/positioning/sources/RealPositioner.h"
#include "shared/vxcc/render/frame/MatcherDebugSource.h"
#include "shared/vxcc/state/VXInitParameters.h"

class MapAccess;
class MapRenderer;
class RouteManager;

// Matches position fixes to roads. Its worker thread polls the selected position
// source every 300 ms; every state change happens under matcherLock.
//
// What a step does with a real fix today: it feeds the fix filter, takes the fix as the raw
// and the shown (unmatched) position, reports it to the matched-position callback and hands
// it to the position smoother, or straight to the renderer's marker. Matching to roads,
// route following, tunnels, replay and simulation are not part of the step yet: matched
// mode is stored and the update still shows the fix as given.
class MapMatcher : public MatcherDebugSource {
 public:
  static constexpr std::chrono::milliseconds kPositionerPeriod{300};
  enum SourceType : int32_t { kRealSource = 0, kReplaySource = 1, kSimulationSource = 2 };

  // Builds the matcher, starts its worker and registers it with the route manager.
  MapMatcher(MapAccess* mapAccess, RouteManager* routeManager,
             const VxRouterInitParameters& routerParameters, bool realTime);
  virtual ~MapMatcher();
  MapMatcher(const MapMatcher&) = delete;
  MapMatcher& operator=(const MapMatcher&) = delete;

  // Stops and joins the worker; later calls return at once.
  void shutdown();
  // The route follower's advice distance in metres.
  void setInitParameter(int32_t adviceDistance);
  void setAdviceFlags(bool onNewRoute, bool onReroute);
  // False for an unknown type; choosing the type in use changes nothing.
  bool selectPositioner(int32_t type);
  void setRenderer(MapRenderer* renderer);
  // Frees what matching holds in memory, under matcherLock: the segment matcher's buffer
  // and map access's road tiles kept for matching.
  void clearMemory();
  // The segment matcher forgets its buffered position and candidates. The caller holds
  // matcherLock.
  void clearMatchState();
  // Forgets the rendered pictures of the current and the next advice, under matcherLock, so
  // that new colours show in the next ones.
  void clearVisualAdviceFiles();

  // Guards the matcher's state; held for the whole of a location update.
  std::recursive_mutex& matcherLock() { return matcherLock_; }
  // Map data may be used for matching; cleared while map versions switch. Under matcherLock.
  bool roadDataReady = true;

  int32_t sourceType();
  int32_t adviceDistance() const { return adviceDistance_.load(); }
  bool adviceOnNewRoute();
  bool adviceOnReroute();
  MapRenderer* renderer();
  // The matcher's navigation mode (0 not navigating, 1 replayed log, 2 simulation, 4 real
  // GPS); it also tells the renderer whether positions come from real GPS.
  void setNavigationMode(int32_t mode);
  int32_t getNavigationMode() const { return navigationMode_.load(); }
  GpsFixFilter& fixFilter() { return fixFilter_; }
  SegmentMatcher& segmentMatcher() { return segmentMatcher_; }
  // The segment of the last successful matching (empty, tile id -1, before any), copied
  // under the segment matcher's lock.
  void copyMatchedSegment(SegmentForMatching& segment);
  // The tile id and segment index of that copy, for the renderer's terrain.
  SBriefSegment matchedSegment() override;
  bool workerRunning() const { return worker_.isRunning(); }
  // Switches position smoothing; switching it on creates the animation record over the
  // view, once. Answers the record, or null while there is none.
  AnimationThread* usePositionSmoothing(bool on, VXViewState& view);
  AnimationThread* animationThread();
  bool positionSmoothing();
  // The matcher's debugging state for the map's debug overlay, copied under matcherLock.
  void copyDebugSnapshot(MatcherDebugSnapshot& snapshot) override;
  int32_t matcherMode() override { return getNavigationMode(); }

  // Whether the view follows the current position; passed on to the animation record.
  // Never waits for matcherLock, so a gesture is not held up by a location update.
  void setCcpFollowing(bool on);
  bool ccpFollowing() const { return followCcp_.load(); }
  // Whether positions are matched to roads; switching it on makes the next location
  // update process its fix again. Never waits for matcherLock.
  void setMatchedMode(bool on);
  bool matchedMode() const { return matchedMode_.load(); }
  bool forceReprocess() const { return forceReprocess_.load(); }
  // How the view follows the heading (0 not at all, 1 the course over ground, 2 and 3
  // the position's heading); modes 2 and 3 turn the view to the marker's heading at once.
  void setFollowerMode(int32_t mode);
  int32_t followerMode() const { return followerMode_.load(); }
  // The device's orientation (1 portrait, 2 landscape left, 3 upside down, 4 landscape
  // right): stored with the fix filter, and the compass heading, turned by it, reported
  // again. Takes matcherLock, then the filter's mutex.
  void setDeviceOrientation(int32_t orientation);
  // A compass heading in degrees, -1 for none. The filter keeps it; turning the shown
  // position with it comes with the position reports.
  void reportNewHeading(double heading);
  // The matched position when asked for, outside real-GPS navigation (mode 4) and once
  // matching placed one; else the raw one. Under matcherLock.
  GpsPosition getCurrentPosition(bool matched);
  // The fix filter's filtered speed in m/s. Takes only the filter's mutex, so the renderer's
  // frame never waits for a location update.
  double getCurrentSpeed() override;
  // The fix filter's accuracy level (0 before the first fix, 1 poor, 2 medium, 3 good), under
  // matcherLock.
  int32_t getGpsAccuracy();

  // Source 0: the device's fixes, reported from any thread.
  RealPositioner& realPositioner() { return realPositioner_; }
  // Every reported fix has reached the marker: the real source holds none the worker has not
  // taken, and the position smoother (when there is one) has played back all it recorded.
  bool positionSettled();
  // The last fix given to the location update and the matched position. Under matcherLock.
  GpsPosition rawPosition;
  MatchedPosition matchedPosition;
  // The pictures of visual advice already written, by crossing. Under matcherLock.
  using AdviceFiles = std::map<VXCrossingDescriptor, std::string, CrossingStreetLess>;
  AdviceFiles currentAdviceFiles;
  AdviceFiles nextAdviceFiles;

 private:
  void positionerStep();
  // Takes the position as the raw and the shown one and hands it on; false when it is empty
  // or the matcher shuts down. Update modes: 0 real GPS, 1 replay, 2 simulation, 3 tunnel,
  // 4 the first update of a navigation.
  bool updateLocation(const GpsPosition& position, int32_t mode);
  // The matched position to the matched-position callback (slot 14).
  void publishMatchedPosition();
  // The position to the position smoother, or straight to the renderer's marker. Under
  // matcherLock.
  void notifyNewPosition(const GpsPosition& position);
  // The speed report while the position stands: the speed clock may lower the speed.
  void notifySpeed();
  // The compass heading turned by the device orientation; -1 without one.
  double orientedCompassHeading();

  MapAccess* mapAccess_;
  RouteManager* routeManager_;
  VxRouterInitParameters routerParameters_;
  bool realTime_;
  std::recursive_mutex matcherLock_;
  // Under matcherLock_.
  int32_t sourceType_ = -1;
  bool adviceOnNewRoute_ = false;
  bool adviceOnReroute_ = false;
  MapRenderer* renderer_ = nullptr;
  std::atomic<int32_t> adviceDistance_{500};
  std::atomic<int32_t> navigationMode_{0};
  std::atomic<bool> shuttingDown_{false};
  GpsFixFilter fixFilter_;
  std::unique_ptr<AnimationThread> animationThread_;  // under matcherLock_
  // The following flag and the record's copy of it change together under followMutex_,
  // taken after matcherLock_ when both are held.
  std::mutex followMutex_;
  AnimationThread* animationRecord_ = nullptr;  // under followMutex_
  std::atomic<bool> followCcp_{false};          // written under followMutex_
  bool positionSmoothing_ = false;              // under matcherLock_
  std::atomic<bool> matchedMode_{false};
  std::atomic<bool> forceReprocess_{false};
  std::atomic<int32_t> followerMode_{0};
  RealPositioner realPositioner_;
  // Under matcherLock_.
  int32_t updateMode_ = 0;
  bool positionNotified_ = false;
  SegmentMatcher segmentMatcher_;
  PeriodicThread worker_;
};
