#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/mapc/borders/NetcdfFile.h"

namespace mapc {

// Reads a binned world file (shorelines or borders) into `bins`: the bin grid's three scalars
// every kind holds, then the integer arrays the kind names, then the points' coordinates
// relative to their bins. False with `error` naming the file, or the first variable that is
// missing or unreadable.
template <typename Bins>
bool readBinnedFile(const std::string& path, Bins& bins,
                    const std::vector<std::pair<const char*, std::vector<int32_t>*>>& arrays,
                    std::string& error) {
  const NetcdfFile file(path);
  if (!file.open()) {
    error = "cannot open " + path + " as a NetCDF file";
    return false;
  }
  const auto missing = [&error, &path](const char* name) {
    error = path + " has no readable variable " + name;
    return false;
  };
  const std::pair<const char*, int32_t*> scalars[] = {
      {"Bin_size_in_minutes", &bins.binSizeMinutes},
      {"N_bins_in_360_longitude_range", &bins.binsPerLongitude},
      {"N_bins_in_180_degree_latitude_range", &bins.binsPerLatitude}};
  for (const auto& [name, value] : scalars) {
    if (!file.readScalar(name, *value)) {
      return missing(name);
    }
  }
  for (const auto& [name, values] : arrays) {
    if (!file.readIntegers(name, *values)) {
      return missing(name);
    }
  }
  const std::pair<const char*, std::vector<uint16_t>*> fractions[] = {
      {"Relative_longitude_from_SW_corner_of_bin", &bins.relativeLongitude},
      {"Relative_latitude_from_SW_corner_of_bin", &bins.relativeLatitude}};
  for (const auto& [name, values] : fractions) {
    if (!file.readFractions(name, *values)) {
      return missing(name);
    }
  }
  return true;
}

}  // namespace mapc
