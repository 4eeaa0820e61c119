/*
 * Builds a land-or-water test for any longitude and latitude from binned shoreline data, and
 * answers it for many points along one parallel. build checks that the bins tile the whole world.
 * It then turns each bin's shoreline segments into edges, files them into 32 horizontal bands per
 * bin, and records where open segments leave through the bin's west edge. These lists live in flat
 * arrays cut into per-bin ranges by offset arrays, so queries only mean something after build
 * returns true. landAlongParallel finds each point's bin; crossingsAt gives the side at that bin's
 * west edge and the crossings along the parallel, whose parity decides land.
 */
#include "tools/mapc/shoreline/WorldLand.h"

#include <algorithm>
#include <cmath>

namespace mapc {

namespace {

// Minutes of longitude around the world and of latitude from pole to pole; build requires the bin
// size times the column or row count to equal these exactly, e.g. 60-minute bins give 360 columns
// and 180 rows.
constexpr int64_t kMinutesAround = 360 * 60;
constexpr int64_t kMinutesPoleToPole = 180 * 60;
// Relative coordinates inside a bin run from 0 to 65535, with 65535 on the east or north side, so
// kFractionUnits turns a 0..1 fraction of a bin into these units.
constexpr uint16_t kBinEnd = 65535;
constexpr double kFractionUnits = 65535.0;
constexpr int kCornerLevelShift = 9;  // the south-west corner's level
// Bit fields of a segment's info word: the point count sits above bit 9, and the level is three
// bits from bit 6, read with kLevelMask.
constexpr int kSegmentLevelShift = 6;
constexpr int kPointCountShift = 9;
constexpr int kLevelMask = 7;
// Levels 1 to 4 nest land, lake, island and pond; above them lie Antarctica's grounding line.
constexpr int kDeepestLevel = 4;
// Horizontal bands per bin; a query walks only the edges listed for one band of one bin.
constexpr std::size_t kBands = 32;

// True when [first, first + count) lies inside an array of `size`; a negative start or count
// fails.
bool runInside(int64_t first, int64_t count, std::size_t size) {
  return first >= 0 && count >= 0 && static_cast<uint64_t>(first + count) <= size;
}

// True for a point on any of the bin's four sides; build uses it to tell segments running to the
// bin's border from ones that close inside it.
bool onBinEdge(uint16_t x, uint16_t y) {
  return x == 0 || y == 0 || x == kBinEnd || y == kBinEnd;
}

// Scales 0..65536 onto 0..32 and clamps: 32768 gives band 16, and 65535 gives 31.99, so band 31.
std::size_t bandOf(double relativeLatitude) {
  const auto band = static_cast<int64_t>(relativeLatitude / (kFractionUnits + 1.0) * kBands);
  return static_cast<std::size_t>(std::clamp<int64_t>(band, 0, kBands - 1));
}

}  // namespace

// A failure inside the bin loop returns with the members part-way rebuilt, so the object only
// answers meaningfully after a true return.
bool WorldLand::build(const ShorelineBins& bins, std::string& error) {
  if (bins.binSizeMinutes <= 0 || bins.binsPerLongitude <= 0 || bins.binsPerLatitude <= 0 ||
      int64_t{bins.binSizeMinutes} * bins.binsPerLongitude != kMinutesAround ||
      int64_t{bins.binSizeMinutes} * bins.binsPerLatitude != kMinutesPoleToPole) {
    error = "the shoreline bins do not cover the world";
    return false;
  }
  const auto binCount = static_cast<std::size_t>(bins.binsPerLongitude) *
                        static_cast<std::size_t>(bins.binsPerLatitude);
  if (bins.firstSegmentOfBin.size() != binCount || bins.segmentsInBin.size() != binCount ||
      bins.cornerLevelsOfBin.size() != binCount) {
    error = "the shoreline's bin arrays do not match its bin grid";
    return false;
  }
  if (bins.firstPointOfSegment.size() != bins.segmentInfo.size() ||
      bins.relativeLatitude.size() != bins.relativeLongitude.size()) {
    error = "the shoreline's segment or point arrays differ in length";
    return false;
  }
  // Bin size in degrees, e.g. 0.5 for 30-minute bins; the queries divide by it to find rows,
  // columns and in-bin fractions.
  binDegrees_ = bins.binSizeMinutes / 60.0;
  columns_ = bins.binsPerLongitude;
  rows_ = bins.binsPerLatitude;
  landAtSouthWest_.assign(binCount, 0);
  edges_.clear();
  westExits_.clear();
  // westExitStart_ and bandStart_ carry one slot past the end, so bin b's exits are
  // westExits_[westExitStart_[b], westExitStart_[b+1]) and its band k is
  // bandEdges_[bandStart_[b*32+k], bandStart_[b*32+k+1]).
  westExitStart_.assign(binCount + 1, 0);
  // Scratch lists of edge indices for the current bin's bands, emptied at the start of each bin.
  std::vector<std::vector<uint32_t>> bands(kBands);
  bandStart_.assign(binCount * kBands + 1, 0);
  bandEdges_.clear();
  for (std::size_t bin = 0; bin < binCount; ++bin) {
    const int32_t first = bins.firstSegmentOfBin[bin];
    const int32_t count = bins.segmentsInBin[bin];
    if (!runInside(first, count, bins.segmentInfo.size())) {
      error = "shoreline bin " + std::to_string(bin) + " points past the segment arrays";
      return false;
    }
    // Odd levels (land, island) are land and even ones, 0 included, are water, so the corner's
    // side is the level's parity.
    const int level = (bins.cornerLevelsOfBin[bin] >> kCornerLevelShift) & kLevelMask;
    landAtSouthWest_[bin] = static_cast<uint8_t>(level % 2);
    // This bin's exits are appended from here on and sorted as one block after its segments are
    // read.
    const std::size_t firstExit = westExits_.size();
    for (auto& band : bands) {
      band.clear();
    }
    for (auto segment = static_cast<std::size_t>(first);
         segment < static_cast<std::size_t>(first) + static_cast<std::size_t>(count); ++segment) {
      const int32_t info = bins.segmentInfo[segment];
      // A negative info word is rejected just below instead of being treated as a count.
      const int64_t points = info >> kPointCountShift;
      const int32_t firstPoint = bins.firstPointOfSegment[segment];
      if (info < 0 || !runInside(firstPoint, points, bins.relativeLongitude.size())) {
        error = "shoreline segment " + std::to_string(segment) + " points past the point arrays";
        return false;
      }
      const int segmentLevel = (info >> kSegmentLevelShift) & kLevelMask;
      // Levels above 4 and segments of fewer than two points add no edges, so the grounding line
      // never decides a side.
      if (segmentLevel < 1 || segmentLevel > kDeepestLevel || points < 2) {
        continue;
      }
      const auto at = [&](int64_t index) {
        const auto p = static_cast<std::size_t>(firstPoint + index);
        return std::pair{bins.relativeLongitude[p], bins.relativeLatitude[p]};
      };
      const auto addEdge = [&](std::pair<uint16_t, uint16_t> a, std::pair<uint16_t, uint16_t> b) {
        if (a.second == b.second) {
          return;  // along a parallel: never crossed by one
        }
        // Each edge is stored once and listed in every band its latitude span touches: y from 1000
        // to 5000 lies in bands 0, 1 and 2.
        const auto index = static_cast<uint32_t>(edges_.size());
        edges_.push_back({a.first, a.second, b.first, b.second});
        const double low = std::min(a.second, b.second);
        const double high = std::max(a.second, b.second);
        for (std::size_t band = bandOf(low); band <= bandOf(high); ++band) {
          bands[band].push_back(index);
        }
      };
      for (int64_t index = 1; index < points; ++index) {
        addEdge(at(index - 1), at(index));
      }
      const auto start = at(0);
      const auto end = at(points - 1);
      // Both ends on the border means the segment runs on outside the bin: only ends on the west
      // side, corners excluded, become exits, and no closing edge is added. Any other segment is
      // closed into a ring from its last point back to its first unless those already coincide.
      if (onBinEdge(start.first, start.second) && onBinEdge(end.first, end.second)) {
        for (const auto& [x, y] : {start, end}) {
          if (x == 0 && y != 0 && y != kBinEnd) {
            westExits_.push_back(y);
          }
        }
      } else if (start != end) {
        addEdge(end, start);
      }
    }
    // Sorted so crossingsAt can count the exits south of a latitude by binary search.
    std::sort(westExits_.begin() + static_cast<std::ptrdiff_t>(firstExit), westExits_.end());
    westExitStart_[bin + 1] = static_cast<uint32_t>(westExits_.size());
    for (std::size_t band = 0; band < kBands; ++band) {
      bandStart_[bin * kBands + band] = static_cast<uint32_t>(bandEdges_.size());
      bandEdges_.insert(bandEdges_.end(), bands[band].begin(), bands[band].end());
    }
  }
  // Closing offset for the range of the last band of the last bin.
  bandStart_[binCount * kBands] = static_cast<uint32_t>(bandEdges_.size());
  return true;
}

bool WorldLand::read(const std::string& path, std::string& error) {
  ShorelineBins bins;
  if (!readShorelineBins(path, bins, error)) {
    return false;
  }
  // Only build's errors get the path prefixed; readShorelineBins's error is passed on as it comes.
  if (!build(bins, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

// Walking up the west edge from the south-west corner, each exit strictly below y flips the side
// once; lower_bound counts exactly those. With water at the corner and two exits below y, the west
// edge is water again.
void WorldLand::crossingsAt(std::size_t bin, double y, Crossings& crossings) const {
  const auto exitsBegin = westExits_.begin() + westExitStart_[bin];
  const auto exitsEnd = westExits_.begin() + westExitStart_[bin + 1];
  const auto exitsSouth = std::lower_bound(exitsBegin, exitsEnd, y) - exitsBegin;
  crossings.landAtWestEdge = ((landAtSouthWest_[bin] + exitsSouth) % 2) != 0;
  crossings.east.clear();
  const std::size_t band = bin * kBands + bandOf(y);
  for (uint32_t entry = bandStart_[band]; entry < bandStart_[band + 1]; ++entry) {
    const Edge& edge = edges_[bandEdges_[entry]];
    // Counts an edge only when exactly one end lies at or below y. A shoreline passing through a
    // vertex on the parallel is then counted once, and one only touching it there is counted twice
    // or not at all, which leaves the parity unchanged.
    if ((edge.y0 <= y) == (edge.y1 <= y)) {
      continue;
    }
    // The heights differ here, because the test above skips edges whose ends share a height.
    const double share = (y - edge.y0) / (static_cast<double>(edge.y1) - edge.y0);
    crossings.east.push_back(edge.x0 + share * (static_cast<double>(edge.x1) - edge.x0));
  }
  std::sort(crossings.east.begin(), crossings.east.end());
}

// Points with a non-finite coordinate stay 0, and an object with no bins answers water everywhere.
void WorldLand::landAlongParallel(double latitude, const std::vector<double>& longitudes,
                                  std::vector<uint8_t>& land) const {
  land.assign(longitudes.size(), 0);
  if (columns_ == 0 || !std::isfinite(latitude)) {
    return;
  }
  // Rows count from the north: with 1-degree bins, latitude 45.3 gives 44.7, so row 44, south side
  // 45 and y = 0.3 × 65535 ≈ 19660. Latitude −90 gives 180, which is clamped to the last row with
  // y 0.
  const double fromNorth = (90.0 - std::clamp(latitude, -90.0, 90.0)) / binDegrees_;
  const auto row = std::clamp<int64_t>(static_cast<int64_t>(fromNorth), 0, rows_ - 1);
  const double south = 90.0 - static_cast<double>(row + 1) * binDegrees_;
  const double y = std::clamp((latitude - south) / binDegrees_, 0.0, 1.0) * kFractionUnits;
  Crossings crossings;
  // No bin has this index, so the first finite longitude always fetches crossings; later ones
  // reuse them while they stay in the same bin.
  std::size_t cachedBin = landAtSouthWest_.size();
  for (std::size_t index = 0; index < longitudes.size(); ++index) {
    if (!std::isfinite(longitudes[index])) {
      continue;
    }
    // Wraps into [0, 360): −10 becomes 350, and 370 becomes 10.
    double east = std::fmod(longitudes[index], 360.0);
    if (east < 0.0) {
      east += 360.0;
    }
    const auto column =
        std::clamp<int64_t>(static_cast<int64_t>(east / binDegrees_), 0, columns_ - 1);
    // Bins are indexed row-major, row 0 at the north and column 0 starting at longitude 0.
    const auto bin = static_cast<std::size_t>(row * columns_ + column);
    if (bin != cachedBin) {
      crossingsAt(bin, y, crossings);
      cachedBin = bin;
    }
    const double x =
        std::clamp(east / binDegrees_ - static_cast<double>(column), 0.0, 1.0) * kFractionUnits;
    // Crossings strictly west of x; each flips the side found at the west edge, so land at the
    // edge with one crossing to the west gives water.
    const auto westOf =
        std::lower_bound(crossings.east.begin(), crossings.east.end(), x) - crossings.east.begin();
    land[index] = static_cast<uint8_t>((crossings.landAtWestEdge ? 1 : 0) ^ (westOf % 2));
  }
}

// Wraps landAlongParallel for a single point; its output vector always has one entry.
bool WorldLand::isLand(double longitude, double latitude) const {
  std::vector<uint8_t> land;
  landAlongParallel(latitude, {longitude}, land);
  return land[0] != 0;
}

}  // namespace mapc
