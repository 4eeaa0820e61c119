#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mapc {

// The arrays of a binned shoreline file: the world cut into square bins of `binSizeMinutes`,
// numbered row by row from the north-west. Each bin holds the levels of its four corners
// (three bits each: south-west in bits 9-11, south-east 6-8, north-east 3-5, north-west
// 0-2; 0 sea, 1 land, 2 lake, 3 island in a lake, 4 pond on such an island) and a run of
// segments. A segment's info holds its point count from bit 9 and its level in bits 6-8
// (6 marks Antarctica's grounding line, drawn instead of its ice front only on request);
// its points are given relative to the bin's south-west corner in 1/65535 of the bin. A
// shoreline crossing a bin edge is cut there, so a segment either ends on the bin's edges
// or closes on itself.
struct ShorelineBins {
  int32_t binSizeMinutes = 0;
  int32_t binsPerLongitude = 0;  // bins in 360 degrees of longitude
  int32_t binsPerLatitude = 0;   // bins in 180 degrees of latitude
  std::vector<int32_t> cornerLevelsOfBin;
  std::vector<int32_t> firstSegmentOfBin;
  std::vector<int32_t> segmentsInBin;
  std::vector<int32_t> segmentInfo;
  std::vector<int32_t> firstPointOfSegment;
  std::vector<uint16_t> relativeLongitude;
  std::vector<uint16_t> relativeLatitude;
};

// Reads the arrays of the NetCDF file. False with `error` naming the file, or the first
// variable that is missing or unreadable.
bool readShorelineBins(const std::string& path, ShorelineBins& bins, std::string& error);

}  // namespace mapc
