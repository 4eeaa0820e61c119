#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "shared/vxcc/data/formats/TileBox.h"
#include "tools/mapc/compile/AreaIndex.h"
#include "tools/mapc/osm/MapFeatures.h"

namespace mapc {

class WorkerThreads;

// A node of the extract whose "ele" is a height in metres.
struct SpotHeight {
  int64_t id = 0;
  OsmLocation location;
  std::string name;
  double metres = 0;
  // Its nearest sample of the elevation grid, in Mercator units.
  MercatorPoint sample;
};

// Heights over the level-1 elevation grid (a sample every 64 Mercator units) made from the
// extract alone: its spot heights, and sea level at points every 500 m along its coastline
// ways. No terrain model is at hand, so between those points the ground is a guess, and far
// from every spot height it is none:
// - the sample nearest a spot height takes its height (the mean of several), also at the
//   coast;
// - any other sample on water, inside the sea polygon (even-odd over its rings) or one of
//   the lakes, is at 0 m; beyond the extract's box, where the extract draws no sea, so is
//   every sample the world's shoreline puts in the sea;
// - the rest is the inverse squared distance weighting of the spot heights and the coast
//   points, sum(w h) / sum(w) with w = 1 / d^2 in Mercator units, which also reaches over
//   land and sea outside the extract's box; it holds within 1 km of the nearest spot height
//   and fades smoothly to 0 m at 2 km, so that no relief is made up where nothing was
//   measured.
class ElevationGrid {
 public:
  // Whether (longitude, latitude) is sea by the world's shoreline.
  using WorldSea = std::function<bool(double longitude, double latitude)>;

  // `lakes` are the areas of inland water; `worldSea`, when set, tells the sea beyond the
  // extract's box. Counts the "ele" values that are no height (or outside -500..9000 m) in
  // `dropped`.
  ElevationGrid(const MapFeatures& features, const std::vector<const MapArea*>& lakes,
                std::map<std::string, uint64_t>& dropped, WorldSea worldSea = {});

  // Without spot heights there is nothing to interpolate and no tile is written.
  bool empty() const { return spotHeights_.empty(); }
  const std::vector<SpotHeight>& spotHeights() const { return spotHeights_; }
  // Height in metres of the sample at Mercator (column * 64, row * 64).
  double heightAt(int64_t column, int64_t row) const;
  // The heights of the level-1 tile (x, y) rounded to 4 m steps, in steps, row by row.
  std::vector<int16_t> tileSteps(int32_t x, int32_t y, const WorkerThreads& workers) const;

 private:
  struct Source {
    double x = 0;
    double y = 0;
    double metres = 0;
    bool measured = false;  // a spot height, not a coast point
  };
  static int64_t sampleKey(int64_t column, int64_t row) { return column << 32 | row; }
  void addCoastPoints(const MapFeatures& features);

  std::vector<SpotHeight> spotHeights_;
  // Sum of the spot heights nearest to a sample, and their count.
  std::unordered_map<int64_t, std::pair<double, int>> nearestSamples_;
  std::vector<Source> sources_;
  // The sea and the lakes.
  AreaIndex water_;
  // The extract's box in Mercator units; empty when the extract has none.
  bool hasBox_ = false;
  TileBox box_{};
  WorldSea worldSea_;
};

// A spot height's "ele": a number of metres, optionally followed by "m"; false for
// anything else and for heights outside -500..9000.
bool parseSpotHeight(const char* ele, double& metres);

// The level-1 tiles (x, y) that the box touches, column by column.
std::vector<std::pair<int32_t, int32_t>> elevationTilesOver(const TileBox& box);

}  // namespace mapc
