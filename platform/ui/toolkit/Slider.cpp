/*
 * Keeps a value within [minimum, maximum]; setting either bound drags the other bound along and
 * re-clamps the value. fraction turns the value into 0–1. splitX uses it across the full width,
 * and thumbRect uses it across the width minus the thumb. Tracking accepts a touch near the thumb,
 * then followFinger maps the finger's x to a value. With continuous on, valueChanged is sent on
 * each change during the drag; otherwise it is sent once when tracking ends.
 */
#include "platform/ui/toolkit/Slider.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/Drawing.h"
#include "platform/ui/toolkit/GeometryFunctions.h"
#include "platform/ui/toolkit/Touch.h"

namespace platform {

namespace {

constexpr double kDefaultThumbSize = 28;
constexpr double kDefaultTrackHeight = 2;
constexpr Color kMaximumTrackColor = rgb(183, 183, 183);

}  // namespace

Slider::Slider() = default;

Slider::Slider(const Rect& frame) : Control(frame) {}

// The animated flag is unnamed and has no effect. Infinities clamp to the bounds. NaN is rejected
// because it would pass through std::clamp unchanged.
void Slider::setValue(double value, bool) {
  if (std::isnan(value)) {
    return;
  }
  // std::clamp needs minimum ≤ maximum, which both bound setters maintain.
  const double clamped = std::clamp(value, minimum_, maximum_);
  if (clamped != value_) {
    value_ = clamped;
    setNeedsDisplay();
  }
}

void Slider::setMinimumValue(double minimum) {
  if (std::isfinite(minimum)) {
    minimum_ = minimum;
    // For example, with range 0–1, setMinimumValue(5) gives minimum 5, maximum 5 and value 5.
    maximum_ = std::max(maximum_, minimum_);
    value_ = std::clamp(value_, minimum_, maximum_);
    setNeedsDisplay();
  }
}

void Slider::setMaximumValue(double maximum) {
  if (std::isfinite(maximum)) {
    maximum_ = maximum;
    minimum_ = std::min(minimum_, maximum_);
    value_ = std::clamp(value_, minimum_, maximum_);
    setNeedsDisplay();
  }
}

// The state argument is unused, so one image serves every state.
void Slider::setThumbImage(std::shared_ptr<const Image> image, unsigned) {
  thumb_ = std::move(image);
  setNeedsDisplay();
}

void Slider::setMinimumTrackImage(std::shared_ptr<const Image> image, unsigned) {
  minimumTrack_ = std::move(image);
  setNeedsDisplay();
}

void Slider::setMaximumTrackImage(std::shared_ptr<const Image> image, unsigned) {
  maximumTrack_ = std::move(image);
  setNeedsDisplay();
}

double Slider::fraction() const {
  // An empty range returns 0 instead of dividing by zero.
  return maximum_ > minimum_ ? (value_ - minimum_) / (maximum_ - minimum_) : 0;
}

double Slider::splitX() const {
  return bounds().origin.x + fraction() * bounds().size.width;
}

Rect Slider::thumbRect() const {
  const Size size = thumb_ ? thumb_->size() : Size{kDefaultThumbSize, kDefaultThumbSize};
  const Rect& box = bounds();
  // The thumb travels inside the bounds.
  const double x = box.origin.x + fraction() * std::max(0.0, box.size.width - size.width);
  return {{x, box.origin.y + (box.size.height - size.height) / 2}, size};
}

void Slider::draw(cairo_t* cr, const Rect& box) {
  const double split = splitX();
  // Once any track image is set, only the set images draw; a side without an image is left blank
  // rather than filled with a default.
  if (minimumTrack_ || maximumTrack_) {
    auto trackRect = [&](const std::shared_ptr<const Image>& image, double left, double right) {
      const double height = image ? image->size().height : kDefaultTrackHeight;
      // The max keeps the width from going negative when the split lies outside the range.
      return Rect{{left, box.origin.y + (box.size.height - height) / 2}, {std::max(0.0, right - left), height}};
    };
    if (minimumTrack_) {
      drawImage(cr, *minimumTrack_, trackRect(minimumTrack_, box.origin.x, split));
    }
    if (maximumTrack_) {
      drawImage(cr, *maximumTrack_, trackRect(maximumTrack_, split, maxX(box)));
    }
  } else {
    const double top = box.origin.y + (box.size.height - kDefaultTrackHeight) / 2;
    fillRect(cr, {{box.origin.x, top}, {split - box.origin.x, kDefaultTrackHeight}}, tintColor());
    fillRect(cr, {{split, top}, {maxX(box) - split, kDefaultTrackHeight}}, kMaximumTrackColor);
  }
  if (thumb_) {
    // An empty thumb image draws nothing, and beginTracking then refuses every touch.
    if (!thumb_->isEmpty()) {
      drawImage(cr, *thumb_, thumbRect());
    }
    return;
  }
  const Rect thumb = thumbRect();
  // The default thumb is a white disc of radius 13.5 with a 0.5-point outline at 20% black.
  // fill_preserve keeps the path for the stroke.
  cairo_arc(cr, midX(thumb), midY(thumb), kDefaultThumbSize / 2 - 0.5, 0, 2 * M_PI);
  setSourceColor(cr, whiteColor());
  cairo_fill_preserve(cr);
  setSourceColor(cr, Color{0, 0, 0, 0.2});
  cairo_set_line_width(cr, 0.5);
  cairo_stroke(cr);
}

void Slider::followFinger(const Touch& touch) {
  const Rect& box = bounds();
  if (box.size.width <= 0) {
    return;
  }
  const double x = touch.locationInView(this).x;
  const double before = value_;
  // The finger's x maps across the full width, clamped to 0–1. For example, width 200 with range
  // 0–10 and x 50 gives 2.5.
  setValue(minimum_ + (maximum_ - minimum_) * std::clamp((x - box.origin.x) / box.size.width, 0.0, 1.0));
  if (continuous_ && value_ != before) {
    sendActions(kControlEventValueChanged);
  }
}

bool Slider::beginTracking(const Touch& touch) {
  // Only a touch on the thumb (or on the track when no thumb shows) moves the value.
  const Rect thumb = rectInset(thumbRect(), -10, -10);
  if (thumb_ && thumb_->isEmpty()) {
    return false;
  }
  return rectContainsPoint(thumb, touch.locationInView(this));
}

bool Slider::continueTracking(const Touch& touch) {
  followFinger(touch);
  return true;
}

void Slider::endTracking(const Touch* touch) {
  // Without a touch, the value is left as it is and no action is sent.
  if (touch != nullptr) {
    const double before = value_;
    followFinger(*touch);
    // Non-continuous sliders always send once at the end; continuous ones send only if this last
    // move changed the value.
    if (!continuous_ || value_ != before) {
      sendActions(kControlEventValueChanged);
    }
  }
}

}  // namespace platform
