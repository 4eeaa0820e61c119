#pragma once

#include <memory>

#include "platform/ui/Geometry.h"

namespace platform {
class Window;
}

namespace platform::testing {

// The window the window tests drive, on a desktop display and headless alike: a black,
// opaque navigation bar over a list of two rows, "Monaco" on RGB (170, 200, 51) and
// "La Turbie" on RGB (203, 204, 205); a tap on a row pushes three coloured pages (red,
// green, blue) with a page control under them.
std::shared_ptr<Window> makeProbeWindow();

// Where the steps of the tests tap and swipe, in window points.
inline constexpr Point kProbeRowCenter{160, 64 + 51 + 25};
inline constexpr Point kProbeSwipeFrom{300, 350};
inline constexpr Point kProbeSwipeTo{20, 350};

}  // namespace platform::testing
