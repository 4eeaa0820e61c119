/*
 * Turns the metres-per-point scale into a bar. update converts the view's width into a distance in
 * the chosen format, rounds it down to a round value and sizes the bar to that value's share of
 * the width. It then picks one, two or three sections and places the labels at their ends. Setting
 * the scale or format reruns update, and so does each layout pass; setting the night style only
 * recolours what already exists.
 */
#include "TSMapsFramework/TSMaps/View/controls/TSMapScaleView.h"

#include <cmath>
#include <cstdio>

#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/Font.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"

namespace {

// A distance in the row's format times the factor gives it in the column's.
constexpr float kConversionFactors[3][3] = {
    {1.0f, 3.28084f, 1.09361f},
    {0.3048f, 1.0f, 0.333333f},
    {0.9144f, 3.0f, 1.0f},
};

// Steps are eighths of the decade above the value. With 5 and 7 folded down, the bar is 1.25, 2.5,
// 3.75, 5 or 7.5 times the decade below, or that decade itself at step 0.
constexpr int kSteps = 8;
constexpr float kBarLeft = 5.0f;
constexpr float kBarTop = 21.0f;
constexpr float kBarHeight = 5.0f;
constexpr double kLabelFontSize = 14.0;
constexpr double kLabelStrokeWidth = -5.0;

// Only 0, 1 and 2 may index kConversionFactors; any other format is passed through unconverted and
// shown without a unit.
bool isKnownFormat(int format) {
  return format >= TSDistanceFormatMetric && format <= TSDistanceFormatMilesYards;
}

// "%.3f" of the value without its trailing zeros, and the unit after a space when there is one.
std::string labelString(double value, const std::optional<std::string>& unit) {
  // A first call with a null buffer measures the text, which is then written into the string; the
  // string's trailing null takes snprintf's terminator. For 2.5 this gives "2.500", which is
  // trimmed to "2.5".
  const int length = std::snprintf(nullptr, 0, "%.3f", value);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) {
    std::snprintf(text.data(), text.size() + 1, "%.3f", value);
  }
  text = TSMapScaleView::stringWithoutTrailingZeros(text);
  if (unit) {
    text += " " + *unit;
  }
  return text;
}

}  // namespace

TSMapScaleView::TSMapScaleView(const platform::Rect& frame) : platform::View(frame) {
  scaleView_ = std::make_shared<platform::View>();
  scaleView_->setBackgroundColor(platform::blackColor());
  scaleView_->setBorderWidth(1.0);
  scaleView_->setBorderColor(platform::whiteColor());
  addSubview(scaleView_);

  whiteScaleView_ = std::make_shared<platform::View>(platform::Rect{{0, 0}, {10, 5}});
  whiteScaleView_->setBackgroundColor(platform::whiteColor());
  scaleView_->addSubview(whiteScaleView_);

  firstLabel_ = std::make_shared<platform::Label>(platform::Rect{{5, 3}, {10, 15}});
  secondLabel_ = std::make_shared<platform::Label>(platform::Rect{{0, 3}, {10, 15}});
  thirdLabel_ = std::make_shared<platform::Label>(platform::Rect{{0, 3}, {10, 15}});
  fourthLabel_ = std::make_shared<platform::Label>(platform::Rect{{0, 3}, {10, 15}});
  for (const auto& label : {firstLabel_, secondLabel_, thirdLabel_, fourthLabel_}) {
    label->setBackgroundColor(platform::clearColor());
    label->setAttributedText(labelText("0"));
    addSubview(label);
  }

  setBackgroundColor(platform::clearColor());
  // This runs after every subview exists, because updateColors restyles them; the view therefore
  // starts in night style although nightStyle_ defaults to false.
  setNightStyle(true);
}

void TSMapScaleView::setScale(float scale) {
  scale_ = scale;
  update();
}

void TSMapScaleView::setDistanceFormat(int format) {
  distanceFormat_ = format;
  update();
}

void TSMapScaleView::setNightStyle(bool nightStyle) {
  nightStyle_ = nightStyle;
  updateColors();
}

// The bar's length depends on the bounds, so every layout pass reruns update.
void TSMapScaleView::layoutSubviews() {
  platform::View::layoutSubviews();
  update();
}

float TSMapScaleView::convertDistance(float distance, int fromFormat, int toFormat) {
  if (!isKnownFormat(fromFormat) || !isKnownFormat(toFormat)) {
    return distance;
  }
  return distance * kConversionFactors[fromFormat][toFormat];
}

// For example, 1500 m gives 1.5 km and 6000 ft gives about 1.136 mi; values below the switch point
// stay in the base unit.
float TSMapScaleView::displayedValueForDistance(float distance, std::string& unit, int format) {
  switch (format) {
    case TSDistanceFormatMetric:
      if (distance < 1000.0f) {
        unit = "m";
        return distance;
      }
      unit = "km";
      return distance / 1000.0f;
    case TSDistanceFormatMilesFeet:
      if (distance < 5280.0f) {
        unit = "ft";
        return distance;
      }
      unit = "mi";
      return distance / 5280.0f;
    case TSDistanceFormatMilesYards:
      if (distance < 1760.0f) {
        unit = "yd";
        return distance;
      }
      unit = "mi";
      return distance / 1760.0f;
    default:
      return distance;
  }
}

// For 340 the decade above is 1000 and an eighth of it is 125, so the step is floor(2.72) = 2. For
// 900 it is floor(7.2) = 7, which is folded to 6.
int TSMapScaleView::stepForValue(float value, int stepCount) {
  const float powerAbove = std::pow(10.0f, std::floor(std::log10(value)) + 1.0f);
  // A value of 0 gives 0 ÷ 0 here: the conversion makes that step 0.
  int step =
      saturatingTruncate(std::floor(value / (powerAbove * (1.0f / static_cast<float>(stepCount)))));
  if (step == 5) {
    step = 4;
  } else if (step == 7) {
    step = 6;
  }
  return step;
}

// Step 0 means the value is under an eighth of its decade, so the decade below is used: 120 gives
// 100. Otherwise 340 gives 1000 × 2/8 = 250, and 900 gives 750.
float TSMapScaleView::alignedValueForDistance(float distance, int steps) {
  const int step = stepForValue(distance, steps);
  if (step == 0) {
    return std::pow(10.0f, std::floor(std::log10(distance)));
  }
  const float powerAbove = std::pow(10.0f, std::floor(std::log10(distance)) + 1.0f);
  return powerAbove * static_cast<float>(step) * (1.0f / static_cast<float>(steps));
}

std::string TSMapScaleView::stringWithoutTrailingZeros(const std::string& text) {
  std::string trimmed = text;
  while (!trimmed.empty() && trimmed.back() == '0') {
    trimmed.pop_back();
  }
  if (!trimmed.empty() && trimmed.back() == '.') {
    trimmed.pop_back();
  }
  return trimmed;
}

// For a 300-point view at 2 metres per point in metric: width 290, distance 580 m, step 4, aligned
// 500. The bar is 290 × 500 / 580 = 250 points, in two sections labelled 250 and 500 m.
void TSMapScaleView::update() {
  // No room left beside the margins is no bar rather than a negative one.
  const float width = std::fmax(static_cast<float>(bounds().size.width) - 10.0f, 0.0f);
  // A zero scale gives value 0 and aligned 0, so the bar width is 0 ÷ 0; the finite check below
  // turns that into a zero-width bar.
  const float metresPerPoint = std::isfinite(scale_) && scale_ > 0.0f ? scale_ : 0.0f;
  const float distance =
      width * metresPerPoint * convertDistance(1.0f, TSDistanceFormatMetric, distanceFormat_);

  std::string unitText;
  const float value = displayedValueForDistance(distance, unitText, distanceFormat_);
  // A format outside the three leaves unitText empty and the distance in metres, so the labels
  // carry no unit.
  const std::optional<std::string> unit =
      isKnownFormat(distanceFormat_) ? std::optional<std::string>(unitText) : std::nullopt;
  const float aligned = alignedValueForDistance(value, kSteps);

  scaleWidth_ = width * aligned / value;
  if (!std::isfinite(scaleWidth_)) {
    scaleWidth_ = 0.0f;
  }
  scaleView_->setFrame({{kBarLeft, kBarTop}, {scaleWidth_, kBarHeight}});

  int sections = 1;
  // The step of the unrounded value picks the sections so that each one is itself round. 2.5 and 5
  // are halved, 3.75 and 7.5 are split in three, 1.25 stays whole, and step 0's decade is halved.
  switch (stepForValue(value, kSteps)) {
    case 0:
    case 2:
    case 4:
    case 8:
      sections = 2;
      break;
    case 3:
    case 6:
      sections = 3;
      break;
    default:
      break;
  }
  updateLabelsForValue(aligned, unit, sections);
  updateScaleView(sections);
}

platform::AttributedText TSMapScaleView::labelText(std::string text) const {
  platform::AttributedText attributed{std::move(text), {}};
  attributed.attributes.font = platform::Font::boldSystem(kLabelFontSize);
  attributed.attributes.foregroundColor = mainColor_;
  attributed.attributes.strokeColor = outlineColor_;
  attributed.attributes.strokeWidth = kLabelStrokeWidth;
  return attributed;
}

// Only the last shown label carries the unit. Thirds are worked out in double, so 750 reads 250,
// 500 and 750 m; hidden labels still get "0".
void TSMapScaleView::updateLabelsForValue(float value, const std::optional<std::string>& unit,
                                          int sections) {
  std::string second;
  std::string third = "0";
  std::string fourth = "0";
  if (sections == 1) {
    second = labelString(value, unit);
    thirdLabel_->setHidden(true);
    fourthLabel_->setHidden(true);
  } else if (sections == 2) {
    second = labelString(value * 0.5f, std::nullopt);
    third = labelString(value, unit);
    thirdLabel_->setHidden(false);
    fourthLabel_->setHidden(true);
  } else {
    second = labelString(static_cast<double>(value) / 3.0, std::nullopt);
    third = labelString(2.0 * (static_cast<double>(value) / 3.0), std::nullopt);
    fourth = labelString(value, unit);
    thirdLabel_->setHidden(false);
    fourthLabel_->setHidden(false);
  }
  secondLabel_->setAttributedText(labelText(second));
  thirdLabel_->setAttributedText(labelText(third));
  fourthLabel_->setAttributedText(labelText(fourth));
  updateLabelPositions(sections);
}

// Label i is centred on i × sectionWidth + kBarLeft. With a 125-point section, a 24-point "250"
// lands at x = round(130 − 12) = 118.
void TSMapScaleView::updateLabelPositions(int sections) {
  const float sectionWidth = scaleWidth_ / static_cast<float>(sections);
  int position = 1;
  for (const auto& label : {secondLabel_, thirdLabel_, fourthLabel_}) {
    // The label as wide as its text, centred on the end of its section.
    platform::Rect frame = label->frame();
    frame.size.width = std::ceil(label->font().sizeOfLine(label->text()).width);
    frame.origin.x = std::round(static_cast<double>(position * sectionWidth + kBarLeft) -
                                frame.size.width * 0.5);
    label->setFrame(frame);
    ++position;
  }
}

// The contrasting view covers the second section, which is the middle one of three; with a single
// section it is hidden.
void TSMapScaleView::updateScaleView(int sections) {
  const float sectionWidth = scaleWidth_ / static_cast<float>(sections);
  platform::Rect frame = whiteScaleView_->frame();
  frame.origin.x = sectionWidth;
  frame.size.width = sectionWidth;
  whiteScaleView_->setFrame(frame);
  whiteScaleView_->setHidden(sections == 1);
}

// Night style gives a white bar with black outlines, and day style the reverse. The labels are
// restyled from their current text, so no update is needed.
void TSMapScaleView::updateColors() {
  mainColor_ = nightStyle_ ? platform::whiteColor() : platform::blackColor();
  outlineColor_ = nightStyle_ ? platform::blackColor() : platform::whiteColor();
  firstLabel_->setAttributedText(labelText("0"));
  for (const auto& label : {secondLabel_, thirdLabel_, fourthLabel_}) {
    label->setAttributedText(labelText(label->text()));
  }
  whiteScaleView_->setBackgroundColor(outlineColor_);
  scaleView_->setBackgroundColor(mainColor_);
  scaleView_->setBorderColor(outlineColor_);
}
