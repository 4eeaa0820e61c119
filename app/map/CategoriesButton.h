#pragma once

#include <memory>

namespace platform {
class Button;
}

// The categories button of the map screen's and the spot lists' navigation bars: the
// "categoriesbutton.png" picture right-aligned in a frame a little wider than it, so the
// picture keeps its distance from the bar's edge. The caller adds what a tap does.
std::shared_ptr<platform::Button> makeCategoriesButton();
