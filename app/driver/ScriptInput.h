#pragma once

#include <chrono>

#include "platform/image/RGBAImage.h"
#include "platform/ui/Geometry.h"

namespace platform {
class Window;
}

// How a script reaches the window: touches at window points, turns of the main loop and
// pictures of what is shown. Headless it goes through the toolkit; with a desktop window
// through the window system, as a person's input would.
class ScriptInput {
 public:
  virtual ~ScriptInput() = default;
  virtual platform::Window& window() = 0;
  virtual void tap(platform::Point point) = 0;
  virtual void pan(platform::Point from, platform::Point to) = 0;
  // One turn of the main loop, sleeping at most `longest` when nothing is due.
  virtual void turn(std::chrono::milliseconds longest) = 0;
  virtual platform::RGBAImage screenshot() = 0;
};
