#pragma once

#include <cstdint>

// The kind of area a map package covers.
enum TSTPackageType : std::uint32_t {
  TSTPackageTypeCountry = 0,
  TSTPackageTypeCity = 1,
  TSTPackageTypeContinent = 2,
  TSTPackageTypeRegion = 3,
  TSTPackageTypeState = 4,
};
