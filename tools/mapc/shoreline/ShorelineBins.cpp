#include "tools/mapc/shoreline/ShorelineBins.h"

#include "tools/mapc/borders/NetcdfFile.h"

namespace mapc {

bool readShorelineBins(const std::string& path, ShorelineBins& bins, std::string& error) {
  const NetcdfFile file(path);
  if (!file.open()) {
    error = "cannot open " + path + " as a NetCDF file";
    return false;
  }
  const auto missing = [&error, &path](const char* name) {
    error = path + " has no readable variable " + name;
    return false;
  };
  const struct {
    const char* name;
    int32_t& value;
  } scalars[] = {{"Bin_size_in_minutes", bins.binSizeMinutes},
                 {"N_bins_in_360_longitude_range", bins.binsPerLongitude},
                 {"N_bins_in_180_degree_latitude_range", bins.binsPerLatitude}};
  for (const auto& scalar : scalars) {
    if (!file.readScalar(scalar.name, scalar.value)) {
      return missing(scalar.name);
    }
  }
  const struct {
    const char* name;
    std::vector<int32_t>& values;
  } arrays[] = {{"Embedded_node_levels_in_a_bin", bins.cornerLevelsOfBin},
                {"Id_of_first_segment_in_a_bin", bins.firstSegmentOfBin},
                {"N_segments_in_a_bin", bins.segmentsInBin},
                {"Embedded_npts_levels_exit_entry_for_a_segment", bins.segmentInfo},
                {"Id_of_first_point_in_a_segment", bins.firstPointOfSegment}};
  for (const auto& array : arrays) {
    if (!file.readIntegers(array.name, array.values)) {
      return missing(array.name);
    }
  }
  const struct {
    const char* name;
    std::vector<uint16_t>& values;
  } fractions[] = {{"Relative_longitude_from_SW_corner_of_bin", bins.relativeLongitude},
                   {"Relative_latitude_from_SW_corner_of_bin", bins.relativeLatitude}};
  for (const auto& array : fractions) {
    if (!file.readFractions(array.name, array.values)) {
      return missing(array.name);
    }
  }
  return true;
}

}  // namespace mapc
