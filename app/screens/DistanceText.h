#pragma once

#include <string>

// A distance in metres as the nearby list shows it: "here" within about 110 m (or a tenth
// of a mile), tens of metres, kilometres with one decimal after a comma in every locale,
// miles, "far" from 100 km or 100 mi on, and "..." for the distance of a spot measured
// without a position (the largest double). Not-a-number reads "...", infinity "far", a
// negative distance 0.
std::string prettyDistance(double metres, bool metric);
