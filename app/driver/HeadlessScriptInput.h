#pragma once

#include "app/driver/ScriptInput.h"

// A script's input straight into the toolkit window, drawn at the screen's scale.
class HeadlessScriptInput : public ScriptInput {
 public:
  HeadlessScriptInput(platform::Window& window, double scale) : window_(window), scale_(scale) {}

  platform::Window& window() override { return window_; }
  void tap(platform::Point point) override;
  void pan(platform::Point from, platform::Point to) override;
  void turn(std::chrono::milliseconds longest) override;
  platform::RGBAImage screenshot() override;

 private:
  platform::Window& window_;
  double scale_;
};
