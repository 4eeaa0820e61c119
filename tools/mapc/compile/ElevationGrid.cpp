/*
 * Computes heights for the level-1 elevation grid from an extract. The constructor gathers
 * everything once: spot heights snapped to their nearest sample, sea-level points along the
 * coastlines and an index of sea and lake polygons. After that the grid is only read, which lets
 * tileSteps compute a tile's rows on several worker threads through heightAt. heightAt settles
 * each sample in a fixed order: nearest spot height, then water, then world sea beyond the box,
 * then distance weighting faded by the distance to the nearest spot height.
 */
#include "tools/mapc/compile/ElevationGrid.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>

#include "shared/vxcc/base/projection/Mercator.h"
#include "tools/mapc/compile/MapCompiler.h"
#include "tools/mapc/compile/SeaPolygon.h"
#include "tools/mapc/compile/WorkerThreads.h"
#include "tools/mapc/format/ElevationTileWriter.h"

namespace mapc {

namespace {

// Spot heights outside this inclusive range are dropped as no height.
constexpr double kLowestSpotHeight = -500;
constexpr double kHighestSpotHeight = 9000;
// Coast points fall this far apart along each coastline way, measured on the ground.
constexpr double kCoastPointSpacingMetres = 500;
// Relief is full this near a spot height and none beyond the fade's end.
constexpr double kFullReliefMetres = 1000;
constexpr double kNoReliefMetres = 2000;
// The equator's length over the Mercator world's width.
constexpr double kEquatorMetresPerUnit = 40075016.686 / kMercatorWorldSize;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;

vec2<double> mercatorOf(const OsmLocation& location) {
  return gpsToMercator(location.lon * 1e-7, location.lat * 1e-7);
}

// Rounds a Mercator coordinate to its sample index: with 64-unit samples, x = 1000 gives 15.625,
// so index 16, the sample at 1024.
int64_t nearestSampleIndex(double units) {
  return std::llround(units / kElevationSampleUnits);
}

// Metres on the ground per Mercator unit at a Mercator row.
double metresPerUnitAt(double y) {
  // mercatorToGPS(0, y).y is the row's latitude; the scale shrinks with its cosine, so at 60° a
  // unit covers half the metres it covers at the equator.
  return kEquatorMetresPerUnit * std::cos(mercatorToGPS(0, y).y * kRadiansPerDegree);
}

// 1 up to the full relief's distance, 0 from the fade's end, a smooth step between.
double reliefAt(double metres) {
  // Smooth step over 1000..2000 m: 800 m gives 1, 1500 m gives t = 0.5 and so 0.5, 2000 m and
  // beyond give 0; an infinite distance clamps to t = 1 and gives 0.
  const double t =
      std::clamp((metres - kFullReliefMetres) / (kNoReliefMetres - kFullReliefMetres), 0.0, 1.0);
  return 1 - t * t * (3 - 2 * t);
}

std::vector<std::vector<MercatorPoint>> mercatorRings(
    const std::vector<std::vector<OsmLocation>>& rings) {
  std::vector<std::vector<MercatorPoint>> out;
  for (const std::vector<OsmLocation>& ring : rings) {
    std::vector<MercatorPoint>& points = out.emplace_back();
    for (const OsmLocation& location : ring) {
      points.push_back(toMercator(location));
    }
  }
  return out;
}

}  // namespace

bool parseSpotHeight(const char* ele, double& metres) {
  if (ele == nullptr) {
    return false;
  }
  // strtod would also take "nan", "inf" and hexadecimal numbers.
  const char* digits = ele + (*ele == '-' || *ele == '+' ? 1 : 0);
  // The first character after an optional sign must be a digit, so ".5", "nan" and "m" fail.
  if (!(*digits >= '0' && *digits <= '9')) {
    return false;
  }
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(ele, &end);
  if (errno == ERANGE || std::strncmp(digits, "0x", 2) == 0 || std::strncmp(digits, "0X", 2) == 0) {
    return false;
  }
  // Spaces and then one "m" may follow the number: "1234", "1234 m" and "1234m" pass, while "1234
  // ft" and "1,234" fail.
  while (*end == ' ') {
    ++end;
  }
  if (*end == 'm') {
    ++end;
  }
  // The range test also fails a NaN, since every comparison with it is false.
  if (*end != '\0' || !(value >= kLowestSpotHeight && value <= kHighestSpotHeight)) {
    return false;
  }
  metres = value;
  return true;
}

std::vector<std::pair<int32_t, int32_t>> elevationTilesOver(const TileBox& box) {
  std::vector<std::pair<int32_t, int32_t>> tiles;
  // Tiles come from the box clamped into the world; x1 and y1 are inclusive, so a box ending
  // exactly on a tile edge also takes the tile beyond it.
  const auto tileOf = [](int32_t units) {
    return std::clamp(units, 0, kMercatorWorldSize - 1) / kElevationTileUnits;
  };
  for (int32_t x = tileOf(box.x0); x <= tileOf(box.x1); ++x) {
    for (int32_t y = tileOf(box.y0); y <= tileOf(box.y1); ++y) {
      tiles.emplace_back(x, y);
    }
  }
  return tiles;
}

ElevationGrid::ElevationGrid(const MapFeatures& features, const std::vector<const MapArea*>& lakes,
                             std::map<std::string, uint64_t>& dropped, WorldSea worldSea)
    : hasBox_(features.hasBox), worldSea_(std::move(worldSea)) {
  // Without a box, box_ stays zero and heightAt never asks the world sea.
  if (hasBox_) {
    box_ = mercatorBoxOf(features.boxMin.lon * 1e-7, features.boxMin.lat * 1e-7,
                         features.boxMax.lon * 1e-7, features.boxMax.lat * 1e-7);
  }
  for (const MapNode& node : features.nodes) {
    const char* ele = node.tags.get("ele");
    if (ele == nullptr) {
      continue;
    }
    double metres = 0;
    if (!parseSpotHeight(ele, metres)) {
      ++dropped["ele values that are no height in metres"];
      continue;
    }
    const vec2<double> at = mercatorOf(node.location);
    const int64_t column = nearestSampleIndex(at.x);
    const int64_t row = nearestSampleIndex(at.y);
    const char* name = node.tags.get("name");
    spotHeights_.push_back({node.id,
                            node.location,
                            name != nullptr ? name : "",
                            metres,
                            {static_cast<int32_t>(column * kElevationSampleUnits),
                             static_cast<int32_t>(row * kElevationSampleUnits)}});
    // Spot heights that snap to one sample add up here and heightAt returns their mean: 100 m and
    // 120 m give 110 m. Each also joins sources_ as a measured source at its exact position.
    auto& [sum, count] = nearestSamples_[sampleKey(column, row)];
    sum += metres;
    ++count;
    sources_.push_back({at.x, at.y, metres, true});
  }
  addCoastPoints(features);
  size_t unusable = 0;
  std::vector<std::vector<MercatorPoint>> sea = mercatorRings(seaRings(features, unusable));
  if (!sea.empty()) {
    // The sea and each lake are added under id 1, because heightAt only tests whether a sample
    // lies in any of them.
    water_.add(std::move(sea), 1);
  }
  for (const MapArea* lake : lakes) {
    water_.add(mercatorRings(lake->rings), 1);
  }
}

void ElevationGrid::addCoastPoints(const MapFeatures& features) {
  // Exact duplicates are skipped, so the shared end of two joined coastline ways adds one point,
  // not two.
  std::set<std::pair<double, double>> seen;
  const auto add = [&](double x, double y) {
    if (seen.emplace(x, y).second) {
      sources_.push_back({x, y, 0});
    }
  };
  for (const MapWay& way : features.ways) {
    const char* natural = way.tags.get("natural");
    if (natural == nullptr || std::strcmp(natural, "coastline") != 0 || way.locations.empty()) {
      continue;
    }
    vec2<double> from = mercatorOf(way.locations.front());
    add(from.x, from.y);
    // toNext carries the distance left to the next point across segments, so the spacing runs
    // along the whole way: segments of 300 m then 400 m put no point in the first, set toNext to
    // 200, put one 200 m into the second and leave toNext at 300.
    double toNext = kCoastPointSpacingMetres;
    for (size_t i = 1; i < way.locations.size(); ++i) {
      const vec2<double> to = mercatorOf(way.locations[i]);
      const double latitude = way.locations[i - 1].lat * 1e-7 * kRadiansPerDegree;
      // Each segment is scaled at the latitude of its start.
      const double metresPerUnit = kEquatorMetresPerUnit * std::cos(latitude);
      const double units = std::hypot(to.x - from.x, to.y - from.y);
      const double length = units * metresPerUnit;
      double along = 0;
      // A zero-length segment takes no step, since toNext stays above 0, which keeps along /
      // length from dividing by zero.
      while (length - along >= toNext) {
        along += toNext;
        const double t = along / length;
        add(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
        toNext = kCoastPointSpacingMetres;
      }
      toNext -= length - along;
      from = to;
    }
  }
}

double ElevationGrid::heightAt(int64_t column, int64_t row) const {
  // A sample nearest a spot height takes their mean before any other rule, even on water.
  const auto nearest = nearestSamples_.find(sampleKey(column, row));
  if (nearest != nearestSamples_.end()) {
    return nearest->second.first / nearest->second.second;
  }
  const double x = static_cast<double>(column) * kElevationSampleUnits;
  const double y = static_cast<double>(row) * kElevationSampleUnits;
  if (!water_.empty() &&
      water_.smallestContaining({static_cast<int32_t>(x), static_cast<int32_t>(y)}, 0) != 0) {
    return 0;
  }
  // The world sea is asked only outside the extract's box, where the extract's own sea polygon
  // draws nothing.
  if (worldSea_ && hasBox_ && (x < box_.x0 || x > box_.x1 || y < box_.y0 || y > box_.y1)) {
    const vec2<double> gps = mercatorToGPS(x, y);
    if (worldSea_(gps.x, gps.y)) {
      return 0;
    }
  }
  double weighted = 0;
  double weights = 0;
  double nearestMeasured = std::numeric_limits<double>::infinity();
  for (const Source& source : sources_) {
    const double squared = (source.x - x) * (source.x - x) + (source.y - y) * (source.y - y);
    if (squared == 0) {
      // A source exactly on the sample gives its height, which also keeps 1 / squared finite.
      return source.metres;
    }
    weighted += source.metres / squared;
    weights += 1 / squared;
    if (source.measured) {
      nearestMeasured = std::min(nearestMeasured, squared);
    }
  }
  // Reached only when there are no sources at all.
  if (weights == 0) {
    return 0;
  }
  // Example: halfway between a 100 m spot height and a coast point the weighted mean is 50 m, and
  // 1500 m from that spot height the relief of 0.5 makes it 25 m. With coast points alone
  // nearestMeasured stays infinite and the height is 0.
  return weighted / weights * reliefAt(std::sqrt(nearestMeasured) * metresPerUnitAt(y));
}

std::vector<int16_t> ElevationGrid::tileSteps(int32_t x, int32_t y,
                                              const WorkerThreads& workers) const {
  constexpr int64_t side = kElevationSamplesPerSide;
  constexpr int64_t samplesPerTile = kElevationTileUnits / kElevationSampleUnits;
  std::vector<int16_t> steps(kElevationSampleCount);
  // Rows go to the workers; each writes only its own slice of steps, and heightAt reads only state
  // fixed by the constructor.
  workers.forEach(side, [&](size_t r) {
    const int64_t row = y * samplesPerTile + static_cast<int64_t>(r);
    for (int64_t c = 0; c < side; ++c) {
      const double metres = heightAt(x * samplesPerTile + c, row);
      // Heights become steps of kElevationStepMetres rounded half away from zero: with 4 m steps
      // 10 m gives 3 and 9000 m gives 2250, well within int16_t.
      steps[r * side + static_cast<size_t>(c)] =
          static_cast<int16_t>(std::lround(metres / kElevationStepMetres));
    }
  });
  return steps;
}

}  // namespace mapc
