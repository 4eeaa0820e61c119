#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/formats/SegmentForMatching.h"
#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "shared/vxcc/router/manager/SRouteManagerInput.h"
#include "shared/vxcc/router/route/CRoute.h"

class CompiledMapTiles;
class RouteManager;

// A route along a drive's path exactly as drivegen walked it, so that checks can follow a route
// that a solver route between the same ends might leave by a turn.

// One line of a drive's PREFIX.path: a directional segment of a road tile and its length.
struct DrivePathSegment {
  int32_t tileId = 0;
  int32_t segmentIndex = 0;
  // Travelled from the segment's first point to its last.
  bool forward = true;
  double lengthMetres = 0.0;
};

// A via point at the end of one of the route's items.
struct DriveRouteVia {
  std::size_t afterItem = 0;
  int32_t identifier = 0;
};

struct DriveRouteOptions {
  // The drive's speed in metres per second, for the items' times and the duration.
  double speed = 12.0;
  // The route's folder is made under this root (none when empty).
  std::string folderRoot;
  std::vector<DriveRouteVia> vias;
  // Where the drive starts and ends: the first item is cut at the start's foot on it and the
  // last at the end's, which becomes the destination. The path's ends when unset.
  std::optional<MercatorPosition> start;
  std::optional<MercatorPosition> end;
};

// YPK_DATA_DIR's compiled maps and the prefix of one of its drives ("harbour", "detour",
// "tunnel"): PREFIX.log, PREFIX.truth.log, PREFIX.path.
std::string compiledMapsFolder();
std::string drivePrefix(const std::string& name);

// Reads a PREFIX.path file. False with `error` set when it cannot be read or a line is not
// "tile segment direction length".
bool readDrivePath(const std::string& file, std::vector<DrivePathSegment>& path,
                   std::string& error);

// Every position of a position log (PREFIX.log, PREFIX.truth.log) in the order written. False
// with `error` set when it cannot be opened.
bool readDriveLog(const std::string& file, std::vector<GpsPosition>& positions,
                  std::string& error);

// The first and last positions of a position log (PREFIX.truth.log) in world units. False
// with `error` set when it cannot be read or holds no position.
bool readDriveEnds(const std::string& file, MercatorPosition& first, MercatorPosition& last,
                   std::string& error);

// Every segment of the map's road tiles, as the road tile's candidate builder describes them.
// False with `error` set when a road tile cannot be read.
bool readRoadSegments(const CompiledMapTiles& tiles, std::vector<SegmentForMatching>& segments,
                      std::string& error);

// The road tiles' segments of the path, one per path line, as the road tile's candidate
// builder describes them (points from node A, tunnel bit, country). False with `error` set
// when a road tile cannot be read or a segment is not in the road tiles.
bool findPathSegments(const CompiledMapTiles& tiles, const std::vector<DrivePathSegment>& path,
                      std::vector<SegmentForMatching>& segments, std::string& error);

// The route along the path over the map's road tiles: one item per path segment with the
// segment's points in travel order (the first and last cut at the options' start and end),
// its country and tunnel bit, and what remains of the route after its start at the drive's
// speed; the elements, points, box and totals; status 0,
// computed on the device, complete, car fastest. Null with `error` set when the path is empty,
// a segment is not in the road tiles or a via point lies past the items.
std::shared_ptr<CRoute> makeDriveRoute(const CompiledMapTiles& tiles,
                                       const std::vector<DrivePathSegment>& path,
                                       const DriveRouteOptions& options, std::string& error);
// The same from a drive's prefix over the compiled maps, starting and ending where the drive's
// true positions (PREFIX.truth.log) do unless the options say otherwise.
std::shared_ptr<CRoute> makeDriveRoute(const std::string& prefix, const DriveRouteOptions& options,
                                       std::string& error);

// Hands the route to the manager as a finished computation: it becomes the current route.
void publishDriveRoute(RouteManager& manager, const std::shared_ptr<CRoute>& route);

// Holds the manager's routing thread at the start of a computation (its test hook), so that
// commands posted later stay pending where tests can read them. False when the thread did not
// arrive within the patience.
bool holdRoutingThread(RouteManager& manager);

// A position of a drive in world units.
MercatorPosition worldOf(const GpsPosition& position);

// Where a point lies along a route: the nearest item among the few from `first` on (a drive
// walks the route forward), the distance to it in world units and the metres left to the
// destination from the point's foot on it.
struct RoutePlace {
  std::size_t item = 0;
  float distance = 0.0f;
  double remainingMetres = 0.0;
};
RoutePlace placeOnRoute(const CRoute& route, MercatorPosition point, std::size_t first);
