#pragma once

#include <cstdint>
#include <string>

// Miles in a metre, for distances and speeds said in miles.
inline constexpr float kMilesPerMetre = 0.0006214f;

// Rounds a distance in whole metres the way advice says or shows it, in the measurement
// system `unit` (a MeasurementUnit; any other value counts as miles and feet). Answers the
// rounded number and leaves in `unit` the DistanceUnit it counts in. In display mode the
// rounding is finer and, when `text` is given, the number and its unit are written there
// ("240 m", "9.8 km", "0.3 mi"); spoken numbers are coarser and write no text.
float formatDistance(int32_t metres, int32_t& unit, std::string* text, bool display);
