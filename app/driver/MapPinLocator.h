#pragma once

#include <string>
#include <variant>

#include "platform/ui/Geometry.h"

namespace platform {
class Window;
}

// Where a person taps the pin of the spot titled `title` on the map screen in `window`:
// the centre of the pin's picture, the spot's point on the map moved by the pin's offset
// (x to the right, y upwards), in window points. Otherwise why there is none: no map
// screen shown, no pin of that title, or its picture's centre off the visible map.
std::variant<platform::Point, std::string> mapPinTapPoint(platform::Window& window,
                                                          const std::string& title);
