#pragma once

#include <climits>
#include <cmath>

// Float to int by truncation toward zero, saturating at the int range; NaN gives 0.
// Every conversion of a computed coordinate, row, column or count goes through
// here so that hostile values never reach an undefined conversion.
inline int saturatingTruncate(double value) {
  if (std::isnan(value)) {
    return 0;
  }
  if (value >= static_cast<double>(INT_MAX)) {
    return INT_MAX;
  }
  if (value <= static_cast<double>(INT_MIN)) {
    return INT_MIN;
  }
  return static_cast<int>(value);
}
