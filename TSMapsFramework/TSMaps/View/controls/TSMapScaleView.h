#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TSMapsFramework/TSMaps/View/controls/TSDistanceFormat.h"
#include "platform/ui/Color.h"
#include "platform/ui/toolkit/AttributedText.h"
#include "platform/ui/toolkit/Label.h"
#include "platform/ui/toolkit/View.h"

// The scale bar in the corner of the map: a bar whose length is a round distance (1, 1.25,
// 2.5, 3.75, 5 or 7.5 times a power of ten of the unit) for the current metres per point,
// split into one, two or three sections of alternating colour, with outlined labels at
// the section ends. Plain view code: it is told the scale and draws nothing of the map.
class TSMapScaleView : public platform::View {
 public:
  explicit TSMapScaleView(const platform::Rect& frame);
  const char* className() const override { return "TSMapScaleView"; }

  // Metres per screen point. One that is not finite or is negative counts as 0.
  float scale() const { return scale_; }
  void setScale(float scale);
  int distanceFormat() const { return distanceFormat_; }
  void setDistanceFormat(int format);
  // Light bar and text for a dark map.
  bool nightStyle() const { return nightStyle_; }
  void setNightStyle(bool nightStyle);

  float scaleWidth() const { return scaleWidth_; }
  const std::shared_ptr<platform::View>& scaleView() const { return scaleView_; }
  const std::shared_ptr<platform::View>& whiteScaleView() const { return whiteScaleView_; }
  const std::shared_ptr<platform::Label>& firstLabel() const { return firstLabel_; }
  const std::shared_ptr<platform::Label>& secondLabel() const { return secondLabel_; }
  const std::shared_ptr<platform::Label>& thirdLabel() const { return thirdLabel_; }
  const std::shared_ptr<platform::Label>& fourthLabel() const { return fourthLabel_; }
  const platform::Color& mainColor() const { return mainColor_; }
  const platform::Color& outlineColor() const { return outlineColor_; }

  // The distance in one format given in another; formats outside the three leave it as it is.
  static float convertDistance(float distance, int fromFormat, int toFormat);
  // The distance (in the format's base unit) in the unit it is shown in, which is written
  // to `unit`; a format outside the three gives the distance back and writes nothing.
  static float displayedValueForDistance(float distance, std::string& unit, int format);
  // Which of `stepCount` parts of the decade above it the value reaches (5 counts as 4 and
  // 7 as 6).
  static int stepForValue(float value, int stepCount);
  // The round distance at or below the value the bar shows.
  static float alignedValueForDistance(float distance, int steps);
  static std::string stringWithoutTrailingZeros(const std::string& text);

  // Recomputes the bar and its labels for the scale, format and width.
  void update();

 protected:
  void layoutSubviews() override;

 private:
  platform::AttributedText labelText(std::string text) const;
  void updateLabelsForValue(float value, const std::optional<std::string>& unit, int sections);
  void updateLabelPositions(int sections);
  void updateScaleView(int sections);
  void updateColors();

  float scale_ = 1.0f;
  int distanceFormat_ = TSDistanceFormatMetric;
  bool nightStyle_ = false;
  float scaleWidth_ = 0.0f;
  std::shared_ptr<platform::View> scaleView_;
  std::shared_ptr<platform::View> whiteScaleView_;
  std::shared_ptr<platform::Label> firstLabel_;
  std::shared_ptr<platform::Label> secondLabel_;
  std::shared_ptr<platform::Label> thirdLabel_;
  std::shared_ptr<platform::Label> fourthLabel_;
  platform::Color mainColor_;
  platform::Color outlineColor_;
};
