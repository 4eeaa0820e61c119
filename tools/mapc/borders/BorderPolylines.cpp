/*
 * Converts the binned segments of one level into polylines in degrees and joins those whose ends
 * meet. checkBins first proves that the grid covers the world and that every bin and segment range
 * lies inside its arrays, so the later indexing needs no checks. Each kept segment becomes a
 * piece, and joinAtEnds merges the pieces, in bin order, into longer lines.
 */
#include "tools/mapc/borders/BorderPolylines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

namespace mapc {

namespace {

constexpr int64_t kMinutesAround = 360 * 60;
constexpr int64_t kMinutesPoleToPole = 180 * 60;
// Relative coordinates are 16-bit fractions of a bin side: 0 is the bin's south or west edge and
// 65535 its far edge.
constexpr double kFractionUnits = 65535.0;
// Joined ends are compared at a ten-millionth of a degree (1 cm); bin edges match exactly.
constexpr double kEndKeyScale = 1e7;

bool runInside(int32_t first, int32_t count, std::size_t size) {
  // The sum is taken in 64 bits, so a large first plus count cannot wrap around as int32 would.
  return first >= 0 && count >= 0 &&
         static_cast<uint64_t>(first) + static_cast<uint64_t>(count) <= size;
}

std::string checkBins(const GshhgBins& bins) {
  // For example, 20-minute bins pass only as 1080 columns by 540 rows, since 20 * 1080 = 21600 and
  // 20 * 540 = 10800.
  if (bins.binSizeMinutes <= 0 || bins.binsPerLongitude <= 0 || bins.binsPerLatitude <= 0 ||
      static_cast<int64_t>(bins.binSizeMinutes) * bins.binsPerLongitude != kMinutesAround ||
      static_cast<int64_t>(bins.binSizeMinutes) * bins.binsPerLatitude != kMinutesPoleToPole) {
    return "the bins do not cover the world";
  }
  const std::size_t binCount = bins.firstSegmentOfBin.size();
  if (bins.segmentsInBin.size() != binCount ||
      binCount > static_cast<std::size_t>(bins.binsPerLongitude) *
                     static_cast<std::size_t>(bins.binsPerLatitude)) {
    return "the bin arrays do not match the bin grid";
  }
  const std::size_t segmentCount = bins.pointsInSegment.size();
  if (bins.firstPointOfSegment.size() != segmentCount ||
      bins.levelOfSegment.size() != segmentCount) {
    return "the segment arrays differ in length";
  }
  const std::size_t pointCount = bins.relativeLongitude.size();
  if (bins.relativeLatitude.size() != pointCount) {
    return "the point arrays differ in length";
  }
  for (std::size_t bin = 0; bin < binCount; ++bin) {
    if (!runInside(bins.firstSegmentOfBin[bin], bins.segmentsInBin[bin], segmentCount)) {
      return "bin " + std::to_string(bin) + " points past the segment arrays";
    }
  }
  for (std::size_t segment = 0; segment < segmentCount; ++segment) {
    if (!runInside(bins.firstPointOfSegment[segment], bins.pointsInSegment[segment], pointCount)) {
      return "segment " + std::to_string(segment) + " points past the point arrays";
    }
  }
  return {};
}

using EndKey = std::pair<int64_t, int64_t>;

EndKey keyOf(const LonLat& point) {
  return {std::llround(point.longitude * kEndKeyScale),
          std::llround(point.latitude * kEndKeyScale)};
}

// Joins polylines whose ends meet, keeping the order of first appearance.
std::vector<LonLatPolyline> joinAtEnds(std::vector<LonLatPolyline> pieces) {
  // Each piece is entered under both of its end keys, so it can be found from either end.
  std::multimap<EndKey, std::size_t> ends;
  for (std::size_t index = 0; index < pieces.size(); ++index) {
    ends.emplace(keyOf(pieces[index].front()), index);
    ends.emplace(keyOf(pieces[index].back()), index);
  }
  std::vector<bool> used(pieces.size(), false);
  // The first unused piece other than `self` with an end at `point`.
  const auto partnerAt = [&](const LonLat& point, std::size_t self) -> std::size_t {
    const auto [first, last] = ends.equal_range(keyOf(point));
    std::size_t best = pieces.size();
    for (auto entry = first; entry != last; ++entry) {
      if (entry->second != self && !used[entry->second]) {
        // Taking the lowest index picks the earliest piece when three or more ends meet; the
        // others stay free for later seeds.
        best = std::min(best, entry->second);
      }
    }
    return best;
  };
  std::vector<LonLatPolyline> joined;
  for (std::size_t index = 0; index < pieces.size(); ++index) {
    if (used[index]) {
      continue;
    }
    used[index] = true;
    LonLatPolyline line = std::move(pieces[index]);
    // Example: A runs from p to q, B from r to q and C from p to s. Seeded by A, the first pass
    // finds B at q, reverses it and gives p q r. That line is reversed to r q p, the second pass
    // appends C to give r q p s, and the final reverse yields s p q r, in A's direction.
    for (int direction = 0; direction < 2; ++direction) {
      for (;;) {
        const std::size_t next = partnerAt(line.back(), index);
        if (next == pieces.size()) {
          break;
        }
        used[next] = true;
        LonLatPolyline& piece = pieces[next];
        // A partner that meets the line with its back is reversed so that it starts at the shared
        // point; its first point is then skipped so the point is not duplicated.
        if (keyOf(piece.front()) != keyOf(line.back())) {
          std::reverse(piece.begin(), piece.end());
        }
        line.insert(line.end(), piece.begin() + 1, piece.end());
      }
      // The second pass grows the other end.
      std::reverse(line.begin(), line.end());
    }
    joined.push_back(std::move(line));
  }
  return joined;
}

}  // namespace

bool borderPolylines(const GshhgBins& bins, int level, std::vector<LonLatPolyline>& polylines,
                     std::string& error) {
  error = checkBins(bins);
  if (!error.empty()) {
    return false;
  }
  const double binDegrees = bins.binSizeMinutes / 60.0;
  std::vector<LonLatPolyline> pieces;
  for (std::size_t bin = 0; bin < bins.firstSegmentOfBin.size(); ++bin) {
    // Bins run row by row from the north pole, and west to east from longitude 0: with 20-minute
    // bins, bin 1081 is row 1, column 1, with west 0.333 and south 89.333.
    const auto row = static_cast<int64_t>(bin) / bins.binsPerLongitude;
    const auto column = static_cast<int64_t>(bin) % bins.binsPerLongitude;
    const double west = static_cast<double>(column) * binDegrees;
    const double south = 90.0 - static_cast<double>(row + 1) * binDegrees;
    const int32_t firstSegment = bins.firstSegmentOfBin[bin];
    for (int32_t segment = firstSegment; segment < firstSegment + bins.segmentsInBin[bin];
         ++segment) {
      const auto s = static_cast<std::size_t>(segment);
      // A segment with fewer than two points is dropped, so every piece has a front and a back to
      // key on.
      if (bins.levelOfSegment[s] != level || bins.pointsInSegment[s] < 2) {
        continue;
      }
      LonLatPolyline& piece = pieces.emplace_back();
      const int32_t firstPoint = bins.firstPointOfSegment[s];
      for (int32_t point = firstPoint; point < firstPoint + bins.pointsInSegment[s]; ++point) {
        const auto p = static_cast<std::size_t>(point);
        double longitude = west + bins.relativeLongitude[p] / kFractionUnits * binDegrees;
        // Bin longitudes run east from 0 up to 360; values past 180 move to the western
        // hemisphere, so 190 becomes -170.
        if (longitude > 180.0) {
          longitude -= 360.0;
        }
        const double latitude = south + bins.relativeLatitude[p] / kFractionUnits * binDegrees;
        piece.push_back({longitude, latitude});
      }
    }
  }
  polylines = joinAtEnds(std::move(pieces));
  return true;
}

}  // namespace mapc
