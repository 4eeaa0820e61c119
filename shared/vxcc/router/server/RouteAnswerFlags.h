#pragma once

#include <cstdint>

// Which parts the route writer puts into a route object of an answer. The request readers
// set them from the request's options; the writer only reads them.
namespace RouteAnswerFlags {
// "routePoints" and "gpsBBox".
inline constexpr uint32_t kPoints = 0x1;
// "start_point", "destination_point" and "pages".
inline constexpr uint32_t kTiles = 0x2;
// As kTiles, each page with its "crossPages".
inline constexpr uint32_t kFullTiles = 0x4;
// "advisor".
inline constexpr uint32_t kAdvice = 0x8;
// "routeMortonPoints".
inline constexpr uint32_t kMortonPoints = 0x10;
// "routeMercatorPoints".
inline constexpr uint32_t kMercatorPoints = 0x20;
// "routeCountries".
inline constexpr uint32_t kCountries = 0x40;
// "corridorPages".
inline constexpr uint32_t kCorridorPages = 0x80;
// "routeCountries" entries as {"code": …} objects instead of plain strings.
inline constexpr uint32_t kCountryObjects = 0x100;
// "debug" with the echo of the route profile.
inline constexpr uint32_t kDebug = 0x200;
// Points carry "e", pages "terrain"; "routeElevationPoints" when neither points nor tiles
// are asked for.
inline constexpr uint32_t kElevation = 0x400;
// "routeSegments".
inline constexpr uint32_t kSegments = 0x800;
// "context", with kTiles or kFullTiles only.
inline constexpr uint32_t kContext = 0x1000;
// Pages carry "segDirs" and "segTimes" instead of "inSegDir" and "outSegDir".
inline constexpr uint32_t kPageSegments = 0x2000;
// "incidents".
inline constexpr uint32_t kIncidents = 0x4000;

// Either of the two tile parts: pages with the route's start and destination points.
inline constexpr uint32_t kAnyTiles = kTiles | kFullTiles;
}  // namespace RouteAnswerFlags
