#pragma once

#include <array>
#include <string>

// The heat-map legend's four density labels, from the bottom of its bar to the top: the
// maximum density times 0.2, 0.43, 0.7 and 1, each as "%.0f". The shares match the colour
// bands of the heat colours.
std::array<std::string, 4> heatMapLegendLabels(float maximumDensity);
