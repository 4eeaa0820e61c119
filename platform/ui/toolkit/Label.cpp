#include "platform/ui/toolkit/Label.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace platform {

Label::Label() {
  setUserInteractionEnabled(false);
}

Label::Label(const Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
}

void Label::setText(std::string text) {
  if (text_ != text) {
    text_ = std::move(text);
    setNeedsDisplay();
  }
}

void Label::setFont(Font font) {
  font_ = std::move(font);
  setNeedsDisplay();
}

void Label::setTextColor(Color color) {
  textColor_ = color;
  setNeedsDisplay();
}

void Label::setShadowColor(std::optional<Color> color) {
  shadowColor_ = color;
  setNeedsDisplay();
}

void Label::setShadowOffset(Size offset) {
  shadowOffset_ = offset;
  setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
  numberOfLines_ = std::max(0, lines);
  setNeedsDisplay();
}

void Label::setLineBreakMode(LineBreakMode mode) {
  lineBreakMode_ = mode;
  setNeedsDisplay();
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts) {
  adjustsFontSize_ = adjusts;
  setNeedsDisplay();
}

void Label::setMinimumScaleFactor(double factor) {
  minimumScaleFactor_ = std::clamp(std::isfinite(factor) ? factor : 0.0, 0.0, 1.0);
  setNeedsDisplay();
}

void Label::setEnabled(bool enabled) {
  enabled_ = enabled;
  setNeedsDisplay();
}

TextLayout::Options Label::layoutOptions(double width, double height) const {
  TextLayout::Options options;
  options.width = width;
  options.numberOfLines = numberOfLines_;
  options.lineBreakMode = lineBreakMode_;
  options.alignment = alignment_;
  options.visibleHeight = height;
  return options;
}

Font Label::fontForDrawing() const {
  if (!adjustsFontSize_ || numberOfLines_ != 1 || text_.empty() || bounds().size.width <= 0) {
    return font_;
  }
  const double width = font_.sizeOfLine(text_).width;
  if (width <= bounds().size.width) {
    return font_;
  }
  const double minimum = font_.pointSize() * minimumScaleFactor_;
  const double fitted = font_.pointSize() * bounds().size.width / width;
  return font_.withSize(std::max(minimum, std::floor(fitted * 2) / 2));
}

Size Label::sizeThatFits(Size size) const {
  if (text_.empty()) {
    return {0, 0};
  }
  const double width = size.width > 0 ? size.width : 0;
  TextLayout layout(text_, font_, layoutOptions(numberOfLines_ == 1 ? 0 : width, size.height > 0 ? size.height : INFINITY));
  const Size measured = layout.size();
  return {std::ceil(width > 0 ? std::min(measured.width, width) : measured.width), std::ceil(measured.height)};
}

void Label::draw(cairo_t* cr, const Rect& bounds) {
  if (text_.empty() || bounds.size.width <= 0 || bounds.size.height <= 0) {
    return;
  }
  cairo_save(cr);
  cairo_rectangle(cr, bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height);
  cairo_clip(cr);
  const TextLayout layout(text_, fontForDrawing(), layoutOptions(bounds.size.width, bounds.size.height), cr);
  const Size size = layout.size();
  // Centred vertically; text taller than the bounds starts at the top.
  const double top = bounds.origin.y + std::max(0.0, (bounds.size.height - size.height) / 2);
  const Point origin{bounds.origin.x, top};
  if (shadowColor_) {
    layout.draw(cr, {origin.x + shadowOffset_.width, origin.y + shadowOffset_.height}, *shadowColor_);
  }
  Color color = textColor_;
  if (!enabled_) {
    color.alpha *= 0.45;
  }
  layout.draw(cr, origin, color);
  cairo_restore(cr);
}

}  // namespace platform
