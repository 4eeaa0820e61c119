/*
 * Sets the pulse's defaults.
 */
#include "TSMapsFramework/TSMaps/Common/settings/TSCurrentPositionAnimationSettings.h"

TSCurrentPositionAnimationSettings::TSCurrentPositionAnimationSettings() {
  setAnimationType(3);
  setAnimationEasingType(18);
  setDuration(1300);
  // Reads duration after setDuration, giving 1300 / 5 = 260.
  fadeOutTime_ = duration() / 5;
}
