/*
 * Turns a distance in metres into the short text of the nearby list. prettyDistance first handles
 * not-a-number, the largest double, infinities and negative values, then hands the distance to the
 * metric or the imperial formatter.
 */
#include "app/screens/DistanceText.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// The single-precision value of a mile in metres, as the distances were always divided.
constexpr double kMetresPerMile = 1609.343994140625;

std::string metricText(double metres) {
  // Whole kilometres, dropping the fraction; 99,999 m gives 99 and is still shown, 100,000 m reads
  // far.
  const double kilometres = std::trunc(metres / 1000.0);
  if (kilometres >= 100) {
    return "far";
  }
  const int k = static_cast<int>(kilometres);
  if (k >= 10) {
    return std::to_string(k) + "km";
  }
  if (k >= 1) {
    // The first decimal is cut, not rounded: 2,345 m gives k = 2 and hundreds = 3, so "2,3km".
    const int hundreds = static_cast<int>((metres - k * 1000.0) / 100.0);
    return std::to_string(k) + "," + std::to_string(hundreds) + "km";
  }
  const int tens = static_cast<int>(metres / 10.0);
  // Below 110 m the text is "here"; 109 m gives tens = 10 and "here", 250 m gives "250m", 999 m
  // gives "990m".
  if (tens >= 11) {
    return std::to_string(tens) + "0m";
  }
  return "here";
}

std::string imperialText(double metres) {
  // Converted to float, so the comparisons below use single precision.
  const auto miles = static_cast<float>(metres / kMetresPerMile);
  if (miles >= 100) {
    return "far";
  }
  if (miles >= 10) {
    return std::to_string(static_cast<int>(miles)) + "mi";
  }
  if (static_cast<double>(miles) > 0.1) {
    char text[16];
    // One decimal, rounded by printf: 9.96 mi prints "10.0mi" because it is still below the 10 mi
    // branch.
    std::snprintf(text, sizeof text, "%01.1fmi", static_cast<double>(miles));
    return text;
  }
  return "here";
}

}  // namespace

std::string prettyDistance(double metres, bool metric) {
  // The largest double marks a spot measured without a position.
  if (std::isnan(metres) || metres == std::numeric_limits<double>::max()) {
    return "...";
  }
  if (std::isinf(metres)) {
    return metres > 0 ? "far" : "here";
  }
  // Every finite value below is far under the integer range once it passed "far".
  const double distance = metres < 0 ? 0 : metres;
  return metric ? metricText(distance) : imperialText(distance);
}
