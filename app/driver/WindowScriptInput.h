#pragma once

#include "app/driver/ScriptInput.h"

namespace platform {
class WindowHost;
}

// A script's input through the desktop window: taps and pans become mouse events the
// window host translates, and pictures are read from the window surface.
class WindowScriptInput : public ScriptInput {
 public:
  WindowScriptInput(platform::WindowHost& host, platform::Window& window)
      : host_(host), window_(window) {}

  platform::Window& window() override { return window_; }
  void tap(platform::Point point) override;
  void pan(platform::Point from, platform::Point to) override;
  void turn(std::chrono::milliseconds longest) override;
  platform::RGBAImage screenshot() override;

 private:
  void pushMouse(unsigned type, platform::Point point);

  platform::WindowHost& host_;
  platform::Window& window_;
};
