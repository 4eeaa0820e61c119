/*
 * Holds the text, optional attributes and plain styling fields, and every setter marks the label
 * for display. Drawing runs draw, then drawTextInRect, then drawText with a TextPass built from
 * the current colours, so a subclass can override drawTextInRect to call drawText several times.
 * drawText lays the text out with layoutOptions and the font from fontForDrawing, then picks fill,
 * outline and shadow from the attributes, the pass or the context. sizeThatFits measures with the
 * same options but with the unshrunk font.
 */
#include "platform/ui/toolkit/Label.h"

#include "platform/ui/toolkit/GraphicsState.h"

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
  // Plain text also clears any attributes, even when the string is unchanged, so attributed
  // styling never outlives a setText.
  if (text_ != text || attributes_) {
    text_ = std::move(text);
    attributes_.reset();
    setNeedsDisplay();
  }
}

AttributedText Label::attributedText() const {
  return {text_, attributes_.value_or(TextAttributes{})};
}

void Label::setAttributedText(AttributedText text) {
  text_ = std::move(text.text);
  // The attributes' font and colour become the label's own, so the getters report them.
  if (text.attributes.font) {
    font_ = *text.attributes.font;
  }
  if (text.attributes.foregroundColor) {
    textColor_ = *text.attributes.foregroundColor;
  }
  attributes_ = std::move(text.attributes);
  setNeedsDisplay();
}

void Label::setFont(Font font) {
  // A font carried by the attributes is kept in step with the label's; attributes without a font
  // stay without one.
  if (attributes_ && attributes_->font) {
    attributes_->font = font;
  }
  font_ = std::move(font);
  setNeedsDisplay();
}

void Label::setTextColor(Color color) {
  if (attributes_ && attributes_->foregroundColor) {
    attributes_->foregroundColor = color;
  }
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
  // NaN and infinities become 0, and the factor is then held within 0 to 1.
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
  // Shrinking applies only to a single line with text and a positive width.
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
  // A single line is measured with no width limit so it never wraps, and a non-positive height
  // means unlimited height.
  TextLayout layout(
      text_, font_,
      layoutOptions(numberOfLines_ == 1 ? 0 : width, size.height > 0 ? size.height : INFINITY));
  const Size measured = layout.size();
  // The width is capped at the offered width, and both sides are rounded up to whole points.
  return {std::ceil(width > 0 ? std::min(measured.width, width) : measured.width),
          std::ceil(measured.height)};
}

void Label::draw(cairo_t* cr, const Rect& bounds) {
  if (text_.empty() || bounds.size.width <= 0 || bounds.size.height <= 0) {
    return;
  }
  drawTextInRect(cr, bounds);
}

Label::TextPass Label::textPass() const {
  return {textColor_, shadowColor_, shadowOffset_};
}

void Label::drawTextInRect(cairo_t* cr, const Rect& rect) {
  drawText(cr, rect, textPass());
}

void Label::drawText(cairo_t* cr, const Rect& rect, const TextPass& pass) const {
  if (text_.empty() || !(rect.size.width > 0) || !(rect.size.height > 0)) {
    return;
  }
  // The clip keeps all ink, shadow included, inside the rectangle; the save and restore undo it.
  cairo_save(cr);
  cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
  cairo_clip(cr);
  const Font font = fontForDrawing();
  const TextLayout layout(text_, font, layoutOptions(rect.size.width, rect.size.height), cr);
  const Size size = layout.size();
  // Centred vertically; text taller than the bounds starts at the top.
  const double top = rect.origin.y + std::max(0.0, (rect.size.height - size.height) / 2);

  Color color = pass.textColor;
  if (!enabled_) {
    // Disabled text is drawn at 45% of the colour's alpha.
    color.alpha *= 0.45;
  }
  TextInk ink;
  const double strokeWidth = attributes_ ? attributes_->strokeWidth : 0;
  if (std::isfinite(strokeWidth) && strokeWidth != 0) {
    // The attributes' outline wins over the context's mode, as a width relative to the font.
    ink.stroke = attributes_->strokeColor.value_or(color);
    // The stroke width is a percentage of the point size: −3 at 20 points gives a 0.6 line. A
    // negative width also fills the glyphs, while a positive one only outlines them.
    ink.strokeLineWidth = std::fabs(strokeWidth) * font.pointSize() / 100;
    if (strokeWidth < 0) {
      ink.fill = color;
    }
  } else {
    const TextDrawingMode mode = textDrawingMode(cr);
    if (mode != TextDrawingMode::Stroke) {
      ink.fill = color;
    }
    if (mode != TextDrawingMode::Fill) {
      ink.stroke = color;
      ink.strokeLineWidth = cairo_get_line_width(cr);
    }
  }
  // A shadow colour in the pass replaces any shadow set on the context.
  if (pass.shadowColor) {
    ink.shadowOffset = pass.shadowOffset;
    ink.shadowColor = *pass.shadowColor;
  } else if (const auto cast = shadow(cr)) {
    ink.shadowOffset = cast->offset;
    ink.shadowColor = cast->color;
  }
  layout.draw(cr, {rect.origin.x, top}, ink);
  cairo_restore(cr);
}

}  // namespace platform
