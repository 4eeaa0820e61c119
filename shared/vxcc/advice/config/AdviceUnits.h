#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The unit of a rounded distance. The configured measurement system uses the codes 2 to 4
// of the small unit it speaks below a kilometre or a mile.
enum DistanceUnit : int32_t {
  kUnitKilometres = 0,
  kUnitMiles = 1,
  kUnitMetres = 2,
  kUnitYards = 3,
  kUnitFeet = 4,
};

// The configured measurement system: metres and kilometres, miles and yards, miles and feet.
enum MeasurementUnit : int32_t {
  kMeasurementMetric = kUnitMetres,
  kMeasurementMilesAndYards = kUnitYards,
  kMeasurementMilesAndFeet = kUnitFeet,
};

// The dictionary keys of the unit words, by DistanceUnit.
inline constexpr std::array<std::string_view, 5> kUnitNames{"unit_km", "unit_mi", "unit_m",
                                                            "unit_yd", "unit_ft"};

// The words of a speed in kilometres and in miles per hour.
inline constexpr std::string_view kKilometresPerHourWord = "km_per_hour";
inline constexpr std::string_view kMilesPerHourWord = "mi_per_hour";

// The unit key of a DistanceUnit; empty for other values.
std::string_view unitName(int32_t unit);
