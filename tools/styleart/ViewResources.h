#pragma once

#include <string>

// Draws the map view's own pictures into the kit bundle folder `bundle`: the callout's
// bubble halves, its arrow and its two button icons into "MapViewResources/" at scales 1
// and 2 ("@2x"), and the default annotation pin into "MapResources/DayStyle/" at 64 and 128
// pixels. The sizes match the cap insets the callout stretches them with. False with
// `error` set when a file cannot be written.
bool drawViewResources(const std::string& bundle, std::string& error);
