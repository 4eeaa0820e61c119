/*
 * Debugging helpers: a recursive dump of a view tree, and a jump to the top of a scroll view.
 */
#include "app/screens/ViewUtilities.h"

#include <iostream>
#include <string>

#include "platform/ui/toolkit/ScrollView.h"
#include "platform/ui/toolkit/View.h"

void walkAtDepth(const platform::View& view, unsigned depth) {
  walkAtDepth(view, depth, std::cerr);
}

void walkAtDepth(const platform::View& view, unsigned depth, std::ostream& out) {
  if (depth == 0) {
    out << "Children of " << view.description() << ":\n";
  }
  // Indentation is two blanks per level; a view at depth 2 is written after four blanks.
  out << std::string(2 * static_cast<std::size_t>(depth), ' ') << view.description() << '\n';
  for (const auto& subview : view.subviews()) {
    walkAtDepth(*subview, depth + 1, out);
  }
}

void scrollToTop(platform::ScrollView& scrollView) {
  // A one-point rectangle at the origin is enough to bring the content's top-left corner into
  // view.
  scrollView.scrollRectToVisible({{0, 0}, {1, 1}}, false);
}
