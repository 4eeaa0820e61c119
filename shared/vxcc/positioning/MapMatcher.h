#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/base/threads/PeriodicThread.h"
#include "shared/vxcc/positioning/IPoiTracker.h"
#include "shared/vxcc/positioning/filter/GpsFixFilter.h"
#include "shared/vxcc/positioning/following/RouteFollower.h"
#include "shared/vxcc/positioning/following/VisualAdviceFiles.h"
#include "shared/vxcc/positioning/matching/SegmentMatcher.h"
#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "shared/vxcc/positioning/records/MatchedPosition.h"
#include "shared/vxcc/positioning/records/VXFreedriveState.h"
#include "shared/vxcc/positioning/smoothing/AnimationThread.h"
#include "shared/vxcc/positioning/smoothing/AutoZoom.h"
#include "shared/vxcc/positioning/sources/RealPositioner.h"
#include "shared/vxcc/positioning/sources/ReplayPositioner.h"
#include "shared/vxcc/positioning/sources/RoutePositioner.h"
#include "shared/vxcc/positioning/sources/TunnelPositioner.h"
#include "shared/vxcc/render/frame/MatcherDebugSource.h"
#include "shared/vxcc/router/manager/IRouteReceiver.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "shared/vxcc/traffic/TrafficObserver.h"

class MapAccess;
class MapRenderer;
class RouteManager;
class RoutingTrafficSource;

// Matches position fixes to roads. Its worker thread steps the selected position source
// every 300 ms (back to back when not real time); every state change happens under
// matcherLock.
//
// A step filters the selected source's fix, matches it to the followed route or to the
// nearest road, carries it through tunnels by dead reckoning, reports the route state or
// the free-drive state, and hands the shown position to the position smoother, or straight
// to the renderer's marker.
class MapMatcher : public TrafficObserver,
                   public IRouteReceiver,
                   public AutoZoomRoadSource,
                   public MatcherDebugSource {
 public:
  static constexpr std::chrono::milliseconds kPositionerPeriod{300};
  enum SourceType : int32_t { kRealSource = 0, kReplaySource = 1, kSimulationSource = 2 };
  // Navigation modes without navigation and with the device's fixes, and the update mode of
  // the first update of a navigation.
  static constexpr int32_t kNoNavigation = 0;
  static constexpr int32_t kRealGpsNavigation = 4;
  static constexpr int32_t kStartingNavigation = 4;

  // Builds the matcher, starts its worker and registers it with the route manager. Without
  // `realTime` the worker runs its steps back to back and replays take one entry per step.
  MapMatcher(MapAccess* mapAccess, RouteManager* routeManager,
             const VxRouterInitParameters& routerParameters, bool realTime,
             ReplayPositioner::Clock replayClock = nullptr);
  ~MapMatcher() override;
  MapMatcher(const MapMatcher&) = delete;
  MapMatcher& operator=(const MapMatcher&) = delete;

  // Stops and joins the worker; later calls return at once.
  void shutdown();
  // The route follower's advice distance in metres.
  void setInitParameter(int32_t adviceDistance);
  void setAdviceFlags(bool onNewRoute, bool onReroute);
  // Activates the source (0 real, 1 replay, 2 route simulation) and deactivates the other
  // two; the filter's recent fixes are forgotten. False for an unknown type; choosing the
  // type in use changes nothing.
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
  // Hands the route follower's tuning on (kind 0 tolerant, 1 the construction values, 2 quick
  // to leave, 3 the given values, a base or factor that is not finite refused), under
  // matcherLock.
  void setGpsTuningParameters(int32_t kind, int32_t factor, double base, int32_t limit);
  // A reroute of the followed route that takes traffic into account, from the raw position,
  // under matcherLock.
  void rerouteWithTraffic();

  // Guards the matcher's state; held for the whole of a location update.
  std::recursive_mutex& matcherLock() { return matcherLock_; }
  // Map data may be used for matching; cleared while map versions switch. Under matcherLock.
  bool roadDataReady = true;

  int32_t sourceType();
  int32_t adviceDistance() const { return routeFollower_.adviceDistance.load(); }
  bool adviceOnNewRoute();
  bool adviceOnReroute();
  MapRenderer* renderer();
  // Navigation mode 0 none, 1 replayed log, 2 simulation, 4 real GPS. Any mode but 0 turns
  // matching, following the position and smoothing on (1 and 2 also follow the heading,
  // follower mode 3) and makes the next step start the navigation afresh from the last raw
  // position; 0 turns matching and smoothing off and resets the tunnel dead reckoning, the
  // advisor's navigation and the position smoother. The renderer learns whether positions
  // come from real GPS. The animation record is created over the view when one is given.
  void setNavigationMode(int32_t mode, VXViewState* view = nullptr);
  int32_t getNavigationMode() const { return navigationMode_.load(); }
  GpsFixFilter& fixFilter() { return fixFilter_; }
  RouteFollower& routeFollower() { return routeFollower_; }
  TunnelPositioner& tunnelPositioner() { return tunnelPositioner_; }
  SegmentMatcher& segmentMatcher() { return segmentMatcher_; }
  // The speed limit of the matched road in km/h, 0 when unknown; any thread.
  int16_t currentSpeedLimit() const { return currentSpeedLimit_.load(); }
  // The segment of the last successful matching (empty, tile id -1, before any), copied
  // under the segment matcher's lock.
  void copyMatchedSegment(SegmentForMatching& segment);
  // The tile id and segment index of that copy, for the renderer's terrain.
  SBriefSegment matchedSegment() override;
  bool workerRunning() const { return worker_.isRunning(); }
  // The wait between the worker's steps: 300 ms in real time, else 0 (back to back).
  std::chrono::milliseconds workerPeriod() { return worker_.period(); }
  // Switches position smoothing; switching it on creates the animation record over the
  // view, once. Answers the record, or null while there is none.
  AnimationThread* usePositionSmoothing(bool on, VXViewState& view);
  AnimationThread* animationThread();
  bool positionSmoothing();

  // The matcher's debugging state for the map's debug overlay. Each part is copied under its
  // own part's lock, never under matcherLock, so the frame never waits for a location update
  // (which draws through the renderer under matcherLock).
  void copyDebugSnapshot(MatcherDebugSnapshot& snapshot) override;
  // The fix filter's recent fixes, under the filter's mutex.
  void copyRecentPositions(std::vector<GpsPosition>& positions);
  // The segment matcher's buffered candidates, and the box they were buffered in (west x,
  // north y, east x, south y; all 0 before any buffering), under its mutex.
  void copyMatchingCandidates(std::vector<SegmentForMatching>& candidates);
  std::array<double, 4> getDebugBox();
  // The history of matched positions, under its mutex; the tunnel positioner's trail of
  // dead-reckoned positions (at most 50), under the trail's mutex; and the tunnel candidate
  // for the followed route while there is one, else for free drive.
  void copyDebugRecords(std::vector<MatchedPosition>& records);
  void copyDebugPoints(std::vector<GpsPosition>& points);
  void getTunnelGeometry(SegmentForMatching& segment);
  int32_t matcherMode() override { return getNavigationMode(); }

  // The auto-zoom's view of the road: the category of the matched road ('A' for road level
  // 1, 'B' for 2 and 3, 'S' otherwise), and the metres to the advisor's current advice
  // (10000 without a route or a current advice).
  char getRoadCategory() override;
  int32_t getDistanceToAdvice() override;
  // The point of the matched road element's polyline that starts the piece nearest to the
  // matched position, and its index; index -1 and (0, 0) without an element or points.
  void getNearestRoutePointIndex(MercatorPosition& point, int32_t* index);

  // Whether the view follows the current position; passed on to the animation record, and
  // to the route manager (whose next computations then number themselves unless following)
  // when its mutex is free at once. Never waits for matcherLock, so a gesture is not held
  // up by a location update.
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
  // right), stored with the fix filter; the shown position is notified again, turned by it.
  // The compass heading stays as measured. Takes matcherLock, then the filter's mutex.
  void setDeviceOrientation(int32_t orientation);
  // A compass heading in degrees, 0 to 360: the filter smooths and keeps it; outside
  // follower mode 3 the shown position is notified again with it. Any other value (not
  // finite, -1 for none, or beyond a turn) is refused: false, nothing changes.
  bool reportNewHeading(double heading);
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
  // Source 1: a replayed position log; source 2: a simulated drive along the route.
  ReplayPositioner& replayPositioner() { return replayPositioner_; }
  RoutePositioner& routePositioner() { return routePositioner_; }
  // Starts replaying the log (untimed when not real time) and takes its first entry as the
  // raw position, processed again at the next step. False when the replay is not selected
  // or the file gives no entry.
  bool startPositionReplay(const std::string& path);
  // Drives the simulation along the followed route's polyline from its start, taken as the
  // raw position for a fresh navigation at the next step. False when the simulation is not
  // selected or there is no usable route.
  bool startRouteSimulation();
  // Every reported fix has reached the marker: the real source holds none the worker has not
  // taken, and the position smoother (when there is one) has played back all it recorded.
  bool positionSettled();

  // Good fixes counted by normal updates (and while a tunnel is driven), steps that spoke
  // for entering a tunnel, and the last good fix a normal update took. Under matcherLock.
  int32_t goodFixCount = 0;
  int32_t badFixCount = 0;
  GpsPosition lastGoodFix;

  // Traffic: while attached the matcher is one of the running traffic source's routing
  // observers. Neither waits for matcherLock.
  void attachToTrafficManager();
  void detachFromTrafficManager();
  bool attachedToTraffic();
  void trafficUpdateCore(const std::vector<uint32_t>& tileIds) override;
  void onRouteTrafficUpdate(float remainingTime, float newDuration) override;
  // A route this matcher asked for was signalled (routing thread).
  void onRouteSignaled() override;

  // The place tracker, under poiLock: made with the matcher, dropped and made again at the
  // host's word.
  std::recursive_mutex& poiLock() { return poiLock_; }
  std::shared_ptr<IPoiTracker> poiTracker;  // under poiLock
  // On: a new tracker when there is none; off: the tracker is dropped. Under poiLock only.
  void usePOITracker(bool on);
  // The type's warning rules file read into the tracker, under poiLock only; false without a
  // tracker or when the file cannot be read.
  bool addWarningRulesForPoiType(int32_t type, const std::string& path);
  // The tracked places of type 0, the signalled one last, and the route to it, under poiLock.
  void copyTrackerDebug(std::vector<vec2<int32_t>>& places,
                        std::vector<vec2<int32_t>>& watched) override;

  // The last fix given to the location update and the matched position. Under matcherLock.
  GpsPosition rawPosition;
  MatchedPosition matchedPosition;
  // The pictures of visual advice already written, by crossing. Under matcherLock.
  VisualAdviceCache adviceFiles;

 private:
  void positionerStep();
  int32_t updateMode();
  // A step without a new position: the speed report, the route's acknowledgement (a new
  // route makes the next step process the last position again) and the standing marker's
  // turn to the matched course. Under matcherLock.
  void standStill();
  // Counts a step without a good fix towards entering the tunnel candidate ahead, and
  // enters it at the tenth.
  void testTunnelAhead();
  // Takes the position as the raw one, filters and matches it, follows the route, reports
  // the route or free-drive state and shows the result; then lets the place tracker test
  // the matched position. False when the position is empty, the matcher shuts down, or the
  // update ends early (a repeated fix, no match near a road, no place on the matched road, a
  // position behind the last one, a tunnel no longer driven). Update modes: 0 real GPS,
  // 1 replay, 2 simulation, 3 tunnel, 4 the first update of a navigation.
  bool updateLocation(const GpsPosition& position, int32_t mode);
  enum class UpdateOutcome { kEnded, kFollowedRaw, kShown };
  // The matching half of the update (from the route's acknowledgement to the route or
  // free-drive report). Under matcherLock.
  UpdateOutcome matchAndFollow(bool& trackerHeld);
  // Matching to the followed route, or to the nearest road when there is no route, the
  // route is sought or left, or no item matched. Under matcherLock.
  bool matchPosition(MatchedPosition& matched, const GpsPosition& raw, double speed,
                     bool strict);
  // Keeps a copy in the segment matcher's history of matched positions (at most 50: beyond
  // that the oldest 25 go).
  void rememberMatchedPosition(const MatchedPosition& matched);
  // The clockwise turn (degrees, 0 within 10 of the course) from the course to the off-road
  // leg the matched position lies on, and the metres to the leg. Under matcherLock.
  void getOffroadHeading(double& heading, int32_t& distance);
  // The heading towards the matched leg and the metres to it; within 15 m the matched
  // position is snapped onto the leg and takes its direction. Under matcherLock.
  void headingToMatchedLeg(double& heading, int32_t& distance);
  // The free-drive state of the matched segment to its callback. Under matcherLock.
  void reportFreeDrive();
  // The limit VX_SaySpeedLimitWarning speaks, km/h, held in 16 bits.
  void storeSpeedLimitKmh(float limitKmh);
  // The followed route changed: its advice pictures and route state are forgotten. Under
  // matcherLock.
  void forgetRouteAdvice();
  double filteredSpeed();
  // The marker's accuracy radius: an accuracy beyond float range saturates.
  static float accuracyRadius(double metres);
  // The place tracker's test of the matched position, under poiLock. False when the matcher
  // shuts down.
  bool testPlacesAhead(bool held);
  // The matched position to the matched-position callback (slot 14).
  void publishMatchedPosition();
  // The position to the position smoother, or straight to the renderer's marker. Under
  // matcherLock.
  void notifyNewPosition(const GpsPosition& position);
  // The speed report while the position stands: the speed clock may lower the speed.
  void notifySpeed();
  // The compass heading turned by the device orientation; -1 without one.
  double orientedCompassHeading();
  // After a compass heading or device orientation change, the shown position is notified
  // again (not in follower mode 3): the raw one in real-GPS navigation, else the matched one,
  // whose course becomes the turned compass heading when matching is off.
  void notifyHeadingChange();
  // Creates the animation record when there is none. Under matcherLock.
  AnimationThread& ensureAnimationRecord(VXViewState& view);
  // Makes rawPosition readable by the traffic thread, which never takes matcherLock. Under
  // matcherLock.
  void keepRawPosition();
  // A traffic update that came outside navigation runs now.
  void replayDeferredTraffic();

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
  ReplayPositioner replayPositioner_;
  RoutePositioner routePositioner_;
  // The running traffic source while attached; under trafficMutex_, never matcherLock_
  // (the traffic manager calls in holding its own locks).
  std::mutex trafficMutex_;
  std::shared_ptr<RoutingTrafficSource> trafficManager_;
  std::recursive_mutex poiLock_;
  std::mutex rawCopyMutex_;
  GpsPosition rawCopy_;  // under rawCopyMutex_
  std::atomic<int16_t> currentSpeedLimit_{0};
  VXFreedriveState freeDriveState_;  // under matcherLock_
  // Under matcherLock_.
  int32_t updateMode_ = 0;
  bool positionNotified_ = false;
  RouteFollower routeFollower_;
  TunnelPositioner tunnelPositioner_;
  SegmentMatcher segmentMatcher_;
  PeriodicThread worker_;
};
