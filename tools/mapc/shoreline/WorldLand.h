#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mapc/shoreline/ShorelineBins.h"

namespace mapc {

// The world's land as the shoreline bins enclose it: land and islands in lakes are land,
// the sea, lakes and ponds are water; Antarctica ends at its ice front. A point's side is
// counted from its bin's south-west corner: up the bin's west edge, where each shoreline
// leaving the bin there is crossed once, then east along the point's parallel.
class WorldLand {
 public:
  // False, with `error`, when the bins do not cover the world or a count or offset points
  // past the arrays.
  bool build(const ShorelineBins& bins, std::string& error);
  // Reads a binned shoreline file and builds from it.
  bool read(const std::string& path, std::string& error);

  // One byte a longitude: 1 where (longitudes[i], latitude) is land, 0 where water.
  // Longitudes wrap around the world; latitudes past a pole are taken at the pole.
  void landAlongParallel(double latitude, const std::vector<double>& longitudes,
                         std::vector<uint8_t>& land) const;
  bool isLand(double longitude, double latitude) const;

 private:
  struct Edge {
    uint16_t x0, y0, x1, y1;
  };
  // One bin's part of a parallel: where its shorelines cross it, and the side west of them.
  struct Crossings {
    std::vector<double> east;  // relative longitudes, ascending
    bool landAtWestEdge = false;
  };
  void crossingsAt(std::size_t bin, double relativeLatitude, Crossings& crossings) const;

  double binDegrees_ = 0.0;
  int32_t columns_ = 0;
  int32_t rows_ = 0;
  std::vector<uint8_t> landAtSouthWest_;  // a bin
  // Edges of each horizontal band of each bin (kBands a bin), as ranges of bandEdges_.
  std::vector<uint32_t> bandStart_;
  std::vector<uint32_t> bandEdges_;
  std::vector<Edge> edges_;
  // The relative latitudes where shorelines leave each bin through its west edge, sorted,
  // as ranges of westExits_.
  std::vector<uint32_t> westExitStart_;
  std::vector<uint16_t> westExits_;
};

}  // namespace mapc
