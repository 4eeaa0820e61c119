/*
 * Builds test routes from recorded drives. A drive's .path file lists road segments by tile and
 * index, with direction and length. findPathSegments pulls their geometry from the compiled road
 * tiles. makeDriveRoute turns them into a finished CRoute with items, elements, a flat point list,
 * via points and solver input, trimming the first and last items to where the drive starts and
 * ends. Other helpers read position logs, publish a route to a RouteManager, hold its routing
 * thread, and locate a position on a route from a given item on.
 */
#include "tests/support/DriveRoute.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <utility>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/base/projection/PolylineDistance.h"
#include "shared/vxcc/data/formats/CountryCodeTable.h"
#include "shared/vxcc/data/formats/SegmentForMatching.h"
#include "shared/vxcc/positioning/records/PositionLogger.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/route/RouteUniqueId.h"
#include "tools/maptiles/CompiledMapTiles.h"

namespace {

// The tree levels of the road tiles the matcher buffers, as drivegen reads them.
constexpr int32_t kRoadLevels = 5;

// Truncates toward zero: 25 m at 10 m/s gives 2 s.
int32_t wholeSeconds(double metres, double speed) {
  return static_cast<int32_t>(metres / speed);
}

// Zero for fewer than two points.
double polylineMetres(const std::vector<MercatorPosition>& points) {
  double metres = 0.0;
  for (std::size_t k = 1; k < points.size(); ++k) {
    metres += geoDistanceMeters(points[k - 1], points[k]);
  }
  return metres;
}

// The foot of P on the polyline's nearest piece, and that piece's end vertex.
std::pair<MercatorPosition, std::size_t> footOnPolyline(const std::vector<MercatorPosition>& points,
                                                        MercatorPosition p) {
  // The index is raised to at least 1 so that end - 1 names a point.
  const std::size_t end = std::max<std::size_t>(
      nearestPolylineSegment(p, points.data(), points.size()), 1);
  const MercatorPosition a = points[end - 1];
  const MercatorPosition b = points[end];
  const double dx = static_cast<double>(b.x) - a.x;
  const double dy = static_cast<double>(b.y) - a.y;
  const double squared = dx * dx + dy * dy;
  // The projection's share along the piece, clamped to its ends: a = (0, 0), b = (10, 0) and p =
  // (4, 3) give t = 0.4 and foot (4, 0). A zero-length piece gives t = 0.
  const double t =
      squared == 0.0
          ? 0.0
          : std::clamp(((static_cast<double>(p.x) - a.x) * dx + (static_cast<double>(p.y) - a.y) * dy) /
                           squared,
                       0.0, 1.0);
  return {{static_cast<int32_t>(std::lround(a.x + t * dx)),
           static_cast<int32_t>(std::lround(a.y + t * dy))},
          end};
}

// Drops the points before P's foot, which becomes the first point.
void cutFront(std::vector<MercatorPosition>& points, MercatorPosition p) {
  const auto [foot, end] = footOnPolyline(points, p);
  // Keeps the piece's start as the first point, which the foot then replaces. When the foot lands
  // on the piece's end, the duplicate is dropped, but only while more than two points remain.
  points.erase(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(end) - 1);
  points.front() = foot;
  if (points.size() > 2 && points[1] == foot) {
    points.erase(points.begin());
  }
}

// Drops the points after P's foot, which becomes the last point.
void cutBack(std::vector<MercatorPosition>& points, MercatorPosition p) {
  const auto [foot, end] = footOnPolyline(points, p);
  // Keeps the points up to the piece's end, which the foot replaces. A foot on the piece's start
  // leaves two equal last points, and one is dropped while more than two remain.
  points.resize(end + 1);
  points.back() = foot;
  if (points.size() > 2 && points[end - 1] == foot) {
    points.pop_back();
  }
}

std::string dataFolder() {
  const char* data = std::getenv("YPK_DATA_DIR");
  // With the variable unset, the folders start at the filesystem root, as in /maps.
  return data != nullptr ? data : "";
}

}  // namespace

std::string compiledMapsFolder() {
  return dataFolder() + "/maps";
}

std::string drivePrefix(const std::string& name) {
  return dataFolder() + "/drives/" + name;
}

bool readRoadSegments(const CompiledMapTiles& tiles, std::vector<SegmentForMatching>& segments,
                      std::string& error) {
  std::vector<CompiledMapTiles::Tile<RoadTile>> roads;
  if (!tiles.roads(CompiledMapTiles::kWorld, kRoadLevels, roads, error)) {
    return false;
  }
  // Clears the output, then appends each tile's segments in the order the tiles come back.
  segments.clear();
  for (const CompiledMapTiles::Tile<RoadTile>& tile : roads) {
    // Every segment of the tile lies within an unbounded radius of its corner.
    tile.decoded->collectSegmentsForMatching(tiles.attributes(), static_cast<int32_t>(tile.id),
                                             tile.decoded->box.x0, tile.decoded->box.y0,
                                             std::numeric_limits<float>::infinity(), segments);
  }
  return true;
}

bool findPathSegments(const CompiledMapTiles& tiles, const std::vector<DrivePathSegment>& path,
                      std::vector<SegmentForMatching>& segments, std::string& error) {
  using SegmentKey = std::pair<int32_t, int32_t>;
  std::map<SegmentKey, SegmentForMatching> found;
  for (const DrivePathSegment& step : path) {
    // One placeholder per wanted key; a step repeated in the path shares one entry.
    found[{step.tileId, step.segmentIndex}] = SegmentForMatching();
  }
  std::vector<SegmentForMatching> collected;
  if (!readRoadSegments(tiles, collected, error)) {
    return false;
  }
  for (SegmentForMatching& segment : collected) {
    const auto wanted = found.find({segment.tileId, segment.segmentIndex});
    if (wanted != found.end()) {
      // One pass over every road segment fills all the placeholders, moving each wanted segment
      // out of collected.
      wanted->second = std::move(segment);
    }
  }
  segments.clear();
  for (const DrivePathSegment& step : path) {
    const SegmentForMatching& segment = found.at({step.tileId, step.segmentIndex});
    // A tileId of -1 marks a placeholder that no road tile filled.
    if (segment.tileId == -1) {
      error = "segment " + std::to_string(step.segmentIndex) + " of road tile " +
              std::to_string(step.tileId) + " is not in the road tiles";
      return false;
    }
    // Output follows the path's order, repeats included.
    segments.push_back(segment);
  }
  return true;
}

bool readDrivePath(const std::string& file, std::vector<DrivePathSegment>& path,
                   std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot read " + file;
    return false;
  }
  path.clear();
  std::string line;
  // Each line must hold exactly tileId, segmentIndex, direction (1 forward, 0 backward) and a
  // finite, non-negative length. A blank line or an extra field fails with file:line, and an empty
  // file gives an empty path and true.
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream fields(line);
    DrivePathSegment segment;
    int direction = -1;
    std::string rest;
    if (!(fields >> segment.tileId >> segment.segmentIndex >> direction >> segment.lengthMetres) ||
        (fields >> rest) || (direction != 0 && direction != 1) || segment.tileId < 0 ||
        segment.segmentIndex < 0 || !std::isfinite(segment.lengthMetres) ||
        segment.lengthMetres < 0.0) {
      error = file + ":" + std::to_string(number) + ": not a path line";
      return false;
    }
    segment.forward = direction == 1;
    path.push_back(segment);
  }
  return true;
}

std::shared_ptr<CRoute> makeDriveRoute(const CompiledMapTiles& tiles,
                                       const std::vector<DrivePathSegment>& path,
                                       const DriveRouteOptions& options, std::string& error) {
  if (path.empty()) {
    error = "the path is empty";
    return nullptr;
  }
  if (!std::isfinite(options.speed) || options.speed <= 0.0) {
    error = "the speed is not above 0";
    return nullptr;
  }
  for (const DriveRouteVia& via : options.vias) {
    // afterItem indexes the path's items, so it must be below their count.
    if (via.afterItem >= path.size()) {
      error = "a via point lies past the route's items";
      return nullptr;
    }
  }
  std::vector<SegmentForMatching> segments;
  if (!findPathSegments(tiles, path, segments, error)) {
    return nullptr;
  }

  // Each item's points in travel order and its length, the ends cut where the drive starts
  // and ends; a cut keeps the part of the tile's length that the kept points measure.
  std::vector<std::vector<MercatorPosition>> itemPoints;
  std::vector<double> itemLength;
  for (std::size_t k = 0; k < path.size(); ++k) {
    std::vector<MercatorPosition> points = segments[k].points;
    if (!path[k].forward) {
      std::reverse(points.begin(), points.end());
    }
    // Measured before the cuts, so that the kept share of the tile's length can be worked out
    // below.
    const double whole = polylineMetres(points);
    if (k == 0 && options.start) {
      cutFront(points, *options.start);
    }
    if (k + 1 == path.size() && options.end) {
      cutBack(points, *options.end);
    }
    // Scales the tile's length by the kept share of the points' length: a 120 m segment whose 100
    // m of points is cut to 40 m counts 48 m.
    itemLength.push_back(whole > 0.0 ? segments[k].lengthMetres * polylineMetres(points) / whole
                                     : segments[k].lengthMetres);
    itemPoints.push_back(std::move(points));
  }

  auto route = std::make_shared<CRoute>(generateRouteUniqueId(), options.folderRoot);
  double routeLength = 0.0;
  for (const double length : itemLength) {
    routeLength += length;
  }
  const double speed = options.speed;

  std::vector<double> lengthAtEnd;
  double driven = 0.0;
  for (std::size_t k = 0; k < path.size(); ++k) {
    const DrivePathSegment& step = path[k];
    const SegmentForMatching& segment = segments[k];
    auto item =
        std::make_shared<RouteItem>(step.tileId, step.segmentIndex << 1 | (step.forward ? 1 : 0));
    item->index = static_cast<uint32_t>(k);
    item->points = std::move(itemPoints[k]);
    // Counts from this item's start: the total less what the earlier items cover, truncated to
    // whole metres and whole seconds.
    item->distanceToDestination = static_cast<int32_t>(routeLength - driven);
    item->timeToDestination = wholeSeconds(routeLength - driven, speed);
    const std::string_view country = CountryCodeTable::codeOf(segment.countryCode);
    // Copies at most the code's first two characters.
    for (std::size_t c = 0; c < 2 && c < country.size(); ++c) {
      item->countryCode[c] = country[c];
    }
    item->attributeFlag5 = segment.inTunnel ? 1 : 0;
    item->nameTextId = segment.nameTextId;

    // The points after the first continue from the previous item's last point.
    const std::size_t first = route->mercatorPoints.empty() ? 0 : 1;
    for (std::size_t p = first; p < item->points.size(); ++p) {
      // mercatorPoints holds x and y in turn, and the box grows with each point added.
      route->mercatorPoints.push_back(item->points[p].x);
      route->mercatorPoints.push_back(item->points[p].y);
      route->mercBBox.add(item->points[p]);
    }
    driven += itemLength[k];
    lengthAtEnd.push_back(driven);

    RouteElement element;
    element.segDir = item->segDir;
    element.tileId = step.tileId;
    element.nameTextId = segment.nameTextId;
    // Cumulative metres through the end of this item.
    element.distance = static_cast<int32_t>(driven);
    element.pointIndex = static_cast<int32_t>(route->mercatorPoints.size()) - 1;
    route->elements.push_back(element);
    route->items.push_back(std::move(item));
  }

  SRouteSolverInput input;
  input.routeProfile.reset();
  // The first item's first point and the last item's last point, both after any cuts.
  const MercatorPosition start = route->items.front()->points.front();
  const MercatorPosition destination = route->items.back()->points.back();
  input.startMercator = {start.x, start.y};
  input.destinationMercator = {destination.x, destination.y};
  input.startGeo = inputGeoOf(input.startMercator);
  input.destinationGeo = inputGeoOf(input.destinationMercator);
  for (const DriveRouteVia& via : options.vias) {
    const RouteItem& item = *route->items[via.afterItem];
    // A via lies at the last point of item afterItem; its distance and time cover the route up to
    // the end of that item.
    const MercatorPosition place = item.points.back();
    ViaPointEntry entry;
    entry.identifier = via.identifier;
    entry.mercatorX = place.x;
    entry.mercatorY = place.y;
    const std::array<float, 2> geo = inputGeoOf({place.x, place.y});
    entry.longitude = geo[0];
    entry.latitude = geo[1];
    entry.callerLongitude = geo[0];
    entry.callerLatitude = geo[1];
    entry.viaState = 1;
    entry.segDir = route->elements[via.afterItem].globalSegmentId();
    entry.distanceToVia = static_cast<int32_t>(lengthAtEnd[via.afterItem]);
    entry.timeToVia = wholeSeconds(lengthAtEnd[via.afterItem], speed);
    input.viaPoints.push_back(entry);
    route->viaInfo.push_back(entry);
  }
  input.viaPointCounter = static_cast<int32_t>(input.viaPoints.size());
  route->viaCount = static_cast<int32_t>(route->viaInfo.size());
  route->setInput(input);

  route->contentFlags =
      CRoute::kElementsContent | CRoute::kMercatorPointsContent | CRoute::kItemsContent;
  route->routeLength = static_cast<float>(routeLength);
  // Duration in seconds is left unrounded, unlike the truncated item times.
  route->duration = static_cast<float>(routeLength / speed);
  route->durationNoTraffic = route->duration;
  route->source = CRouterOutput::kSourceOnboard;
  route->setStatus(eSUCCESS);
  route->finalize();
  return route;
}

// Reads positions until readPosition stops. A file that will not open fails, and an empty log
// gives no positions and true.
bool readDriveLog(const std::string& file, std::vector<GpsPosition>& positions,
                  std::string& error) {
  PositionLogger log(file, BaseLogger::Read);
  if (!log.open()) {
    error = "cannot read " + file;
    return false;
  }
  positions.clear();
  GpsPosition position;
  while (log.readPosition(position)) {
    positions.push_back(position);
  }
  return true;
}

bool readDriveEnds(const std::string& file, MercatorPosition& first, MercatorPosition& last,
                   std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot read " + file;
    return false;
  }
  bool any = false;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // "latitude longitude, course, ..." as the position log writes it.
    std::istringstream fields(line);
    double latitude = 0.0;
    double longitude = 0.0;
    // Each line must start with latitude then longitude; one bad line fails the whole file.
    if (!(fields >> latitude >> longitude) || !std::isfinite(latitude) ||
        !std::isfinite(longitude)) {
      error = file + ":" + std::to_string(number) + ": not a position line";
      return false;
    }
    const vec2<double> world = gpsToMercator(longitude, latitude);
    // The cast truncates toward zero, unlike the rounding in footOnPolyline.
    last = {static_cast<int32_t>(world.x), static_cast<int32_t>(world.y)};
    if (!any) {
      first = last;
      any = true;
    }
  }
  // A file with no lines leaves first and last untouched and fails.
  if (!any) {
    error = file + " holds no position";
  }
  return any;
}

std::shared_ptr<CRoute> makeDriveRoute(const std::string& prefix, const DriveRouteOptions& options,
                                       std::string& error) {
  std::vector<DrivePathSegment> path;
  if (!readDrivePath(prefix + ".path", path, error)) {
    return nullptr;
  }
  DriveRouteOptions cut = options;
  // The truth log is read only when an end is missing, and value_or keeps any end the caller gave.
  if (!cut.start || !cut.end) {
    MercatorPosition first;
    MercatorPosition last;
    if (!readDriveEnds(prefix + ".truth.log", first, last, error)) {
      return nullptr;
    }
    cut.start = cut.start.value_or(first);
    cut.end = cut.end.value_or(last);
  }
  CompiledMapTiles tiles;
  if (!tiles.open(compiledMapsFolder(), error)) {
    return nullptr;
  }
  return makeDriveRoute(tiles, path, cut, error);
}

void publishDriveRoute(RouteManager& manager, const std::shared_ptr<CRoute>& route) {
  SRouteManagerInput input;
  // Copies only the solver-input part of the route's input; the rest of the manager input stays as
  // constructed.
  static_cast<SRouteSolverInput&>(input) = route->input;
  manager.publishRoute(route, input);
}

bool holdRoutingThread(RouteManager& manager) {
  // A reachable area is the one computation that needs no route: its start is enough.
  SRouteManagerInput area;
  area.reachRequest = true;
  area.connectionMode = 1;
  area.range = 600;
  // The latch is armed before the computation starts, and the result is what
  // waitAtComputationLatch reports after waiting up to 5 s.
  manager.armComputationLatch();
  manager.startDriveHullComputation(area);
  return manager.waitAtComputationLatch(std::chrono::seconds(5));
}

MercatorPosition worldOf(const GpsPosition& position) {
  const vec2<double> world = gpsToMercator(position.longitude, position.latitude);
  // Truncates toward zero, like readDriveEnds.
  return {static_cast<int32_t>(world.x), static_cast<int32_t>(world.y)};
}

RoutePlace placeOnRoute(const CRoute& route, MercatorPosition point, std::size_t first) {
  // A drive moves on by a few items at most between two looks.
  constexpr std::size_t kItemsAhead = 6;
  // Starts on item first with the largest float distance, so any piece found wins; only items
  // first to first + 5 are searched.
  RoutePlace place{first, std::numeric_limits<float>::max(), 0.0};
  for (std::size_t i = first; i < route.items.size() && i < first + kItemsAhead; ++i) {
    std::size_t piece = 0;
    float distance = 0.0f;
    // Keeps the item whose nearest piece is closest, and a tie goes to the earlier item.
    if (nearestPiece(point, route.items[i]->points, piece, distance) && distance < place.distance) {
      place.item = i;
      place.distance = distance;
    }
  }
  if (place.item < route.items.size()) {
    const RouteItem& item = *route.items[place.item];
    // The metres left to the destination are the item's remaining distance less the point's
    // distance from the item's start: 800 - 120 = 680. If first is past the last item,
    // remainingMetres stays 0.
    place.remainingMetres =
        item.distanceToDestination -
        distanceFromPolylineStart(point, item.points.data(), item.points.size());
  }
  return place;
}
