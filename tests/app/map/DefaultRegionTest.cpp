// Where the map screen opens for a city record, whatever the record holds.

#include "app/map/DefaultRegion.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using platform::PlistDictionary;
using platform::PlistValue;

// Non-finite values read as no number at all, for zoom and for centre alike.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// zoom is unset when the record has no citymapzoom key; expected is the zoom the region must get.
struct ZoomCase {
  const char* name;
  std::optional<PlistValue> zoom;
  float expected;
};

TEST(DefaultRegion, ZoomLevelsFromTheRecord) {
  // Zero, negative, non-numeric and non-finite zooms all fall back to 14; numbers and numeric
  // texts pass through, and 1e300 is clamped to the largest float.
  const ZoomCase cases[] = {
      {"missing", std::nullopt, 14},
      {"0", 0.0, 14},
      {"-3", -3.0, 14},
      {"text 0", "0", 14},
      {"text abc", "abc", 14},
      {"empty text", "", 14},
      {"NaN", kNaN, 14},
      {"infinity", kInfinity, 14},
      {"-infinity", -kInfinity, 14},
      {"12.5", 12.5, 12.5f},
      {"text 12.5", "12.5", 12.5f},
      {"text 13", "13", 13},
      {"integer 13", std::int64_t{13}, 13},
      {"1e300", 1e300, std::numeric_limits<float>::max()},
  };
  for (const auto& c : cases) {
    // Latitude is a number and longitude a text, so the centre must parse both kinds.
    CityRecord city{{"citycenterlatitude", 43.7383455}, {"citycenterlongitude", "7.4244492"}};
    if (c.zoom) {
      city.emplace("citymapzoom", *c.zoom);
    }
    const TSCoordinateRegion region = defaultRegion(city);
    EXPECT_EQ(region.zoomLevel, c.expected) << c.name;
    EXPECT_EQ(region.center, (platform::Location{43.7383455, 7.4244492})) << c.name;
  }
}

// An unreadable centre value becomes 0 while a valid zoom, here 13, is kept.
TEST(DefaultRegion, CentreValuesThatAreNoNumbersReadAsZero) {
  const std::pair<const char*, std::optional<PlistValue>> unreadable[] = {
      {"missing", std::nullopt},
      {"empty text", ""},
      {"text abc", "abc"},
      {"NaN", kNaN},
      {"infinity", kInfinity},
      {"-infinity", -kInfinity},
      {"a list", platform::PlistArray{}},
  };
  for (const auto& [name, value] : unreadable) {
    CityRecord city{{"citymapzoom", 13.0}};
    if (value) {
      city.emplace("citycenterlatitude", *value);
      city.emplace("citycenterlongitude", *value);
    }
    EXPECT_EQ(defaultRegion(city), (TSCoordinateRegion{{0, 0}, 13})) << name;
  }
  // Finite values pass unchanged, even outside the world: the engine keeps to its limits.
  const CityRecord far{{"citycenterlatitude", 1e300}, {"citycenterlongitude", "-7.5"}};
  // 1e300 passes as a finite latitude, and with no zoom key the zoom is 14.
  EXPECT_EQ(defaultRegion(far), (TSCoordinateRegion{{1e300, -7.5}, 14}));
  // With no record at all the region is the origin at zoom 14.
  EXPECT_EQ(defaultRegion(std::nullopt), (TSCoordinateRegion{{0, 0}, 14}));
}

}  // namespace
