#pragma once

#include <cstddef>
#include <string>

// Function types of the callback slots; the setter and every invoker of a slot use
// the same type. Slot 27's type lives with the registry, which the HTTP client fills.

// Slots 0, 1, 2, 4, 5, 6: all routes computed, the engine needs to go online, search
// results ready, a rerouting has started, map version check done, traffic info refreshed.
using VXNotifyCallback = void (*)();
// Slot 7: 1 while the view keeps changing, 0 once it has been still for over 3 s.
using VXRequestRenderCallback = void (*)(int viewChanging);
// Slot 8: the id of the style whose parse finished.
using VXParseStyleCompleteCallback = void (*)(int styleId);
// Slot 10: seconds waited so far for the route server's answer.
using VXRouteComputationHangingCallback = void (*)(int secondsWaited);
// Slot 11: the map version whose metadata is ready.
using VXMetadataReadyCallback = void (*)(int version);
// Slot 13: the new GPS accuracy level (1 poor, 2 medium, 3 good).
using VXGpsAccuracyChangedCallback = void (*)(int level);
// Slot 16: the id of the floating-car-data trip that just started.
using VXFcdTripStartedCallback = void (*)(const std::string& tripId);
// Slot 26: the server-like JSON answer and the integer route management passes with it.
using VXServerLikeComputationCompleteCallback = void (*)(const char* answer, int value);
// Slot 28: a view animation of `channel` (1 centre, 2 zoom, 4 rotation, 8 heading)
// has finished; `inertia` tells whether it was a fling.
using VXAnimationsFinishedCallback = void (*)(int channel, bool inertia);
// Slot 29: the elevation tile asked for a position arrived (success 1) or failed (0).
using VXTerrainTileDownloadedCallback = void (*)(int terrainTileId, int success);
// Slot 34: a tile file arrived: kind (1 place, 2 road, 4 shape, 8 a key of kind 3), tile
// id, map version.
using VXTileDownloadedCallback = void (*)(int kind, int tileId, int version);
// Slot 36: answer code, route id, distance in metres, time in seconds, and 1 for the
// route's final report or 0 for the early one that lets navigation start.
using VXRouteCompleteCallback = void (*)(int code, int routeId, int distance, int time,
                                         int finalNotification);
// Slot 9: the box of the reachable area just computed, minimum x, minimum y, maximum x,
// maximum y in Mercator units; all 0 when it failed.
using VXDriveHullCompleteCallback = void (*)(const int* box);
// Slot 23: whether the floating-car-data recorder's upload was accepted.
using VXFcdRecorderCallback = void (*)(bool sent);

inline constexpr std::size_t kAllRoutesCompletedSlot = 0;
inline constexpr std::size_t kNeedOnlineConnectionSlot = 1;
inline constexpr std::size_t kSearchSlot = 2;
inline constexpr std::size_t kReroutingSlot = 4;
inline constexpr std::size_t kUpdateMapVersionSlot = 5;
inline constexpr std::size_t kTrafficInfoRefreshedSlot = 6;
inline constexpr std::size_t kRequestRenderSlot = 7;
inline constexpr std::size_t kParseStyleCompleteSlot = 8;
// Engine-internal: no interface setter reaches it.
inline constexpr std::size_t kDriveHullCompleteSlot = 9;
inline constexpr std::size_t kOnlineRouteComputationHangingSlot = 10;
inline constexpr std::size_t kMetadataIsReadySlot = 11;
inline constexpr std::size_t kGpsAccuracyChangedSlot = 13;
inline constexpr std::size_t kFcdTripStartedSlot = 16;
// Engine-internal: no interface setter reaches it.
inline constexpr std::size_t kFcdRecorderSlot = 23;
inline constexpr std::size_t kServerLikeComputationCompleteSlot = 26;
inline constexpr std::size_t kAnimationsFinishedSlot = 28;
inline constexpr std::size_t kTerrainTileForPositionDownloadedSlot = 29;
inline constexpr std::size_t kTileDownloadedSlot = 34;
inline constexpr std::size_t kRouteCompleteSlot = 36;
