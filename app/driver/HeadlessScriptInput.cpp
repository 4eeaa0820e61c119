/*
 * Sends script input straight into the toolkit. Touches go through a touch synthesizer made on the
 * window for each call, turns run the main loop, and pictures render the window at the scale
 * stored at construction.
 */
#include "app/driver/HeadlessScriptInput.h"

#include "platform/runloop/MainLoop.h"
#include "platform/ui/toolkit/Bitmap.h"
#include "platform/ui/toolkit/Rendering.h"
#include "platform/ui/toolkit/TouchSynthesizer.h"
#include "platform/ui/toolkit/Window.h"

void HeadlessScriptInput::tap(platform::Point point) {
  platform::TouchSynthesizer(window_).tap(point);
}

void HeadlessScriptInput::pan(platform::Point from, platform::Point to) {
  platform::TouchSynthesizer(window_).pan(from, to);
}

void HeadlessScriptInput::turn(std::chrono::milliseconds longest) {
  // The input waits up to `longest` only when one pass of the loop answered 0. A zero or negative
  // bound never sleeps.
  if (platform::MainLoop::runOnce() == 0 && longest.count() > 0) {
    platform::MainLoop::runFor(longest);
  }
}

platform::RGBAImage HeadlessScriptInput::screenshot() {
  return platform::renderWindow(window_, scale_).toRGBAImage();
}
