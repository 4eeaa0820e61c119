#include "tools/mapc/borders/GshhgBins.h"

#include "tools/mapc/borders/NetcdfFile.h"

namespace mapc {

bool readGshhgBins(const std::string& path, GshhgBins& bins, std::string& error) {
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
  } arrays[] = {{"Id_of_first_segment_in_a_bin", bins.firstSegmentOfBin},
                {"N_segments_in_a_bin", bins.segmentsInBin},
                {"N_points_for_a_segment", bins.pointsInSegment},
                {"Id_of_first_point_in_a_segment", bins.firstPointOfSegment},
                {"Hierarchial_level_of_a_segment", bins.levelOfSegment}};
  for (const auto& array : arrays) {
    if (!file.readIntegers(array.name, array.values)) {
      return missing(array.name);
    }
  }
  if (!file.readFractions("Relative_longitude_from_SW_corner_of_bin", bins.relativeLongitude)) {
    return missing("Relative_longitude_from_SW_corner_of_bin");
  }
  if (!file.readFractions("Relative_latitude_from_SW_corner_of_bin", bins.relativeLatitude)) {
    return missing("Relative_latitude_from_SW_corner_of_bin");
  }
  return true;
}

}  // namespace mapc
