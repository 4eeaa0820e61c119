/*
 * Draws an attribution label in the colours of the main style and passes taps on its covering
 * button to the delegate. The colours are looked up from the style file name in the kit's cache at
 * each draw, so a style switch shows only once the label is redrawn. The button is made in the
 * constructor. It is moved to the end of the subviews after each draw so that it stays in front to
 * catch taps.
 */
#include "TSMapsFramework/TSMaps/View/controls/TSAttributionLabel.h"

#include <cairo.h>

#include "TSMapsFramework/TSMaps/Common/setup/TSAPIUtils.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSMapViewStyle.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSMapsCache.h"
#include "platform/ui/toolkit/GraphicsState.h"

namespace {

constexpr double kTextAlpha = 0.8;
constexpr double kLineWidth = 1.0;
constexpr platform::Size kShadowOffset{0, -0.5};

// The file name of the main style the map shows.
std::string currentStyleFileName() {
  // With no cache or no style, the name is empty, which picks the day colours.
  const auto& cache = TSAPIUtils::sharedInstance().mapsCache();
  if (cache == nullptr || cache->mapViewStyle() == nullptr) {
    return {};
  }
  return cache->mapViewStyle()->styleFileName();
}

}  // namespace

// The match is by exact file name. Any other name, empty included, gets black text with a white
// outline.
TSAttributionColors attributionColorsForStyleFile(std::string_view styleFileName) {
  if (styleFileName == "nightstyle.json") {
    return {{159 / 255.0, 159 / 255.0, 159 / 255.0, kTextAlpha}, {0, 0, 0, 1}};
  }
  if (styleFileName == "outdoorstyle.json") {
    return {{0, 0, 0, kTextAlpha}, {237 / 255.0, 216 / 255.0, 191 / 255.0, 1}};
  }
  return {{0, 0, 0, kTextAlpha}, {1, 1, 1, 1}};
}

TSAttributionLabel::TSAttributionLabel(const platform::Rect& frame, std::string url)
    : platform::Label(frame), attributionURL_(std::move(url)) {
  // Enabled so that touches reach the button inside the label.
  setUserInteractionEnabled(true);
  // The button keeps this first size when the label is resized later.
  button_ = std::make_shared<platform::Button>(platform::Button::Type::Custom,
                                               platform::Rect{{0, 0}, frame.size});
  // A transparent background lets the map show behind the text.
  setBackgroundColor(platform::Color{0, 0, 0, 0});
  // The button belongs to this label and goes with it, so its action may address it.
  button_->addAction(platform::kControlEventTouchUpInside,
                     [this](platform::Control&) { didTapButton(); });
  addSubview(button_);
}

void TSAttributionLabel::didTapButton() {
  // With no delegate set, the tap is ignored.
  if (delegate_ != nullptr) {
    delegate_->didTapAttributionWithUrl(attributionURL_);
  }
}

void TSAttributionLabel::draw(cairo_t* cr, const platform::Rect& bounds) {
  // Empty text, or a width or height that is zero, negative or NaN, draws nothing. The !(x > 0)
  // form also rejects NaN.
  if (text().empty() || !(bounds.size.width > 0) || !(bounds.size.height > 0)) {
    return;
  }
  const TSAttributionColors colors = attributionColorsForStyleFile(currentStyleFileName());
  // The save and restore bracket the clip, line settings and shadow, so none of them leak to later
  // drawing.
  cairo_save(cr);
  cairo_rectangle(cr, bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height);
  cairo_clip(cr);
  cairo_set_line_width(cr, kLineWidth);
  platform::setShadow(cr, platform::Shadow{kShadowOffset, colors.outline});

  // The underline, just below the text centred in the label.
  const platform::Size textSize = font().sizeOfLine(text());
  // For bounds at y 0 with height 12 and text 10 high: 0 + 6 + 5 = 11.
  const double underline = bounds.origin.y + bounds.size.height / 2 + textSize.height / 2;
  cairo_move_to(cr, bounds.origin.x, underline);
  cairo_line_to(cr, bounds.origin.x + textSize.width, underline);
  // The underline is stroked in the text colour, with its alpha set to kTextAlpha.
  platform::strokePathWithShadow(
      cr, {colors.text.red, colors.text.green, colors.text.blue, kTextAlpha});

  TextPass pass = textPass();
  pass.textColor = colors.text;
  drawText(cr, bounds, pass);
  cairo_set_line_width(cr, kLineWidth);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  platform::setTextDrawingMode(cr, platform::TextDrawingMode::Stroke);
  pass.textColor = colors.outline;
  drawText(cr, bounds, pass);
  // The fill mode is set back explicitly for the final pass and for anything drawn later.
  platform::setTextDrawingMode(cr, platform::TextDrawingMode::Fill);
  pass.textColor = colors.text;
  drawText(cr, bounds, pass);

  platform::setShadow(cr, std::nullopt);
  cairo_restore(cr);
  // The button is brought to the end of the subviews only when it is not already last, so it stays
  // over any subview added after construction.
  if (subviews().empty() || subviews().back() != button_) {
    bringSubviewToFront(button_.get());
  }
}
