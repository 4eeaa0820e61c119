#pragma once

// The units a distance is shown in. Kept as a plain int where it is stored, so that any
// value an application passes is carried as it is; values outside these show no unit.
enum TSDistanceFormat : int {
  TSDistanceFormatMetric = 0,      // m, km
  TSDistanceFormatMilesFeet = 1,   // ft, mi
  TSDistanceFormatMilesYards = 2,  // yd, mi
};
