/*
 * Font values whose sizes are measured by laying the text out with TextLayout: on one line for
 * sizeOfLine, and wrapped to a width and line limit for sizeOfText.
 */
#include "platform/ui/toolkit/Font.h"

#include <pango/pangocairo.h>

#include "platform/ui/toolkit/FontRegistry.h"
#include "platform/ui/toolkit/TextLayout.h"

namespace platform {

Font::Font(std::string name, double pointSize) : Font(Kind::Named, std::move(name), pointSize) {}

Font::Font(Kind kind, std::string name, double pointSize)
    : kind_(kind), name_(std::move(name)), pointSize_(pointSize) {}

Font Font::system(double pointSize) {
  return Font(Kind::System, "System", pointSize);
}

Font Font::boldSystem(double pointSize) {
  return Font(Kind::BoldSystem, "System-Bold", pointSize);
}

// Keeps the kind and the name, so a system font stays a system font at the new size.
Font Font::withSize(double pointSize) const {
  return Font(kind_, name_, pointSize);
}

Size Font::sizeOfLine(std::string_view text) const {
  TextLayout::Options options;
  options.numberOfLines = 1;
  return TextLayout(text, *this, options).size();
}

Size Font::sizeOfText(std::string_view text, double width, int numberOfLines) const {
  TextLayout::Options options;
  options.width = width;
  options.numberOfLines = numberOfLines;
  return TextLayout(text, *this, options).size();
}

double Font::lineHeight() const {
  // The line height is the one-line layout height of this fixed sample string.
  return sizeOfLine("Hg").height;
}

}  // namespace platform
