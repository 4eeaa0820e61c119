/*
 * Draws the first of the presenter's visible alerts as a centred box over a dimmed window and
 * turns touches on it into button taps. Every query recomputes from scratch: currentAlert asks the
 * shared presenter, layout derives the box, the text tops and the button frames from that alert
 * and the window bounds, and buttonAreas, alertFrame, buttonAt and draw all work from that layout.
 * The only state kept between calls is pressedButton_. touchBegan sets it and touchEnded clears
 * it. draw uses it to shade the pressed button, and stateKey folds it in so that a press forces a
 * redraw.
 */
#include "platform/ui/toolkit/AlertLayer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/Drawing.h"
#include "platform/ui/toolkit/GeometryFunctions.h"
#include "platform/ui/toolkit/TextLayout.h"
#include "platform/ui/toolkit/Window.h"

namespace platform {

namespace {

constexpr double kWidth = 270;
constexpr double kPadding = 20;
constexpr double kGap = 4;
constexpr double kButtonHeight = 44;
constexpr double kCornerRadius = 7;
constexpr double kSmallestButtonText = 13;
constexpr Color kDimColor{0, 0, 0, 0.4};
constexpr Color kBoxColor = rgb(248, 248, 248);
constexpr Color kSeparatorColor = rgb(200, 199, 204);
constexpr Color kPressedColor = rgb(224, 224, 224);

Font titleFont() { return Font::boldSystem(17); }
Font messageFont() { return Font::system(13); }

// Gives the height of text wrapped to the box's inner width (270 - 2*20 = 230), rounded up so
// later tops stay on whole points; empty text takes no room, so a missing message adds no gap.
double textHeight(const std::string& text, const Font& font) {
  if (text.empty()) {
    return 0;
  }
  return std::ceil(font.sizeOfText(text, kWidth - 2 * kPadding).height);
}

}  // namespace

// Each call takes a fresh copy of the presenter's list, so two calls can disagree if an alert
// closes in between.
std::optional<Alert> AlertLayer::currentAlert() const {
  auto alerts = AlertPresenter::shared().visibleAlerts();
  if (alerts.empty()) {
    return std::nullopt;
  }
  return std::move(alerts.front());
}

// Joins the alert count, title, message, pressed button and button titles with a separator
// character; an empty key means no alert is up.
std::string AlertLayer::stateKey() const {
  const auto alerts = AlertPresenter::shared().visibleAlerts();
  if (alerts.empty()) {
    return {};
  }
  const Alert& alert = alerts.front();
  std::string key = std::to_string(alerts.size()) + '\x1f' + alert.title + '\x1f' + alert.message.value_or("") +
                    '\x1f' + std::to_string(pressedButton_);
  for (const auto& title : alert.buttonTitles) {
    key += '\x1f' + title;
  }
  return key;
}

// Example: a title 21 high, a message 32 high and two buttons give a text block of 20+21+4+32+20 =
// 97 plus one 44-point row, so a 270x141 box. In a 320x480 window it sits at (25, 169.5), and its
// buttons start at y 266.5, each 135 wide. Three buttons would stack in 132 points instead.
std::optional<AlertLayer::Geometry> AlertLayer::layout(const Alert& alert) const {
  Geometry geometry;
  const double titleHeight = textHeight(alert.title, titleFont());
  const double messageHeight = textHeight(alert.message.value_or(""), messageFont());
  const std::size_t buttons = alert.buttonTitles.size();
  // Exactly two buttons share one row; any other count, including one, stacks full-width rows.
  const bool sideBySide = buttons == 2;
  const double buttonsHeight = sideBySide ? kButtonHeight : kButtonHeight * static_cast<double>(buttons);
  const double textBlock = kPadding + titleHeight + (messageHeight > 0 ? kGap + messageHeight : 0) + kPadding;
  const Rect window = window_.bounds();
  const Size size{kWidth, textBlock + buttonsHeight};
  geometry.box = {{window.origin.x + (window.size.width - size.width) / 2,
                   window.origin.y + (window.size.height - size.height) / 2},
                  size};
  geometry.titleTop = geometry.box.origin.y + kPadding;
  geometry.messageTop = geometry.titleTop + titleHeight + kGap;
  const double buttonsTop = geometry.box.origin.y + textBlock;
  for (std::size_t index = 0; index < buttons; ++index) {
    Rect frame;
    if (sideBySide) {
      frame = {{geometry.box.origin.x + kWidth / 2 * static_cast<double>(index), buttonsTop}, {kWidth / 2, kButtonHeight}};
    } else {
      frame = {{geometry.box.origin.x, buttonsTop + kButtonHeight * static_cast<double>(index)}, {kWidth, kButtonHeight}};
    }
    geometry.buttons.push_back({static_cast<int>(index), alert.buttonTitles[index], frame});
  }
  return geometry;
}

std::vector<AlertLayer::ButtonArea> AlertLayer::buttonAreas() const {
  const auto alert = currentAlert();
  if (!alert) {
    return {};
  }
  return layout(*alert)->buttons;
}

std::optional<Rect> AlertLayer::alertFrame() const {
  const auto alert = currentAlert();
  if (!alert) {
    return std::nullopt;
  }
  return layout(*alert)->box;
}

// Returns the first button whose frame holds the point, or -1 when no alert is up or the point
// misses every button.
int AlertLayer::buttonAt(Point location) const {
  for (const auto& button : buttonAreas()) {
    if (rectContainsPoint(button.frame, location)) {
      return button.index;
    }
  }
  return -1;
}

void AlertLayer::touchBegan(Point location) {
  pressedButton_ = buttonAt(location);
  window_.noteDisplayChange();
}

// Clears the press and redraws before tapping, so the shading goes even if the tap closes the
// alert; a tap counts only when the touch ends on the same button it began on.
void AlertLayer::touchEnded(Point location) {
  const int pressed = pressedButton_;
  pressedButton_ = -1;
  window_.noteDisplayChange();
  if (pressed >= 0 && buttonAt(location) == pressed) {
    tapButton(pressed);
  }
}

// Redraws after the presenter handles the tap, since the alert may have closed and the next one
// may now show.
bool AlertLayer::tapButton(int index) {
  const bool tapped = AlertPresenter::shared().tapButton(index);
  window_.noteDisplayChange();
  return tapped;
}

void AlertLayer::draw(cairo_t* cr) const {
  const auto alert = currentAlert();
  if (!alert) {
    return;
  }
  const Geometry geometry = *layout(*alert);
  // Dims the whole window first, then clips to the rounded box so the box fill, button shading and
  // separators keep its corners.
  fillRect(cr, window_.bounds(), kDimColor);
  cairo_save(cr);
  roundedRectPath(cr, geometry.box, kCornerRadius);
  cairo_clip(cr);
  fillRect(cr, geometry.box, kBoxColor);

  TextLayout::Options options;
  options.width = kWidth - 2 * kPadding;
  options.alignment = TextAlignment::Center;
  const TextLayout title(alert->title, titleFont(), options, cr);
  title.draw(cr, {geometry.box.origin.x + kPadding, geometry.titleTop}, blackColor());
  if (alert->message && !alert->message->empty()) {
    const TextLayout message(*alert->message, messageFont(), options, cr);
    message.draw(cr, {geometry.box.origin.x + kPadding, geometry.messageTop}, blackColor());
  }
  for (const auto& button : geometry.buttons) {
    if (button.index == pressedButton_) {
      fillRect(cr, button.frame, kPressedColor);
    }
    // A half-point line along each button's top separates it from the text or from the button
    // above.
    fillRect(cr, {button.frame.origin, {button.frame.size.width, 0.5}}, kSeparatorColor);
    // The second button of a side-by-side pair also gets a line on its left edge.
    if (geometry.buttons.size() == 2 && button.index == 1) {
      fillRect(cr, {button.frame.origin, {0.5, button.frame.size.height}}, kSeparatorColor);
    }
    TextLayout::Options buttonOptions;
    buttonOptions.width = button.frame.size.width - 8;
    buttonOptions.numberOfLines = 1;
    buttonOptions.lineBreakMode = LineBreakMode::TruncateTail;
    buttonOptions.alignment = TextAlignment::Center;
    // The cancel button (index 0) reads in bold, as the safe choice; a long title shrinks
    // a little before it is cut.
    Font font = button.index == 0 && alert->buttonTitles.size() > 1 ? Font::boldSystem(17) : Font::system(17);
    const double width = font.sizeOfLine(button.title).width;
    // Shrinks in proportion to fit, but not below 13 points; past that, the label's tail
    // truncation cuts it. Example: a 170-point title in a 127-point slot gives 17*127/170 ≈ 12.7,
    // raised to 13.
    if (width > buttonOptions.width) {
      font = font.withSize(std::max(kSmallestButtonText, 17 * buttonOptions.width / width));
    }
    const TextLayout label(button.title, font, buttonOptions, cr);
    // Labels get 4 points of inset on each side (the 8 taken off the width) and are centred
    // vertically in the 44-point row.
    label.draw(cr, {button.frame.origin.x + 4, button.frame.origin.y + (kButtonHeight - label.size().height) / 2},
               defaultTintColor());
  }
  cairo_restore(cr);
}

}  // namespace platform
