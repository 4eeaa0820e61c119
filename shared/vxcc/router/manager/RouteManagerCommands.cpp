// The commands: each fills the one pending slot under the manager's mutex, stops the
// computation in progress when it has to and wakes the routing thread. Commands that
// change the current route pass the priority rule first.

#include <algorithm>
#include <cmath>
#include <mutex>
#include <shared_mutex>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/RouteManagerFlags.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "shared/vxcc/router/vocabulary/VXViaPoint.h"

namespace {

// Action numbers: the priority rule logs them and they become the input's continue word.
constexpr int32_t kActionLeftRoute = 2;
// Only this action number makes acceptCommand, while navigating, look for the route element on the
// matched segment.
constexpr int32_t kActionBlockRoadAhead = 3;
constexpr int32_t kActionUnblockAll = 4;
constexpr int32_t kActionAddVia = 5;
constexpr int32_t kActionRemoveVia = 6;
// Same value as ContinueWord::kTrafficRerouting, so onRouteFinished notifies no client of a
// traffic rerouting.
constexpr int32_t kActionTrafficChange = 7;

// Any other reason value reroutes as kActionLeftRoute; only this one posts kActionTrafficChange
// and turns on live traffic.
constexpr int32_t kReasonTrafficChange = 1;
// Cost factors of the road ahead blocked on a car-fastest route and on any other.
constexpr float kBlockFactorCarFastest = 1000.0f;
constexpr float kBlockFactorOther = 25.0f;
// A given position differs from (0, 0) by more than this in one of its degrees.
constexpr float kPositionGiven = 0.01f;
// Matched segment directions of a start segment: along, against, either.
constexpr int32_t kAlong = 1;
constexpr int32_t kAgainst = 2;
// Used for every pedestrian start segment and for each rerouting's destination segment.
constexpr int32_t kEither = 3;

// Priority of an action bit; of a flag word by its action bits alone, so that several
// bits, a reachable area or a server-like request count as 0 there.
int32_t priorityOf(uint32_t action) {
  // Higher wins: a pending kBlock (80) lets a kViaPoint (90) replace it, while a pending kViaPoint
  // turns a kBlock away; any bit pattern not listed gives 0.
  switch (action) {
    case ManagerFlags::kNewComputation:
    case ManagerFlags::kDriveHull:
    case ManagerFlags::kServerLike:
      return 100;
    case ManagerFlags::kRerouting:
      return 10;
    case ManagerFlags::kBlock:
      return 80;
    case ManagerFlags::kUnblockAll:
    case ManagerFlags::kViaPoint:
      return 90;
    default:
      return 0;
  }
}

// kActionMask (0x7b) also keeps kAlternatives, so kNewComputation | kAlternatives (0x3) matches no
// case and yields 0, as does a word without action bits.
int32_t priorityOfWord(uint32_t flags) {
  return priorityOf(flags & ManagerFlags::kActionMask);
}

// An action that outranks a rerouting: a new computation or one change of the route.
bool outranksRerouting(uint32_t flags) {
  // kRerouting is not listed, so a pending rerouting never blocks a newer one.
  switch (flags & ManagerFlags::kActionMask) {
    case ManagerFlags::kNewComputation:
    case ManagerFlags::kBlock:
    case ManagerFlags::kUnblockAll:
    case ManagerFlags::kViaPoint:
      return true;
    default:
      return false;
  }
}

// Example: (0.005, 0.02) counts as given since the latitude exceeds 0.01; (0.005, -0.008) does
// not, and acceptCommand then leaves startGeo as continueFromRoute left it.
bool positionGiven(float longitude, float latitude) {
  return std::fabs(longitude) > kPositionGiven || std::fabs(latitude) > kPositionGiven;
}

void startSegmentFrom(SRouteSolverInput& input, const SegmentForMatching& segment,
                      bool pedestrian) {
  input.startSegment.tileId = segment.tileId;
  input.startSegment.segmentIndex = segment.segmentIndex;
  input.startSegment.pointIndex = segment.pointIndex;
  input.startSegment.direction = pedestrian ? kEither : (segment.forward ? kAlong : kAgainst);
}

bool isPedestrian(const CRoute& route) {
  return route.input.routeProfile.profile == kProfilePedestrian;
}

// segDir is shifted right by one first, so segDir 8 and 9 both match segment index 4 on the same
// tile.
bool elementOnSegment(const RouteElement& element, const SegmentForMatching& segment) {
  return element.tileId == segment.tileId && (element.segDir >> 1) == segment.segmentIndex;
}

}  // namespace

// Caller holds mutex_. It only clears keepRunning, without waiting for the solver, and leaves
// cancelRequested_ to the callers.
void RouteManager::cancelRunningComputation() {
  if (computing_) {
    engineLog(EngineLogModule::Router, "Cancel the previous route");
    solver_.keepRunning.store(false);
  }
}

// Caller holds mutex_. The copy is skipped when input is pendingInput_ itself. previousId is read
// first so that with autoUniqueId the id counts on from the last posted one: 41 becomes 42
// whatever id the input carries.
void RouteManager::takeInput(const SRouteManagerInput& input) {
  const int32_t previousId = pendingInput_.uniqueId;
  if (&input != &pendingInput_) {
    static_cast<SRouteSolverInput&>(pendingInput_) = input;
    pendingInput_.trackPoints = input.trackPoints;
    pendingInput_.trackValues = input.trackValues;
    pendingInput_.positionX = input.positionX;
    pendingInput_.positionY = input.positionY;
    pendingInput_.matchedSegment = input.matchedSegment;
    pendingInput_.referenceItemIndex = input.referenceItemIndex;
  }
  pendingInput_.uniqueId = pendingInput_.autoUniqueId ? previousId + 1 : input.uniqueId;
}

// Skips the priority rule: it always replaces the pending action and stops the running
// computation.
void RouteManager::startNewComputation(const SRouteManagerInput& input) {
  std::lock_guard guard(mutex_);
  if (shuttingDown_) {
    return;
  }
  const bool track = !input.trackCoordinates.empty();
  engineLog(EngineLogModule::Router, "Start new computation. Routing mode is %d",
            input.connectionMode);
  engineLog(EngineLogModule::Router, tessara::HTTP::HttpManager::getInstance().isOnline()
                                         ? "App is online"
                                         : "App is offline");
  engineLog(EngineLogModule::Router,
            track ? "Imposed by a GPX track" : "Free route (i.e. not imposed by a track)");
  cancelRunningComputation();
  cancelRequested_ = false;
  // Only action bits are replaced, so a pending kClearAlternatives | kViaPoint (0x240) becomes
  // 0x201.
  pendingFlags_ = (pendingFlags_ & ~ManagerFlags::kActionMask) | ManagerFlags::kNewComputation;
  pendingKind_ = track ? CommandKind::kTrackRoute : CommandKind::kRoute;
  takeInput(input);
  // A command that continues a route keeps its reference and waits for the thread's next
  // wake-up.
  if (pendingInput_.continueWord == 0) {
    pendingInput_.referenceRoute.reset();
    wakeUp_.notify_all();
  }
}

// The whole pending input and the server request text are emptied, so nothing of an earlier
// command travels with the cached route's id.
void RouteManager::loadCachedRoute(int32_t uniqueId) {
  std::lock_guard guard(mutex_);
  if (shuttingDown_) {
    return;
  }
  engineLog(EngineLogModule::Router, "Load a cached route.");
  cancelRunningComputation();
  cancelRequested_ = false;
  pendingFlags_ = (pendingFlags_ & ~ManagerFlags::kActionMask) | ManagerFlags::kNewComputation;
  pendingKind_ = CommandKind::kCachedRoute;
  cachedRouteId_ = uniqueId;
  pendingInput_.reset();
  serverRequestText_.clear();
  wakeUp_.notify_all();
}

// Caller holds mutex_. Gate of the route-changing commands: it returns false and posts nothing on
// shutdown, without an exposed usable current route, or at a priority below the pending word's or
// below a running not-yet-exposed computation's. On success it merges actionBit, stops the running
// work, restarts the input from the current route and sets itemIndex to the current item's index
// or -1.
bool RouteManager::acceptCommand(float longitude, float latitude, const SegmentForMatching& segment,
                                 int32_t& itemIndex, uint32_t actionBit, int32_t actionNumber) {
  if (shuttingDown_) {
    return false;
  }
  if (!currentRoute_ || (runningFlags_ & ManagerFlags::kRouteExposed) == 0 ||
      !isUsable(currentRoute_) || priorityOf(actionBit) < priorityOfWord(pendingFlags_)) {
    engineLog(EngineLogModule::Router, "Action: %d. No valid route or too low priority.",
              actionNumber);
    return false;
  }
  // Example: a running new computation (100) that has exposed nothing yet turns away a via-point
  // command (90).
  if ((runningFlags_ & ManagerFlags::kNotExposedYet) != 0 &&
      priorityOf(actionBit) < priorityOfWord(runningFlags_)) {
    engineLog(EngineLogModule::Router,
              "Action: %d. Priority too low to interrupt the current "
              "(not-exposed-yet-)calculation.",
              actionNumber);
    return false;
  }

  // A zero bit clears every pending bit, clear and map-update requests included.
  if (actionBit == 0) {
    pendingFlags_ = 0;
  } else {
    // A new action drops the pending one: a pending kViaPoint followed by kBlock leaves kBlock
    // with kModifiesRoute.
    if ((actionBit & (ManagerFlags::kServerLike | ManagerFlags::kActionMask)) != 0) {
      pendingFlags_ &= ~ManagerFlags::kActionMask;
    }
    if ((actionBit & ManagerFlags::kModifyingActions) != 0) {
      pendingFlags_ |= ManagerFlags::kModifiesRoute;
    }
    // Checked after the modifying bit, so an alternatives request never leaves kModifiesRoute set.
    if ((actionBit & ManagerFlags::kAlternatives) != 0) {
      pendingFlags_ &= ~ManagerFlags::kModifiesRoute;
    }
    pendingFlags_ |= actionBit;
  }
  cancelRunningComputation();
  pendingInput_.continueFromRoute(currentRoute_, actionNumber);
  if (positionGiven(longitude, latitude)) {
    pendingInput_.startGeo = {longitude, latitude};
    pendingInput_.startMercator = inputMercatorOf(longitude, latitude);
  }

  // Held shared until return, over the items, elements and profile read below.
  std::shared_lock read(currentRoute_->lock);
  itemIndex = !currentRoute_->items.empty() && currentRoute_->currentItem
                  ? static_cast<int32_t>(currentRoute_->currentItem->index)
                  : -1;
  if ((runningFlags_ & ManagerFlags::kNavigation) != 0) {
    startSegmentFrom(pendingInput_, segment, isPedestrian(*currentRoute_));
    // When itemIndex is -1, past the end or on an element of another segment, the first element on
    // the matched segment is taken; with none found itemIndex stays. Example: item 5 on segment
    // 12, with the matched segment first met at element 7, gives 7.
    if (actionNumber == kActionBlockRoadAhead) {
      const auto& elements = currentRoute_->elements;
      const bool inside = itemIndex >= 0 && static_cast<std::size_t>(itemIndex) < elements.size();
      if (!inside || !elementOnSegment(elements[itemIndex], segment)) {
        for (std::size_t i = 0; i < elements.size(); ++i) {
          if (elementOnSegment(elements[i], segment)) {
            itemIndex = static_cast<int32_t>(i);
            break;
          }
        }
      }
    }
  }
  return true;
}

// Incidents are known only to the traffic manager, which hands out no incident records for
// routing yet: every incident is unknown and nothing is posted.
bool RouteManager::blockIncident(float /*longitude*/, float /*latitude*/,
                                 const SegmentForMatching& /*segment*/, int32_t /*incidentId*/) {
  return false;
}

bool RouteManager::unblockIncident(float /*longitude*/, float /*latitude*/,
                                   const SegmentForMatching& /*segment*/, int32_t /*incidentId*/) {
  return false;
}

// Posts nothing when acceptCommand refuses; otherwise the via point goes into the input already
// restarted from the current route.
void RouteManager::addViaPoint(float longitude, float latitude, const SegmentForMatching& segment,
                               const VXViaPoint& viaPoint, int32_t afterId) {
  std::lock_guard guard(mutex_);
  int32_t itemIndex = -1;
  if (!acceptCommand(longitude, latitude, segment, itemIndex, ManagerFlags::kViaPoint,
                     kActionAddVia)) {
    return;
  }
  engineLog(EngineLogModule::Router, "Add via point (%f, %f)  unique Id %d after via %d",
            viaPoint.longitude, viaPoint.latitude, viaPoint.identifier, afterId);
  pendingInput_.addViaPoint(viaPoint, afterId);
  pendingKind_ = CommandKind::kRoute;
  wakeUp_.notify_all();
}

// Same kViaPoint priority as an addition, so a pending addition and a removal may replace each
// other.
void RouteManager::removeViaPoint(float longitude, float latitude,
                                  const SegmentForMatching& segment, int32_t viaPointId) {
  std::lock_guard guard(mutex_);
  int32_t itemIndex = -1;
  if (!acceptCommand(longitude, latitude, segment, itemIndex, ManagerFlags::kViaPoint,
                     kActionRemoveVia)) {
    return;
  }
  engineLog(EngineLogModule::Router, "Remove via point with client id %d", viaPointId);
  pendingInput_.removeViaPoint(viaPointId);
  pendingKind_ = CommandKind::kRoute;
  wakeUp_.notify_all();
}

void RouteManager::blockRoads(float longitude, float latitude, const SegmentForMatching& segment,
                              int32_t metres) {
  std::lock_guard guard(mutex_);
  int32_t itemIndex = -1;
  if (!acceptCommand(longitude, latitude, segment, itemIndex, ManagerFlags::kBlock,
                     kActionBlockRoadAhead)) {
    return;
  }
  // Example: with no current item itemIndex is -1 and the block starts at element 0.
  const int32_t first = std::max(itemIndex, 0);
  engineLog(EngineLogModule::Router, "Block previous route from segment %d for %d meters", first,
            metres);
  const bool carFastest = currentRoute_->input.routeProfile.profile == kProfileCarFastest;
  pendingInput_.addRoutePiece(currentRoute_, 0, first, metres,
                              carFastest ? kBlockFactorCarFastest : kBlockFactorOther);
  pendingKind_ = CommandKind::kRoute;
  wakeUp_.notify_all();
}

void RouteManager::unblockAllRoads(float longitude, float latitude,
                                   const SegmentForMatching& segment) {
  std::lock_guard guard(mutex_);
  int32_t itemIndex = -1;
  if (!acceptCommand(longitude, latitude, segment, itemIndex, ManagerFlags::kUnblockAll,
                     kActionUnblockAll)) {
    return;
  }
  engineLog(EngineLogModule::Router, "UnBlock all segments");
  bool nothingBlocked = false;
  {
    std::shared_lock read(currentRoute_->lock);
    nothingBlocked = currentRoute_->input.routeReferences.empty();
  }
  // Only logged: the unblock is posted and the thread woken all the same.
  if (nothingBlocked) {
    engineLog(EngineLogModule::Router, "Nothing to UnBlock");
  }
  pendingInput_.removeRoadBlocks();
  pendingKind_ = CommandKind::kRoute;
  wakeUp_.notify_all();
}

// Runs its own checks instead of acceptCommand: it needs an exposed current route or a given
// route, and it yields to any pending new computation, route change, reachable area or server-like
// request.
void RouteManager::requestRerouting(float longitude, float latitude,
                                    const SegmentForMatching& segment,
                                    const std::shared_ptr<CRoute>& route, int32_t reason,
                                    IRouteReceiver* requester) {
  std::lock_guard guard(mutex_);
  // Stored before every check, so even a refused request leaves this requester to be told at the
  // next signalClients.
  rerouteRequester_ = requester;
  if (shuttingDown_) {
    return;
  }
  engineLog(EngineLogModule::Router, "Start a rerouting");
  const bool currentExposed = currentRoute_ && (runningFlags_ & ManagerFlags::kRouteExposed) != 0;
  if (!currentExposed && !route) {
    engineLogError(EngineLogModule::Router, "No route to reroute from.");
    return;
  }
  // A posted reachable area would be lost with its flag left set, so that no later area
  // request would ever be computed; a posted server-like request would never be answered.
  if (outranksRerouting(pendingFlags_) || pendingKind_ == CommandKind::kDriveHull ||
      pendingKind_ == CommandKind::kServerLike) {
    engineLogError(EngineLogModule::Router,
                   "Rerouting not accepted: a route calculation command was already given.");
    return;
  }
  if ((runningFlags_ & ManagerFlags::kNotExposedYet) != 0 && outranksRerouting(runningFlags_)) {
    engineLogError(EngineLogModule::Router,
                   "Rerouting asked. Priority too low to interrupt the current "
                   "(not-exposed-yet-)calculation.");
    return;
  }

  // Action bits and kModifiesRoute are replaced; a pending kRerouting | kClearAlternatives (0x208)
  // becomes 0x20C.
  pendingFlags_ = (pendingFlags_ & ~(ManagerFlags::kActionMask | ManagerFlags::kModifiesRoute)) |
                  ManagerFlags::kRerouting | ManagerFlags::kModifiesRoute;
  cancelRunningComputation();
  const std::shared_ptr<CRoute>& from = route ? route : currentRoute_;
  pendingInput_.continueFromRoute(
      from, reason == kReasonTrafficChange ? kActionTrafficChange : kActionLeftRoute);

  // Unlike acceptCommand, the start is always overwritten, even with (0, 0).
  pendingInput_.startGeo = {longitude, latitude};
  pendingInput_.startMercator = inputMercatorOf(longitude, latitude);
  // Only a given route is checked; rerouting from currentRoute_ leaves pedestrian false, so the
  // direction follows the segment's forward flag.
  bool pedestrian = false;
  if (route) {
    std::shared_lock read(route->lock);
    pedestrian = isPedestrian(*route);
  }
  startSegmentFrom(pendingInput_, segment, pedestrian);
  pendingInput_.destinationSegment.reset();
  pendingInput_.destinationSegment.direction = kEither;

  pendingInput_.positionX = pendingInput_.startMercator[0];
  pendingInput_.positionY = pendingInput_.startMercator[1];
  pendingInput_.matchedSegment = segment;
  pendingInput_.referenceItemIndex = findRouteItemIndex(longitude, latitude, segment, from);

  // The track is kept only if complete: elements present, a non-empty and even coordinate count,
  // non-negative duration and length, and both piece points set; otherwise a free route is posted.
  const bool usableTrack =
      !pendingInput_.trackElements.empty() && !pendingInput_.trackCoordinates.empty() &&
      pendingInput_.trackCoordinates.size() % 2 == 0 && pendingInput_.trackDuration >= 0.0f &&
      pendingInput_.trackLength >= 0.0f && pendingInput_.pieceFirstPoint >= 0 &&
      pendingInput_.pieceLastPoint >= 0;
  pendingKind_ = usableTrack ? CommandKind::kTrackRoute : CommandKind::kRoute;
  // Otherwise useLiveTraffic stays as continueFromRoute left it.
  if (reason == kReasonTrafficChange) {
    pendingInput_.routeProfile.useLiveTraffic = true;
  }
  wakeUp_.notify_all();
}

// The requester is cleared even on shutdown. onlyAlternatives 0 posts the clearing of all routes,
// and any other value only that of the alternatives; kCancel replaces the posted kind while
// pending action bits stay.
void RouteManager::cancelComputation(int32_t onlyAlternatives) {
  std::lock_guard guard(mutex_);
  rerouteRequester_ = nullptr;
  if (shuttingDown_) {
    return;
  }
  routeState_ = kRouteStateCancelled;
  if (computing_) {
    engineLog(EngineLogModule::Router, "Cancel the route calculation");
    // Alternatives alone end without stopping the main route's computation.
    if (onlyAlternatives != 1 || (runningFlags_ & ManagerFlags::kAlternatives) != 0) {
      solver_.keepRunning.store(false);
    }
    cancelRequested_ = true;
  }
  pendingFlags_ |= onlyAlternatives == 0
                       ? ManagerFlags::kClearRoutes | ManagerFlags::kClearAlternatives
                       : ManagerFlags::kClearAlternatives;
  pendingKind_ = CommandKind::kCancel;
  wakeUp_.notify_all();
}

// Like a full cancel but posting kMapUpdate; clear bits and the requester are left alone.
void RouteManager::cancelForMapUpdate() {
  std::lock_guard guard(mutex_);
  if (shuttingDown_) {
    return;
  }
  routeState_ = kRouteStateCancelled;
  if (computing_) {
    engineLog(EngineLogModule::Router, "Cancel the route calculation due to map-update");
    solver_.keepRunning.store(false);
    cancelRequested_ = true;
  }
  pendingFlags_ |= ManagerFlags::kMapUpdate;
  pendingKind_ = CommandKind::kMapUpdate;
  wakeUp_.notify_all();
}

// Skips the priority rule and keeps pending action bits, since kDriveHull lies outside
// kActionMask. The input is always replaced; running work is stopped only when kDriveHull is not
// among the running flags, and otherwise the request waits for the thread's next wake-up.
void RouteManager::startDriveHullComputation(const SRouteManagerInput& request) {
  std::lock_guard guard(mutex_);
  if (shuttingDown_) {
    return;
  }
  engineLog(EngineLogModule::Router, "Start new DriveHull computation. Routing mode is %d",
            request.connectionMode);
  pendingFlags_ |= ManagerFlags::kDriveHull;
  pendingKind_ = CommandKind::kDriveHull;
  takeInput(request);
  pendingInput_.referenceRoute.reset();
  if (!computing_) {
    wakeUp_.notify_all();
  } else if ((runningFlags_ & ManagerFlags::kDriveHull) == 0) {
    solver_.keepRunning.store(false);
    wakeUp_.notify_all();
  } else {
    engineLog(EngineLogModule::Router,
              "DriveHull not started because a DriveHull computation is already in progress.");
  }
}
