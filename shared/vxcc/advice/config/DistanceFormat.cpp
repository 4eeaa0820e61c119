/*
 * Rounds distances for advice in two modes: display keeps finer steps and, given a text, writes
 * the number and unit, while spoken rounding is coarser and writes nothing. formatDistance
 * dispatches on the measurement system in `unit`. formatMetric switches to kilometres from 1000 m.
 * formatImperial works in feet or yards below a mile, maps feet to tenths of a mile through the
 * two tables when displaying, and turns to miles beyond. Each path leaves the unit it counts in
 * back in `unit`.
 */
#include "shared/vxcc/advice/config/DistanceFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "shared/vxcc/advice/config/AdviceUnits.h"

namespace {

constexpr float kYardsPerMetre = 1.094f;
constexpr float kFeetPerMetre = 3.281f;
// Up to this many feet a distance of a mile or more is still given to the tenth of a mile
// (shown) or in feet (spoken).
constexpr float kTenthsOfMilesFeetLimit = 10200.0f;

struct FeetToTenth {
  float fromFeet;
  float miles;
};

// Shown distances below a mile, from 1000 ft on: a row holds from its feet to the next row's.
constexpr std::array<FeetToTenth, 9> kBelowOneMile{{{1000, 0.2f},
                                                    {1400, 0.3f},
                                                    {1900, 0.4f},
                                                    {2400, 0.5f},
                                                    {3000, 0.6f},
                                                    {3500, 0.7f},
                                                    {4000, 0.8f},
                                                    {4500, 0.9f},
                                                    {5100, 1.0f}}};
// Shown distances from one mile up to kTenthsOfMilesFeetLimit feet (included).
constexpr std::array<FeetToTenth, 10> kFromOneMile{{{5100, 1.0f},
                                                    {5600, 1.1f},
                                                    {6100, 1.2f},
                                                    {6600, 1.3f},
                                                    {7200, 1.4f},
                                                    {7700, 1.5f},
                                                    {8200, 1.6f},
                                                    {8800, 1.7f},
                                                    {9300, 1.8f},
                                                    {9800, 1.9f}}};

template <std::size_t N>
float tenthOfMile(const std::array<FeetToTenth, N>& table, float feet) {
  // The last row whose feet the value reaches gives the result, and below the first row the first
  // row's miles stand: 2000 ft gives 0.4.
  float miles = table.front().miles;
  for (const FeetToTenth& row : table) {
    if (feet >= row.fromFeet) {
      miles = row.miles;
    }
  }
  return miles;
}

float cutTo(float value, float step) {
  // Truncates toward zero to a multiple of step: cutTo(237, 50) is 200.
  return std::trunc(value / step) * step;
}

// Yards or feet from 1000 on to whole hundreds, below to whole fifties.
float cutImperial(float value) {
  return cutTo(value, value >= 1000.0f ? 100.0f : 50.0f);
}

// Kilometres or miles beyond 100 are spoken in whole tens.
float cutLargeSpoken(float value, bool display) {
  // 137.4 km spoken is 130, while displayed it stays 137.4.
  return !display && value > 100.0f ? cutTo(value, 10.0f) : value;
}

void write(std::string* text, bool display, int decimals, float value, const char* unitWord) {
  if (!display || text == nullptr) {
    return;
  }
  std::array<char, 64> buffer{};
  const int length = std::snprintf(buffer.data(), buffer.size(), "%.*f %s", decimals,
                                   static_cast<double>(value), unitWord);
  // snprintf returns the untruncated length, so it is clamped to what the buffer holds; a negative
  // result writes an empty text.
  text->assign(buffer.data(),
               std::min(buffer.size() - 1, static_cast<std::size_t>(std::max(length, 0))));
}

void writeLarge(std::string* text, bool display, float value, const char* unitWord) {
  // Below 9.9 one decimal is shown: 9.8 km gives "9.8 km" and 12.3 gives "12 km".
  write(text, display, value >= 9.9f ? 0 : 1, value, unitWord);
}

float formatMetric(int32_t metres, int32_t& unit, std::string* text, bool display) {
  if (metres >= 1000) {
    const float kilometres = cutLargeSpoken(static_cast<float>(metres) / 1000.0f, display);
    unit = kUnitKilometres;
    writeLarge(text, display, kilometres, "km");
    return kilometres;
  }
  // Below 10 m the result is always 10; below the limit tens; above it fifties shown or hundreds
  // spoken. 237 m shows 230 and is said 200.
  const int32_t limit = display ? 250 : 200;
  int32_t rounded = 0;
  if (metres < 10) {
    rounded = 10;
  } else if (metres < limit) {
    rounded = metres / 10 * 10;
  } else {
    const int32_t step = display ? 50 : 100;
    rounded = metres / step * step;
  }
  unit = kUnitMetres;
  write(text, display, 0, static_cast<float>(rounded), "m");
  return static_cast<float>(rounded);
}

float formatImperial(int32_t metres, int32_t& unit, std::string* text, bool display) {
  // Any unit but yards counts as feet.
  if (unit != kUnitYards) {
    unit = kUnitFeet;
  }
  const bool feet = unit == kUnitFeet;
  const float miles = static_cast<float>(metres) * kMilesPerMetre;
  if (miles < 1.0f) {
    const float value = static_cast<float>(metres) * (feet ? kFeetPerMetre : kYardsPerMetre);
    // 500 m is 1640.5 ft, shown as 0.3 mi.
    if (display && feet && value >= kBelowOneMile.front().fromFeet) {
      const float tenth = tenthOfMile(kBelowOneMile, value);
      unit = kUnitMiles;
      write(text, display, 1, tenth, "mi");
      return tenth;
    }
    // In yards, a shown distance above 800 m turns to miles with one decimal: 1000 m shows "0.6
    // mi".
    if (display && metres > 800) {
      unit = kUnitMiles;
      write(text, display, 1, miles, "mi");
      return miles;
    }
    // Spoken distances above 800 m round like the shorter ones, so that 1,500 m are not
    // announced as 900 yd.
    const float limit = display ? 250.0f : 200.0f;
    float rounded = value;
    if (value >= limit) {
      rounded = cutImperial(value);
    } else if (value >= 10.0f) {
      rounded = cutTo(value, 10.0f);
    }
    write(text, display, 0, rounded, feet ? "ft" : "yd");
    return rounded;
  }
  const float totalFeet = static_cast<float>(metres) * kFeetPerMetre;
  // 2000 m (6562 ft) shows 1.3 mi but is said as 6500 ft, the unit left as feet.
  if (feet && totalFeet <= kTenthsOfMilesFeetLimit) {
    if (display) {
      const float tenth = tenthOfMile(kFromOneMile, totalFeet);
      unit = kUnitMiles;
      write(text, display, 1, tenth, "mi");
      return tenth;
    }
    return cutImperial(totalFeet);
  }
  // Yards from a mile on and feet beyond the limit end here in miles.
  const float spoken = cutLargeSpoken(miles, display);
  unit = kUnitMiles;
  writeLarge(text, display, spoken, "mi");
  return spoken;
}

}  // namespace

float formatDistance(int32_t metres, int32_t& unit, std::string* text, bool display) {
  if (unit == kUnitMetres) {
    return formatMetric(metres, unit, text, display);
  }
  return formatImperial(metres, unit, text, display);
}
