/*
 * Feeds a driver script's taps and pans to the desktop window as SDL left-button mouse events.
 * Each event is pushed onto the queue, and the window host then gets one turn without waiting, so
 * the event is handled before the next is pushed.
 */
#include "app/driver/WindowScriptInput.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>

#include "platform/ui/window/WindowHost.h"

namespace {

constexpr int kPanSteps = 10;

}  // namespace

void WindowScriptInput::pushMouse(unsigned type, platform::Point point) {
  SDL_Event event{};
  event.type = type;
  // Script points are scaled to window pixels and rounded: at scale 2, x 10.3 becomes 21.
  const int x = static_cast<int>(std::lround(point.x * host_.scale()));
  const int y = static_cast<int>(std::lround(point.y * host_.scale()));
  if (type == SDL_MOUSEMOTION) {
    event.motion.windowID = host_.sdlWindowID();
    event.motion.x = x;
    event.motion.y = y;
    event.motion.state = SDL_BUTTON_LMASK;
  } else {
    event.button.windowID = host_.sdlWindowID();
    event.button.x = x;
    event.button.y = y;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.clicks = 1;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  }
  // A refused event is only reported; the tap or pan goes on with its remaining events.
  if (SDL_PushEvent(&event) != 1) {
    std::fprintf(stderr, "yonderpicks: an input event was lost: %s\n", SDL_GetError());
  }
  host_.runOnce(std::chrono::milliseconds(0));
}

void WindowScriptInput::tap(platform::Point point) {
  pushMouse(SDL_MOUSEBUTTONDOWN, point);
  pushMouse(SDL_MOUSEBUTTONUP, point);
}

void WindowScriptInput::pan(platform::Point from, platform::Point to) {
  pushMouse(SDL_MOUSEBUTTONDOWN, from);
  for (int step = 1; step <= kPanSteps; ++step) {
    // t runs 0.1, 0.2, … 1.0, so from x 0 to 100 the motions land at 10, 20, … 100, and the last
    // one lands on `to`.
    const double t = static_cast<double>(step) / kPanSteps;
    pushMouse(SDL_MOUSEMOTION, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
  }
  pushMouse(SDL_MOUSEBUTTONUP, to);
}

void WindowScriptInput::turn(std::chrono::milliseconds longest) {
  host_.runOnce(longest);
}

platform::RGBAImage WindowScriptInput::screenshot() {
  host_.present();
  return host_.surfaceImage();
}
