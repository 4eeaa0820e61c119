#pragma once

#include <memory>

#include "TSMapsFramework/TSMaps/Common/settings/TSAnimationSettings.h"
#include "platform/ui/Color.h"

// The pulse of the current-position marker: type 3, easing 18, 1300 ms, the colour
// (42, 130, 172), repeating, growing to twice the marker and fading out in one fifth of
// the duration it was created with.
class TSCurrentPositionAnimationSettings : public TSAnimationSettings {
 public:
  TSCurrentPositionAnimationSettings();
  static std::shared_ptr<TSCurrentPositionAnimationSettings> currentPositionAnimationSettings() {
    return std::make_shared<TSCurrentPositionAnimationSettings>();
  }

  const platform::Color& color() const { return color_; }
  void setColor(platform::Color color) { color_ = color; }
  bool isContinuous() const { return continuous_; }
  void setContinuous(bool continuous) { continuous_ = continuous; }
  float span() const { return span_; }
  void setSpan(float span) { span_ = span; }
  // Milliseconds.
  int fadeOutTime() const { return fadeOutTime_; }
  void setFadeOutTime(int milliseconds) { fadeOutTime_ = milliseconds; }

 private:
  platform::Color color_{0.164706, 0.509804, 0.67451, 1.0};
  bool continuous_ = true;
  float span_ = 2.0f;
  int fadeOutTime_ = 0;
};
