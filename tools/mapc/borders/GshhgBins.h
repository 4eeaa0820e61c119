#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mapc {

// The arrays of a binned border file: the world cut into square bins of `binSizeMinutes`,
// numbered row by row from the north-west, each holding a run of segments, each segment a
// run of points given relative to its bin's south-west corner in 1/65535 of the bin.
struct GshhgBins {
  int32_t binSizeMinutes = 0;
  int32_t binsPerLongitude = 0;  // bins in 360 degrees of longitude
  int32_t binsPerLatitude = 0;   // bins in 180 degrees of latitude
  std::vector<int32_t> firstSegmentOfBin;
  std::vector<int32_t> segmentsInBin;
  std::vector<int32_t> pointsInSegment;
  std::vector<int32_t> firstPointOfSegment;
  std::vector<int32_t> levelOfSegment;
  std::vector<uint16_t> relativeLongitude;
  std::vector<uint16_t> relativeLatitude;
};

// Reads the arrays of the NetCDF file. False with `error` naming the file, or the first
// variable that is missing or unreadable.
bool readGshhgBins(const std::string& path, GshhgBins& bins, std::string& error);

}  // namespace mapc
