#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/positioning/IPoiTracker.h"

class CompiledMapTiles;
class SegmentForMatching;
struct DrivePathSegment;

// Speed cameras (places of type 0) set along a drive's path over the compiled roads, and how
// far along the path each lies from wherever the car is.

enum class CameraPlacement {
  // On the path, heading the way the drive goes there.
  kAlongPath,
  // On another street, about 40 m from the path, heading along that street.
  kOffPath,
  // On the path, heading against the drive.
  kAgainstPath,
};

struct PathCamera {
  VXTrackablePOI place;
  MercatorPosition world;
  CameraPlacement placement = CameraPlacement::kAlongPath;
  // Metres along the path from its first point to the camera's foot on it.
  double alongPath = 0.0;
};

// `count` cameras on the map's roads, spread over its road segments in their order, each at
// the middle of its segment's middle piece and heading along it; ids from 1. False with `error`
// set when the roads cannot be read or hold fewer segments.
bool roadCameras(const CompiledMapTiles& tiles, std::size_t count,
                 std::vector<VXTrackablePOI>& cameras, std::string& error);

class DriveCameras {
 public:
  // Cameras along the path at these shares of its length, each moved forward to the middle of
  // the first piece of at least 20 m from there, so that its heading is the road's.
  static constexpr double kAlongShares[] = {0.45, 0.70, 0.95};
  static constexpr double kAgainstShare = 0.58;
  // The off-path camera lies this far from the path, between these shares of its length.
  static constexpr double kOffPathMetres = 40.0;
  static constexpr double kOffPathFirstShare = 0.30;
  static constexpr double kOffPathLastShare = 0.90;

  // The drive's path (PREFIX.path) over the compiled maps with its cameras: ids 1 to 3 along
  // it in driving order, 4 off it and 5 against it. False with `error` set when the path or
  // the roads cannot be read, no street lies 40 m off the path, or the path is too short. The
  // first camera lies `firstAtLeastMetres` along the path when its share would put it nearer.
  bool load(const std::string& prefix, double firstAtLeastMetres, std::string& error);
  bool load(const CompiledMapTiles& tiles, const std::vector<DrivePathSegment>& path,
            double firstAtLeastMetres, std::string& error);

  const std::vector<PathCamera>& cameras() const { return cameras_; }
  std::vector<VXTrackablePOI> places() const;
  const PathCamera* find(int poiId) const;
  double pathLength() const { return along_.empty() ? 0.0 : along_.back(); }
  const std::vector<MercatorPosition>& pathPoints() const { return points_; }

  // Metres from a world point to the path, and along the path to its foot.
  double metresToPath(vec2<double> world, double& foot) const;
  // Metres along the path to the foot of a point nearest to it among the path's stretch from
  // `after` metres on to 300 m past it (a car moves on by less between two looks).
  double alongPath(double latitude, double longitude, double after) const;

 private:
  PathCamera pathCamera(int poiId, double share, CameraPlacement placement) const;
  bool placeOffPath(const CompiledMapTiles& tiles,
                    const std::vector<SegmentForMatching>& pathSegments, int poiId,
                    std::string& error);

  std::vector<MercatorPosition> points_;
  // Metres along the path at each point.
  std::vector<double> along_;
  std::vector<PathCamera> cameras_;
};
