#pragma once

#include <ostream>

namespace platform {
class ScrollView;
class View;
}  // namespace platform

// Writes the view tree below `view` for debugging: at depth 0 a "Children of …:" line,
// then one line per view, indented by two blanks per depth. Standard error by default.
void walkAtDepth(const platform::View& view, unsigned depth);
void walkAtDepth(const platform::View& view, unsigned depth, std::ostream& out);

// Scrolls the top-left corner of the content into view without animation.
void scrollToTop(platform::ScrollView& scrollView);
