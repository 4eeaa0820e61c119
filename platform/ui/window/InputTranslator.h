#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>

#include "platform/ui/Geometry.h"
#include "platform/ui/toolkit/Touch.h"
#include "platform/ui/window/ServerEventClock.h"

union SDL_Event;

namespace platform {

class Window;

// Turns SDL input into the toolkit's: mouse button 1 (down, held motion, up) is one touch
// at the pointer ÷ scale; SDL's finger events are touches with their own identities (and
// SDL's mouse copies of them are ignored); text and the Backspace, Return and Tab keys go
// to the first responder. A wheel notch over a view inside a scroll view that can scroll
// that way scrolls the nearest such scroll view 40 points (within its content); otherwise,
// or with Ctrl held, it pinches the view under the pointer by 1.1 a notch: apart (in) when
// the wheel turns away from the user, together (out) when it turns towards the user. Motion is
// coalesced until `flushMotion`; points outside the window are clamped to it and wheels to 10
// notches per event.
//
// Touches wait in order until `deliver`. A lift keeps the rest before it: read in one turn
// with the moves before it (the loop was busy while the finger rested), it reaches the window
// no sooner after them than it came, so whoever times the finger by the clock sees it stop
// before it lifts, and a drag held still is no fling.
class InputTranslator {
 public:
  static constexpr std::int64_t kMouseTouch = -1;
  // The identities of the two fingers a wheel pinch is made of.
  static constexpr std::int64_t kPinchTouches = -3;
  static constexpr double kPinchSpread = 100;
  static constexpr double kPointsPerNotch = 40;
  static constexpr double kPinchPerNotch = 1.1;
  static constexpr int kMaximumNotches = 10;
  // A lift due within this many seconds goes at once: a frame shows no shorter rest.
  static constexpr double kRestSlack = 0.02;

  InputTranslator(Window& window, double scale, Size pixelSize);

  void handle(const SDL_Event& event);
  // The display server's stamp of the event handled next, read at `receivedSeconds`: that
  // event is timed by it rather than by when SDL read it.
  void noteServerStamp(std::uint32_t stamp, double receivedSeconds);
  // Queues the motion held back since the last flush.
  void flushMotion();
  // Hands the window the touches whose time has come at `loopSeconds` (SDL's ticks).
  void deliver(double loopSeconds);
  // When the first touch still held is due, on the loop's clock; none when none is held.
  std::optional<double> nextDue() const;
  // The time of the first touch still held: the recognisers' clock must not pass it.
  std::optional<double> heldSince() const;

 private:
  Point toWindowPoint(double pixelX, double pixelY) const;
  void wheel(Point at, double notchesX, double notchesY, bool ctrl, double timestamp);
  void send(std::int64_t identity, int phase, Point location, double timestamp);
  void send(TouchInputEvent event);

  Window& window_;
  double scale_;
  Size pixelSize_;
  bool mouseDown_ = false;
  ServerEventClock serverClock_;
  // The time of the event handled next, from the server's stamp.
  std::optional<double> nextEventTime_;
  // The last motion of each touch not yet sent, with its time.
  std::map<std::int64_t, std::pair<Point, double>> pendingMotion_;
  // Where each touch down was last sent, until it lifts.
  std::map<std::int64_t, Point> lastLocation_;
  std::deque<TouchInputEvent> held_;
  // The time of the last touch delivered and the loop's time when it was.
  struct Delivered {
    double eventSeconds = 0;
    double loopSeconds = 0;
  };
  std::optional<Delivered> lastDelivered_;
};

}  // namespace platform
