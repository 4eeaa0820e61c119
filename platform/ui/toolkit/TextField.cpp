/*
 * A single-line editable text control. replaceText, insertText and deleteBackward all go through
 * change, which asks the delegate, edits text_ and sends EditingChanged; setText filters the text
 * but skips the delegate and sends no action. Focus moves through becomeFirstResponder and
 * resignFirstResponder on the window, which notify the delegate and send the begin and end
 * actions; a tap and the tab key lead there. draw paints the border, then the placeholder or the
 * text (bullets when secure) clipped to textRect, and the caret while focused.
 */
#include "platform/ui/toolkit/TextField.h"

#include <cairo.h>

#include <algorithm>
#include <functional>

#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/Drawing.h"
#include "platform/ui/toolkit/GeometryFunctions.h"
#include "platform/ui/toolkit/TextLayout.h"
#include "platform/ui/toolkit/Touch.h"
#include "platform/ui/toolkit/Window.h"

namespace platform {

namespace {

constexpr double kRoundedInset = 7;
constexpr Color kPlaceholderColor = rgb(199, 199, 205);
constexpr Color kBorderColor = rgb(204, 204, 204);

// The UTF-8 text without line breaks and other control characters.
std::string typedText(std::string_view text) {
  // Invalid bytes are replaced first. Then bytes below 0x20 and 0x7F are dropped, while bytes from
  // 0x80 up survive, so multibyte characters stay whole. For example, "a\nb" becomes "ab".
  std::string clean = validUTF8(text);
  clean.erase(std::remove_if(clean.begin(), clean.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }),
              clean.end());
  return clean;
}

// This walk is depth-first and visits a view before its subviews, skipping hidden subtrees. That
// order is the tab order. It relies on shared_from_this, so each visited view must be owned by a
// shared_ptr.
void collectTextFields(View& view, std::vector<std::shared_ptr<TextField>>& fields) {
  if (view.isHidden()) {
    return;
  }
  if (auto field = std::dynamic_pointer_cast<TextField>(view.shared_from_this())) {
    fields.push_back(field);
  }
  for (const auto& subview : view.subviews()) {
    collectTextFields(*subview, fields);
  }
}

}  // namespace

TextField::TextField() = default;

TextField::TextField(const Rect& frame) : Control(frame) {}

void TextField::setText(std::string text) {
  text_ = typedText(text);
  setNeedsDisplay();
}

void TextField::setPlaceholder(std::string placeholder) {
  placeholder_ = std::move(placeholder);
  setNeedsDisplay();
}

void TextField::setFont(Font font) {
  font_ = std::move(font);
  setNeedsDisplay();
}

void TextField::setTextColor(Color color) {
  textColor_ = color;
  setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool secure) {
  secure_ = secure;
  setNeedsDisplay();
}

void TextField::setBorderStyle(BorderStyle style) {
  border_ = style;
  setNeedsDisplay();
}

void TextField::setLeftView(std::shared_ptr<View> view) {
  if (leftView_) {
    leftView_->removeFromSuperview();
  }
  leftView_ = std::move(view);
  if (leftView_) {
    addSubview(leftView_);
  }
  setNeedsLayout();
}

void TextField::setLeftViewMode(ViewMode mode) {
  leftViewMode_ = mode;
  setNeedsLayout();
}

// The result depends on focus, which is why becoming and resigning first responder request layout.
bool TextField::leftViewShown() const {
  if (!leftView_) {
    return false;
  }
  switch (leftViewMode_) {
    case ViewMode::Always:
      return true;
    case ViewMode::WhileEditing:
      return isEditing();
    case ViewMode::UnlessEditing:
      return !isEditing();
    case ViewMode::Never:
      return false;
  }
  return false;
}

void TextField::layoutSubviews() {
  if (leftView_) {
    const Size size = leftView_->frame().size;
    // The left view keeps its own size, pinned at x = 0 and centred vertically.
    leftView_->setFrame({{0, (bounds().size.height - size.height) / 2}, size});
    leftView_->setHidden(!leftViewShown());
  }
}

// textRect is the area left for text: the shown left view's width is removed from the left, with
// the width clamped at zero. A rounded border then insets it horizontally by kRoundedInset.
Rect TextField::textRect() const {
  Rect rect = bounds();
  if (leftViewShown()) {
    const double width = leftView_->frame().size.width;
    rect.origin.x += width;
    rect.size.width = std::max(0.0, rect.size.width - width);
  }
  if (border_ == BorderStyle::RoundedRect) {
    rect = rectInset(rect, kRoundedInset, 0);
  }
  return rect;
}

// Only an explicit false from the delegate refuses. The previous responder resigns before this
// field takes focus, so its end callbacks and actions come before this field's begin callbacks.
bool TextField::becomeFirstResponder() {
  if (isFirstResponder()) {
    return true;
  }
  if (!canBecomeFirstResponder() || window() == nullptr) {
    return false;
  }
  auto self = std::static_pointer_cast<TextField>(shared_from_this());
  if (auto delegate = delegate_.lock()) {
    if (delegate->textFieldShouldBeginEditing(*this) == std::optional<bool>(false)) {
      return false;
    }
  }
  if (auto previous = window()->firstResponder()) {
    previous->resignFirstResponder();
  }
  window()->makeFirstResponder(self);
  setNeedsLayout();
  if (auto delegate = delegate_.lock()) {
    delegate->textFieldDidBeginEditing(*this);
  }
  sendActions(kControlEventEditingDidBegin);
  return true;
}

bool TextField::resignFirstResponder() {
  if (!isFirstResponder()) {
    return true;
  }
  // A strong reference is held while the delegate callback and actions run.
  auto self = weak_from_this().lock();
  window()->makeFirstResponder(nullptr);
  setNeedsLayout();
  if (auto delegate = delegate_.lock()) {
    delegate->textFieldDidEndEditing(*this);
  }
  sendActions(kControlEventEditingDidEnd);
  return true;
}

// location and length are byte offsets into the UTF-8 text. A veto leaves text_ unchanged and
// sends nothing.
bool TextField::change(std::size_t location, std::size_t length, const std::string& replacement) {
  if (auto delegate = delegate_.lock()) {
    if (delegate->shouldChangeCharacters(*this, location, length, replacement) == std::optional<bool>(false)) {
      return false;
    }
  }
  text_.replace(location, length, replacement);
  setNeedsDisplay();
  sendActions(kControlEventEditingChanged);
  return true;
}

bool TextField::replaceText(std::string_view text) {
  std::string clean = typedText(text);
  // Oversized text is refused before the delegate is asked.
  if (clean.size() > kMaximumLength) {
    return false;
  }
  return change(0, text_.size(), clean);
}

void TextField::insertText(std::string_view text) {
  std::string clean = typedText(text);
  // Text that filters down to nothing is ignored, and so is anything that would push the total
  // past kMaximumLength.
  if (clean.empty() || text_.size() + clean.size() > kMaximumLength) {
    return;
  }
  change(text_.size(), 0, clean);
}

void TextField::deleteBackward() {
  if (text_.empty()) {
    return;
  }
  std::size_t start = text_.size() - 1;
  // This walks back over UTF-8 continuation bytes (10xxxxxx) to delete a whole character. For "é",
  // stored as C3 A9, start goes from 1 to 0 and both bytes are removed.
  while (start > 0 && (static_cast<unsigned char>(text_[start]) & 0xC0) == 0x80) {
    --start;
  }
  change(start, text_.size() - start, "");
}

void TextField::returnKey() {
  // The delegate's answer is ignored; return never edits the text.
  auto self = weak_from_this().lock();
  if (auto delegate = delegate_.lock()) {
    delegate->textFieldShouldReturn(*this);
  }
}

void TextField::tabKey() {
  if (window() == nullptr) {
    return;
  }
  std::vector<std::shared_ptr<TextField>> fields;
  collectTextFields(*window(), fields);
  auto self = std::find_if(fields.begin(), fields.end(), [&](const auto& field) { return field.get() == this; });
  // Nothing happens when this field is hidden, and so absent from the list, or when it is the only
  // one.
  if (self == fields.end() || fields.size() < 2) {
    return;
  }
  // After the last field the focus wraps to the first.
  auto next = self + 1 == fields.end() ? fields.begin() : self + 1;
  (*next)->becomeFirstResponder();
}

std::string TextField::displayedText() const {
  if (!secure_) {
    return text_;
  }
  std::string bullets;
  // One bullet is appended per lead byte, that is, one per code point regardless of its byte
  // length.
  for (unsigned char c : text_) {
    if ((c & 0xC0) != 0x80) {
      bullets += "\xE2\x80\xA2";
    }
  }
  return bullets;
}

void TextField::touchesEnded(const TouchSet& touches, const TouchEvent& event) {
  Control::touchesEnded(touches, event);
  // Only the front touch is tested for being inside the field.
  if (isEnabled() && pointInside(touches.front()->locationInView(this))) {
    becomeFirstResponder();
  }
}

void TextField::draw(cairo_t* cr, const Rect& bounds) {
  if (border_ == BorderStyle::RoundedRect) {
    // The half-point inset centres the 1-point border stroke on the pixel grid inside the bounds.
    roundedRectPath(cr, rectInset(bounds, 0.5, 0.5), 5);
    setSourceColor(cr, whiteColor());
    cairo_fill_preserve(cr);
    setSourceColor(cr, kBorderColor);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  const Rect area = textRect();
  cairo_save(cr);
  cairo_rectangle(cr, area.origin.x, area.origin.y, area.size.width, area.size.height);
  cairo_clip(cr);
  const bool empty = text_.empty();
  TextLayout::Options options;
  options.numberOfLines = 1;
  options.width = area.size.width;
  // The placeholder is truncated with an ellipsis, while real text is clipped, so its end stays
  // near the caret.
  options.lineBreakMode = empty ? LineBreakMode::TruncateTail : LineBreakMode::Clip;
  const TextLayout layout(empty ? placeholder_ : displayedText(), font_, options, cr);
  const Size size = layout.size();
  const double top = area.origin.y + (area.size.height - size.height) / 2;
  layout.draw(cr, {area.origin.x, top}, empty ? kPlaceholderColor : textColor_);
  if (isFirstResponder()) {
    // The caret sits 1 point after the text, capped so the 2-point caret stays inside the area.
    // For a 100-wide area and 150-wide text it is at min(150, 98) + 1 = 99 points from the area's
    // left edge.
    const double caretX = area.origin.x + (empty ? 0 : std::min(size.width, area.size.width - 2)) + 1;
    // The height is at least the font's point size, so an empty field still shows a full-height
    // caret.
    fillRect(cr, {{caretX, top}, {2, std::max(size.height, font_.pointSize())}}, tintColor());
  }
  cairo_restore(cr);
}

}  // namespace platform
