/*
 * Places test speed cameras on the compiled map's roads and works out how far along a drive's path
 * a point lies. roadCameras spreads cameras over all road segments. DriveCameras::load joins the
 * path's segments into one polyline in travel order, with running metres kept alongside. It then
 * puts three cameras along that polyline, one on a nearby street of another name, and one facing
 * against the drive. pathCamera and the distance methods read points_ and along_, so both are
 * built first. The off-path search runs after the along cameras exist, because it keeps its
 * distance from them, and before the against camera is added.
 */
#include "tests/support/Cameras.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "shared/vxcc/base/projection/MercatorScale.h"
#include "shared/vxcc/base/projection/PolylineDistance.h"
#include "shared/vxcc/data/formats/SegmentForMatching.h"
#include "tests/support/DriveRoute.h"
#include "tools/maptiles/CompiledMapTiles.h"

namespace {

// A camera's heading comes from a piece this long at least, so that it is the road's.
constexpr double kSteadyPieceMetres = 20.0;
// How far ahead of the last known place a car may be found on the path.
constexpr double kLookAheadMetres = 300.0;
// Streets farther than this from the path are not looked at for the off-path camera.
constexpr double kNearbyStreetMetres = 300.0;
// Points of a street are tried this far apart.
constexpr double kStreetStepMetres = 2.0;
// The off-path camera keeps this far, along the path, from the cameras on it.
constexpr double kCameraSpacingMetres = 150.0;

double metresBetween(vec2<double> a, vec2<double> b) {
  return greatCircleMetres(a.x, a.y, b.x, b.y);
}

vec2<double> pointOf(MercatorPosition p) {
  return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

// Linear mix of two points: share 0 gives a, 1 gives b, and 0.5 gives the midpoint.
vec2<double> between(MercatorPosition a, MercatorPosition b, double share) {
  return {a.x + share * (b.x - a.x), a.y + share * (b.y - a.y)};
}

// Type 0, with the position converted from the world point to degrees; mercatorToGPS gives
// longitude in x.
VXTrackablePOI placeAt(int poiId, vec2<double> world, double heading) {
  VXTrackablePOI place;
  place.poiID = poiId;
  place.type = 0;
  const vec2<double> degrees = mercatorToGPS(world.x, world.y);
  place.longitude = degrees.x;
  place.latitude = degrees.y;
  place.heading = heading;
  return place;
}

// Rounds to the nearest unit, halves away from zero: 10.5 becomes 11 and -10.5 becomes -11.
MercatorPosition rounded(vec2<double> world) {
  return {static_cast<int32_t>(std::lround(world.x)), static_cast<int32_t>(std::lround(world.y))};
}

}  // namespace

bool roadCameras(const CompiledMapTiles& tiles, std::size_t count,
                 std::vector<VXTrackablePOI>& cameras, std::string& error) {
  std::vector<SegmentForMatching> roads;
  if (!readRoadSegments(tiles, roads, error)) {
    return false;
  }
  // Segments with fewer than two points have no piece to stand on, so they are neither counted nor
  // picked.
  roads.erase(std::remove_if(roads.begin(), roads.end(),
                             [](const SegmentForMatching& road) { return road.points.size() < 2; }),
              roads.end());
  if (count == 0 || roads.size() < count) {
    error = "the map has " + std::to_string(roads.size()) + " road segments";
    return false;
  }
  cameras.clear();
  for (std::size_t k = 0; k < count; ++k) {
    // The index k * size / count spreads the picks evenly: 10 segments and 3 cameras pick 0, 3 and
    // 6.
    const SegmentForMatching& road = roads[k * roads.size() / count];
    // Takes the middle piece: 5 points give the piece from 1 to 2, and 2 points give 0 to 1, so
    // piece + 1 never passes the last point.
    const std::size_t piece = (road.points.size() - 2) / 2;
    const MercatorPosition from = road.points[piece];
    const MercatorPosition to = road.points[piece + 1];
    cameras.push_back(
        placeAt(static_cast<int>(k) + 1, between(from, to, 0.5), pieceBearing(from, to)));
  }
  return true;
}

bool DriveCameras::load(const std::string& prefix, double firstAtLeastMetres, std::string& error) {
  std::vector<DrivePathSegment> path;
  if (!readDrivePath(prefix + ".path", path, error)) {
    return false;
  }
  CompiledMapTiles tiles;
  if (!tiles.open(compiledMapsFolder(), error)) {
    return false;
  }
  return load(tiles, path, firstAtLeastMetres, error);
}

bool DriveCameras::load(const CompiledMapTiles& tiles, const std::vector<DrivePathSegment>& path,
                        double firstAtLeastMetres, std::string& error) {
  std::vector<SegmentForMatching> segments;
  if (!findPathSegments(tiles, path, segments, error)) {
    return false;
  }
  points_.clear();
  along_.clear();
  cameras_.clear();
  // Segments run against the drive are reversed so points_ follows travel order. A point equal to
  // the one before it, as where two segments meet, is kept once, and along_ stays paired index for
  // index with points_.
  for (std::size_t k = 0; k < path.size(); ++k) {
    std::vector<MercatorPosition> points = segments[k].points;
    if (!path[k].forward) {
      std::reverse(points.begin(), points.end());
    }
    for (const MercatorPosition& point : points) {
      if (!points_.empty() && points_.back() == point) {
        continue;
      }
      along_.push_back(
          points_.empty() ? 0.0
                          : along_.back() + metresBetween(pointOf(points_.back()), pointOf(point)));
      points_.push_back(point);
    }
  }
  if (points_.size() < 2) {
    error = "the path has no length";
    return false;
  }
  int poiId = 1;
  // Only camera 1 gets the lower bound: on a 1000 m path with firstAtLeastMetres 600 it goes to
  // share 0.6 rather than 0.45.
  for (const double share : kAlongShares) {
    const double first = poiId == 1 ? firstAtLeastMetres / pathLength() : 0.0;
    cameras_.push_back(pathCamera(poiId++, std::max(share, first), CameraPlacement::kAlongPath));
  }
  // If the bound pushed camera 1 past camera 2, ids would no longer follow driving order, so the
  // path counts as too short.
  if (cameras_.front().alongPath > cameras_[1].alongPath) {
    error = "the path is too short for a first camera " + std::to_string(firstAtLeastMetres) +
            " m along it";
    return false;
  }
  // The off-path camera gets id 4 and the against camera id 5. The against camera is added last,
  // so the off-path spacing check never sees it.
  if (!placeOffPath(tiles, segments, poiId++, error)) {
    return false;
  }
  cameras_.push_back(pathCamera(poiId, kAgainstShare, CameraPlacement::kAgainstPath));
  return true;
}

PathCamera DriveCameras::pathCamera(int poiId, double share, CameraPlacement placement) const {
  const double target = share * pathLength();
  // upper_bound gives the first point past the target, and one less, clamped to 0 .. size - 2,
  // gives its piece. With along_ {0, 10, 50}, a target of 30 picks piece 1, and a target past the
  // end picks the last piece.
  std::size_t piece = static_cast<std::size_t>(
      std::upper_bound(along_.begin(), along_.end(), target) - along_.begin());
  piece = std::clamp<std::size_t>(piece, 1, points_.size() - 1) - 1;
  double at = target;
  // A piece shorter than 20 m hands over to the next piece of at least 20 m, or to the last piece,
  // and the camera moves to that piece's middle.
  if (along_[piece + 1] - along_[piece] < kSteadyPieceMetres) {
    while (piece + 2 < points_.size() && along_[piece + 1] - along_[piece] < kSteadyPieceMetres) {
      ++piece;
    }
    at = (along_[piece] + along_[piece + 1]) / 2.0;
  }
  const double length = along_[piece + 1] - along_[piece];
  // Clear of the piece's ends, where the road may bend.
  const double margin = std::min(kSteadyPieceMetres / 4, length / 2);
  // Keeps the place at least min(5 m, half the piece) from each end: 2 m into a 40 m piece moves
  // to 5 m.
  at = std::clamp(at, along_[piece] + margin, along_[piece + 1] - margin);
  // A zero-length piece puts the camera at its start rather than dividing by zero.
  const vec2<double> world = between(points_[piece], points_[piece + 1],
                                     length > 0.0 ? (at - along_[piece]) / length : 0.0);
  double heading = pieceBearing(points_[piece], points_[piece + 1]);
  if (placement == CameraPlacement::kAgainstPath) {
    // Turns the heading round within 0 to 360: 270 becomes 90.
    heading = std::fmod(heading + 180.0, 360.0);
  }
  PathCamera camera;
  camera.place = placeAt(poiId, world, heading);
  camera.world = rounded(world);
  camera.placement = placement;
  camera.alongPath = at;
  return camera;
}

// Tries every piece and keeps the nearest foot; on.along is the share along that piece. With fewer
// than two points, infinity comes back and foot is untouched.
double DriveCameras::metresToPath(vec2<double> world, double& foot) const {
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k + 1 < points_.size(); ++k) {
    const PieceFoot on = footOnPiece(world.x, world.y, points_[k], points_[k + 1]);
    const double metres = metresBetween(world, {on.x, on.y});
    if (metres < best) {
      best = metres;
      foot = along_[k] + on.along * (along_[k + 1] - along_[k]);
    }
  }
  return best;
}

bool DriveCameras::placeOffPath(const CompiledMapTiles& tiles,
                                const std::vector<SegmentForMatching>& pathSegments, int poiId,
                                std::string& error) {
  std::vector<SegmentForMatching> roads;
  if (!readRoadSegments(tiles, roads, error)) {
    return false;
  }
  // A segment of one of the path's streets would put the camera on the path's street.
  std::set<int32_t> pathNames;
  for (const SegmentForMatching& segment : pathSegments) {
    pathNames.insert(segment.nameTextId);
  }
  // The off-path camera's foot on the path must lie between 30 % and 90 % of the path's length.
  const double first = kOffPathFirstShare * pathLength();
  const double last = kOffPathLastShare * pathLength();
  bool found = false;
  // Starting at 1 m, only points whose distance to the path is within 1 m of 40 m can win, and
  // each later win must come nearer still.
  double bestMiss = 1.0;
  PathCamera best;
  for (const SegmentForMatching& road : roads) {
    if (pathNames.count(road.nameTextId) != 0 || road.points.size() < 2) {
      continue;
    }
    double foot = 0.0;
    // Only a street's first point decides whether it is within 300 m; the foot found here is
    // overwritten below.
    if (metresToPath(pointOf(road.points.front()), foot) > kNearbyStreetMetres) {
      continue;
    }
    for (std::size_t k = 0; k + 1 < road.points.size(); ++k) {
      const double length = metresBetween(pointOf(road.points[k]), pointOf(road.points[k + 1]));
      // Steps of about 2 m, counting both ends: a 5 m piece gives 2 steps and shares 0, 0.5 and 1,
      // while a piece under 2 m is tried at its start only.
      const auto steps = static_cast<int>(length / kStreetStepMetres);
      for (int step = 0; step <= steps; ++step) {
        const vec2<double> world =
            between(road.points[k], road.points[k + 1], steps == 0 ? 0.0 : double(step) / steps);
        const double miss = std::abs(metresToPath(world, foot) - kOffPathMetres);
        // A point is clear when its foot lies at least 150 m along the path from every camera
        // placed so far.
        const bool clear = std::none_of(cameras_.begin(), cameras_.end(), [&](const PathCamera& c) {
          return std::abs(c.alongPath - foot) < kCameraSpacingMetres;
        });
        if (miss < bestMiss && foot >= first && foot <= last && clear) {
          bestMiss = miss;
          // Heads along the street's piece in the street's own point order, not the drive's.
          best.place = placeAt(poiId, world, pieceBearing(road.points[k], road.points[k + 1]));
          best.world = rounded(world);
          best.placement = CameraPlacement::kOffPath;
          best.alongPath = foot;
          found = true;
        }
      }
    }
  }
  if (!found) {
    error = "no other street lies " + std::to_string(kOffPathMetres) + " m off the path";
    return false;
  }
  cameras_.push_back(best);
  return true;
}

std::vector<VXTrackablePOI> DriveCameras::places() const {
  std::vector<VXTrackablePOI> places;
  for (const PathCamera& camera : cameras_) {
    places.push_back(camera.place);
  }
  return places;
}

// Linear search by id; the pointer stays valid until cameras_ changes, as on the next load.
const PathCamera* DriveCameras::find(int poiId) const {
  for (const PathCamera& camera : cameras_) {
    if (camera.place.poiID == poiId) {
      return &camera;
    }
  }
  return nullptr;
}

// Only pieces reaching into the stretch from after to after + 300 m are tried; when none are,
// after itself comes back. gpsToMercator takes longitude first.
double DriveCameras::alongPath(double latitude, double longitude, double after) const {
  const vec2<double> p = gpsToMercator(longitude, latitude);
  double best = std::numeric_limits<double>::infinity();
  double foot = after;
  for (std::size_t k = 0; k + 1 < points_.size(); ++k) {
    if (along_[k + 1] < after || along_[k] > after + kLookAheadMetres) {
      continue;
    }
    const PieceFoot on = footOnPiece(p.x, p.y, points_[k], points_[k + 1]);
    const double metres = metresBetween(p, {on.x, on.y});
    if (metres < best) {
      best = metres;
      foot = along_[k] + on.along * (along_[k + 1] - along_[k]);
    }
  }
  return foot;
}
