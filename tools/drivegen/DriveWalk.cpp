/*
 * Flattens a path into straight pieces in Mercator coordinates, each with its start and length in
 * great-circle metres. It then samples a position every `interval` seconds at the given speed. A
 * cursor moves forward through the pieces, and each sample's position is interpolated linearly in
 * Mercator, with the bearing taken from the piece's own endpoints.
 */
#include "tools/drivegen/DriveWalk.h"

#include <algorithm>
#include <cmath>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "shared/vxcc/positioning/records/PositioningGeometry.h"

namespace {

// A straight piece of the travelled line, in Mercator units.
struct WalkPiece {
  vec2<double> from;
  vec2<double> to;
  double start = 0.0;  // metres from the drive's start
  // Metres of this piece that lie inside the stretch.
  double length = 0.0;
  bool inTunnel = false;
};

// A fraction of 0 gives `from` and 1 gives `to`.
vec2<double> between(vec2<double> from, vec2<double> to, double fraction) {
  return {from.x + (to.x - from.x) * fraction, from.y + (to.y - from.y) * fraction};
}

GpsPosition positionAt(vec2<double> mercator) {
  const vec2<double> degrees = mercatorToGPS(mercator.x, mercator.y);
  // mercatorToGPS gives longitude in x and latitude in y, and latitude goes first here. The
  // course, speed and accuracy are -1 and the time is 0.
  return GpsPosition(degrees.y, degrees.x, -1.0, -1.0, -1.0, 0);
}

// The stretch's part of the segment's polyline, in travel order, as pieces.
void appendPieces(const SegmentForMatching& segment, const PathStretch& stretch,
                  std::vector<WalkPiece>& pieces, double& travelled) {
  std::vector<vec2<double>> points;
  for (const MercatorPosition& point : segment.points) {
    points.push_back({static_cast<double>(point.x), static_cast<double>(point.y)});
  }
  // A backward stretch is reversed, so `along` counts metres in travel order, the order
  // stretch.from and stretch.to are compared in.
  if (!stretch.directed.forward) {
    std::reverse(points.begin(), points.end());
  }
  double along = 0.0;
  for (std::size_t k = 0; k + 1 < points.size(); ++k) {
    const double length =
        greatCircleMetres(points[k].x, points[k].y, points[k + 1].x, points[k + 1].y);
    // Clips each polyline piece to the stretch. A piece at 0 to 50 m with a stretch of 30 to 120 m
    // keeps 30 to 50, fractions 0.6 to 1.
    const double begin = std::max(along, stretch.from);
    const double end = std::min(along + length, stretch.to);
    // Pieces of zero length and pieces outside the stretch are dropped, so every kept piece has a
    // positive length to divide by below.
    if (end > begin) {
      pieces.push_back({between(points[k], points[k + 1], (begin - along) / length),
                        between(points[k], points[k + 1], (end - along) / length), travelled,
                        end - begin, segment.inTunnel});
      travelled += end - begin;
    }
    along += length;
  }
}

}  // namespace

std::vector<DriveSample> walkPath(const RoadGraph& graph, const std::vector<PathStretch>& path,
                                  double speed, double interval, int64_t startTime) {
  std::vector<WalkPiece> pieces;
  double total = 0.0;
  for (const PathStretch& stretch : path) {
    appendPieces(graph.segments()[stretch.directed.segment], stretch, pieces, total);
  }
  std::vector<DriveSample> samples;
  // An empty path, or one whose stretches cover nothing, gives no samples.
  if (pieces.empty()) {
    return samples;
  }
  std::size_t piece = 0;
  for (int64_t i = 0;; ++i) {
    const double seconds = static_cast<double>(i) * interval;
    const double metres = seconds * speed;
    // The last sample falls at or before the end. A 25 m path at 12 m/s with an interval of 1 s
    // gives samples at 0, 12 and 24 m.
    if (metres > total) {
      break;
    }
    // The cursor only moves forward, and a distance exactly at a piece's end moves on to the next
    // piece.
    while (piece + 1 < pieces.size() && metres >= pieces[piece].start + pieces[piece].length) {
      ++piece;
    }
    const WalkPiece& on = pieces[piece];
    // The clamp keeps rounding from going past the piece's end on the last piece.
    const double fraction = std::min((metres - on.start) / on.length, 1.0);
    const GpsPosition here = positionAt(between(on.from, on.to, fraction));
    const double bearing = movementBearing(positionAt(on.from), positionAt(on.to));
    // Time is rounded to whole microseconds, so 1.5 s adds 1500000. fmod maps a bearing of exactly
    // 360 to 0.
    samples.push_back({startTime + std::llround(seconds * 1e6), here.longitude, here.latitude,
                       std::fmod(bearing, 360.0), on.inTunnel});
  }
  return samples;
}
