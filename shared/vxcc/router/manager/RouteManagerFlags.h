#pragma once

#include <cstdint>

// The bits of the route manager's two flag words: runningFlags (the work in progress) and
// pendingFlags (the posted command the routing thread has not taken yet). Both share the
// action bits; some bits mean something in one word only.
namespace ManagerFlags {
// Pending: a new computation or a cached route is posted. Running: a new computation runs.
inline constexpr uint32_t kNewComputation = 0x1;
// Pending only: the posted work computes alternatives; merging it clears kModifiesRoute.
inline constexpr uint32_t kAlternatives = 0x2;
// The work modifies the current route.
inline constexpr uint32_t kModifiesRoute = 0x4;
inline constexpr uint32_t kRerouting = 0x8;
// Block or unblock a traffic incident, block the road ahead.
inline constexpr uint32_t kBlock = 0x10;
inline constexpr uint32_t kUnblockAll = 0x20;
// Add or remove a via point.
inline constexpr uint32_t kViaPoint = 0x40;
// Running only: a route has been exposed; currentRoute is valid.
inline constexpr uint32_t kRouteExposed = 0x80;
// Clear all routes (posted together with kClearAlternatives), clear the alternatives.
inline constexpr uint32_t kClearRoutes = 0x100;
inline constexpr uint32_t kClearAlternatives = 0x200;
// A reachable-area computation is posted or runs.
inline constexpr uint32_t kDriveHull = 0x400;
// A reachable area has been computed and exposed.
inline constexpr uint32_t kDriveHullExposed = 0x800;
inline constexpr uint32_t kDriveHullCancel = 0x1000;
// Running only: the host follows the current route; commands take the matched position.
inline constexpr uint32_t kNavigation = 0x2000;
// Running only: the running computation has not exposed a route yet.
inline constexpr uint32_t kNotExposedYet = 0x4000;
inline constexpr uint32_t kServerLike = 0x8000;
inline constexpr uint32_t kMapUpdate = 0x10000;

// The action bits the priority rule reads.
inline constexpr uint32_t kActionMask = 0x7b;
// Rerouting, incident, unblock-all and via-point actions: the work modifies the route.
inline constexpr uint32_t kModifyingActions = 0x78;
// The posted bits the routing thread takes over into the running word.
inline constexpr uint32_t kTakenOver = 0x1177B;
// The running states a command posted outside kTakenOver leaves: a route or an area shown,
// navigation.
inline constexpr uint32_t kKeptStates = kRouteExposed | kDriveHullExposed | kNavigation;
}  // namespace ManagerFlags

// What the routing thread is to do with the posted command (pendingKind).
namespace CommandKind {
inline constexpr int kNone = 0;
// Posted by the routing thread itself: a reachable area waits for its missing tiles.
inline constexpr int kTileRetry = 1;
inline constexpr int kServerLike = 2;
inline constexpr int kRoute = 3;
inline constexpr int kCachedRoute = 4;
inline constexpr int kTrackRoute = 5;
inline constexpr int kDriveHull = 6;
inline constexpr int kCancel = 7;
inline constexpr int kDriveHullCancel = 8;
inline constexpr int kMapUpdate = 9;
}  // namespace CommandKind

// Continue words of a computation's input that the routing thread and its signalling read.
namespace ContinueWord {
inline constexpr int32_t kNone = 0;
// An alternative route; a failed one is not reported.
inline constexpr int32_t kAlternative = 1;
// A rerouting after a traffic change, as posted.
inline constexpr int32_t kTrafficRerouting = 7;
// The same when the reference route could not be re-timed: computed afresh, not reported.
inline constexpr int32_t kTrafficRecomputed = 8;
}  // namespace ContinueWord
