#pragma once

#include "platform/ui/toolkit/Button.h"

// A button whose touch area reaches 30 points beyond its bounds on every side.
class LargerButton : public platform::Button {
 public:
  static constexpr double kTouchMargin = 30;

  LargerButton() : platform::Button(platform::Button::Type::Custom) {}
  const char* className() const override { return "LargerButton"; }

  bool pointInside(platform::Point point) const override;
};
