/*
 * Drives WindowHost on SDL's offscreen driver. The tests push SDL events into the queue, and a
 * turn of the host delivers them to the window as touches, wheel scrolls or pinches, text and
 * keys, or lifecycle calls. A window-sized Recorder view logs every touch as "phase identity x,y"
 * in window points. The host opens at scale 2, so a 320 × 568-point window is 640 × 1136 pixels,
 * and pixel positions halve into points. The mouse is touch -1, while a finger keeps its own id.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/application/Application.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/toolkit/Bitmap.h"
#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/LongPressGestureRecognizer.h"
#include "platform/ui/toolkit/PanGestureRecognizer.h"
#include "platform/ui/toolkit/PinchGestureRecognizer.h"
#include "platform/ui/toolkit/Rendering.h"
#include "platform/ui/toolkit/ScrollView.h"
#include "platform/ui/toolkit/TapGestureRecognizer.h"
#include "platform/ui/toolkit/TextField.h"
#include "platform/ui/toolkit/Touch.h"
#include "platform/ui/toolkit/Window.h"
#include "platform/ui/window/WindowHost.h"
#include "tests/platform/ui/toolkit/ToolkitTestSupport.h"

namespace platform {
namespace {

// Logs each touch with its identity and its window location truncated to whole points.
class Recorder : public View {
 public:
  using View::View;
  void touchesBegan(const TouchSet& touches, const TouchEvent&) override { note("began", touches); }
  void touchesMoved(const TouchSet& touches, const TouchEvent&) override { note("moved", touches); }
  void touchesEnded(const TouchSet& touches, const TouchEvent&) override { note("ended", touches); }
  void note(const char* phase, const TouchSet& touches) {
    for (const auto& touch : touches) {
      const Point at = touch->locationInWindow();
      log.push_back(std::string(phase) + " " + std::to_string(touch->identity()) + " " + std::to_string(int(at.x)) +
                    "," + std::to_string(int(at.y)));
    }
  }
  std::vector<std::string> log;
};

// Records the application's lifecycle calls in the order they arrive.
class Lifecycle : public ApplicationDelegate {
 public:
  void applicationWillResignActive(Application&) override { events.push_back("resign"); }
  void applicationDidEnterBackground(Application&) override { events.push_back("background"); }
  void applicationDidBecomeActive(Application&) override { events.push_back("active"); }
  void applicationWillTerminate(Application&) override { events.push_back("terminate"); }
  std::vector<std::string> events;
};

class WindowHostTest : public testing::ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    window_ = std::make_shared<Window>();
    window_->makeKeyAndVisible();
    // The recorder covers the whole window, so every touch lands on it. Multiple touch lets the
    // mouse and a finger be tracked together.
    recorder_ = std::make_shared<Recorder>(window_->bounds());
    recorder_->setBackgroundColor(rgb(170, 200, 51));
    recorder_->setMultipleTouchEnabled(true);
    window_->addSubview(recorder_);
    std::string error;
    WindowHostOptions options;
    options.scale = 2;
    // With exitOnClose false, the close test ends only the host and not the test process.
    options.exitOnClose = false;
    host_ = WindowHost::open(window_, options, error);
    ASSERT_TRUE(host_) << error;
  }
  void TearDown() override {
    host_.reset();
    ToolkitTest::TearDown();
  }

  void push(SDL_Event event) {
    event.common.timestamp = 0;
    // SDL_PushEvent returns 1 when the event was queued.
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }
  // Motion carries the left-button mask, so a move counts as a drag. A `which` of 0 is a real
  // mouse, while SDL_TOUCH_MOUSEID marks a mouse event that copies a finger.
  SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
      event.motion.x = x;
      event.motion.y = y;
      event.motion.state = SDL_BUTTON_LMASK;
      event.motion.which = which;
    } else {
      event.button.x = x;
      event.button.y = y;
      event.button.button = SDL_BUTTON_LEFT;
      event.button.which = which;
    }
    return event;
  }
  // A zero wait only handles what is already queued, so each turn is deterministic.
  void turn() { host_->runOnce(std::chrono::milliseconds(0)); }
  // Turns, sleeping as the loop does, until the recorder logged `entries` or two seconds passed.
  void turnUntilLogged(std::size_t entries) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // runOnce without an argument waits as the real loop does, which lets deferred events come
    // due.
    while (recorder_->log.size() < entries && std::chrono::steady_clock::now() < limit) {
      host_->runOnce();
    }
  }

  std::shared_ptr<Window> window_;
  std::shared_ptr<Recorder> recorder_;
  std::unique_ptr<WindowHost> host_;
};

// Down at (200, 400) becomes (100, 200). The three motions coalesce into one move at the last
// position, (5000, -30), which clamps to (319, 0). The lift at (300, 440) first moves to (150,
// 220) and then ends there. The finger at 0.5, 0.25 of the window is (160, 142).
TEST_F(WindowHostTest, TheMouseIsOneTouchAtThePointerDividedByTheScale) {
  EXPECT_EQ(host_->pixelWidth(), 640);
  EXPECT_EQ(host_->pixelHeight(), 1136);
  push(mouse(SDL_MOUSEBUTTONDOWN, 200, 400));
  push(mouse(SDL_MOUSEMOTION, 210, 400));
  push(mouse(SDL_MOUSEMOTION, 260, 420));
  push(mouse(SDL_MOUSEMOTION, 5000, -30));
  push(mouse(SDL_MOUSEBUTTONUP, 300, 440));
  // A copy of a finger is not a second touch.
  push(mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID));
  turn();
  EXPECT_EQ(recorder_->log, (std::vector<std::string>{"began -1 100,200", "moved -1 319,0",
                                                      "moved -1 150,220", "ended -1 150,220"}))
      << "motion is coalesced and clamped to the window, and a lift elsewhere moves there first";

  recorder_->log.clear();
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.fingerId = 7;
  finger.tfinger.x = 0.5f;
  finger.tfinger.y = 0.25f;
  push(finger);
  finger.type = SDL_FINGERUP;
  push(finger);
  turn();
  EXPECT_EQ(recorder_->log, (std::vector<std::string>{"began 7 160,142", "ended 7 160,142"}));
}

// The queued task runs during the turn that delivers the touch-down. It pushes a move to (260,
// 420), which is (130, 210) in points, and then sleeps past the press duration. The long press
// must not begin, because the move reaches the view first.
TEST_F(WindowHostTest, AFingerThatMovedDuringASlowTurnIsNoLongPress) {
  int pressed = 0;
  auto press = std::make_shared<LongPressGestureRecognizer>(
      [&](GestureRecognizer& r) { pressed += r.state() == GestureState::Began ? 1 : 0; });
  recorder_->addGestureRecognizer(press);
  // The turn that delivers the touch-down is slow, as one drawing a frame on a loaded machine
  // is: the finger moves away at its start, and the turn lasts beyond the press duration.
  MainLoop::queue().async([&] {
    push(mouse(SDL_MOUSEMOTION, 260, 420));
    std::this_thread::sleep_for(std::chrono::duration<double>(press->minimumPressDuration() + 0.2));
  });
  push(mouse(SDL_MOUSEBUTTONDOWN, 200, 400));
  turn();
  turn();
  push(mouse(SDL_MOUSEBUTTONUP, 260, 420));
  turnUntilLogged(3);
  EXPECT_EQ(pressed, 0);
  EXPECT_EQ(recorder_->log, (std::vector<std::string>{"began -1 100,200", "moved -1 130,210", "ended -1 130,210"}))
      << "the move reached the view before the press could cancel its touch";
}

// The move and the lift are read in the same turn, but the lift comes only after the 0.3 s the
// finger rested. The check allows 250 ms for timing slack.
TEST_F(WindowHostTest, ALiftReadWithTheMovesBeforeItComesAsLongAfterThemAsTheFingerRested) {
  // The finger moves, rests 0.3 s and lifts while the loop is busy: all three are read in
  // one turn.
  push(mouse(SDL_MOUSEBUTTONDOWN, 200, 400));
  push(mouse(SDL_MOUSEMOTION, 260, 420));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  push(mouse(SDL_MOUSEBUTTONUP, 260, 420));
  const auto read = std::chrono::steady_clock::now();
  turn();
  EXPECT_EQ(recorder_->log, (std::vector<std::string>{"began -1 100,200", "moved -1 130,210"}));
  turnUntilLogged(3);
  EXPECT_GE(std::chrono::steady_clock::now() - read, std::chrono::milliseconds(250));
  ASSERT_EQ(recorder_->log.size(), 3U);
  EXPECT_EQ(recorder_->log.back(), "ended -1 130,210");

  // A lift right after its moves goes in their turn.
  recorder_->log.clear();
  push(mouse(SDL_MOUSEBUTTONDOWN, 200, 400));
  push(mouse(SDL_MOUSEMOTION, 260, 420));
  push(mouse(SDL_MOUSEBUTTONUP, 260, 420));
  turn();
  EXPECT_EQ(recorder_->log.size(), 3U);
}

// The scroll view is 200 points high with 230 points of content, so its offset ranges from 0 to
// 30. One notch towards the user asks for 40 points and is clamped to 30, and 10000 notches the
// other way clamp to 0. With the pointer below the scroll view there is nothing to scroll, so the
// recorder gets a pinch of 1.1 for one notch.
TEST_F(WindowHostTest, TheWheelScrollsTheNearestScrollViewOrPinches) {
  auto table = std::make_shared<ScrollView>(Rect{{0, 0}, {320, 200}});
  table->setContentSize({320, 230});
  window_->addSubview(table);
  double pinched = 0;
  recorder_->addGestureRecognizer(std::make_shared<PinchGestureRecognizer>([&](GestureRecognizer& r) {
    pinched = static_cast<PinchGestureRecognizer&>(r).scale();
  }));
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -1;
  wheel.wheel.mouseX = 100;
  wheel.wheel.mouseY = 100;
  push(wheel);
  turn();
  EXPECT_EQ(table->contentOffset().y, 30) << "40 points a notch, within the content";
  wheel.wheel.y = 10000;
  push(wheel);
  turn();
  EXPECT_EQ(table->contentOffset().y, 0);

  wheel.wheel.mouseY = 800;
  wheel.wheel.y = 1;
  push(wheel);
  turn();
  EXPECT_NEAR(pinched, 1.1, 1e-9) << "nothing to scroll under the pointer: a pinch";
  SDL_SetModState(KMOD_CTRL);
  wheel.wheel.mouseY = 100;
  wheel.wheel.y = -1;
  push(wheel);
  turn();
  SDL_SetModState(KMOD_NONE);
  EXPECT_EQ(table->contentOffset().y, 0) << "Ctrl pinches even over a scroll view";
}

// The map zooms by the pinch a wheel notch makes and zooms out on a two-finger tap: a notch
// must pinch, never tap.
TEST_F(WindowHostTest, AWheelNotchAwayPinchesInAndTowardsPinchesOutByTheSameFactor) {
  double pinched = 0;
  recorder_->addGestureRecognizer(std::make_shared<PinchGestureRecognizer>([&](GestureRecognizer& r) {
    pinched = static_cast<PinchGestureRecognizer&>(r).scale();
  }));
  int twoFingerTaps = 0;
  auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++twoFingerTaps; });
  tap->setNumberOfTouchesRequired(2);
  recorder_->addGestureRecognizer(tap);
  // A flipped wheel reverses the sign of its notches. Notches compound, so two notches give 1.1².
  const struct {
    const char* what;
    Sint32 notches;
    Uint32 direction;
    double scale;
  } cases[] = {
      {"away from the user: in", 1, SDL_MOUSEWHEEL_NORMAL, 1.1},
      {"towards the user: out", -1, SDL_MOUSEWHEEL_NORMAL, 1 / 1.1},
      {"a flipped wheel turned away: in", -1, SDL_MOUSEWHEEL_FLIPPED, 1.1},
      {"two notches away", 2, SDL_MOUSEWHEEL_NORMAL, 1.1 * 1.1},
  };
  for (const auto& c : cases) {
    pinched = 0;
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = c.notches;
    wheel.wheel.direction = c.direction;
    wheel.wheel.mouseX = 300;
    wheel.wheel.mouseY = 400;
    push(wheel);
    turn();
    EXPECT_NEAR(pinched, c.scale, 1e-9) << c.what;
  }
  EXPECT_EQ(twoFingerTaps, 0) << "a wheel notch read as a two-finger tap zooms the map out";
}

// Text input and the key are handled in queue order within one turn, so "ab" followed by backspace
// leaves "a".
TEST_F(WindowHostTest, KeysReachTheFocusedTextField) {
  auto field = std::make_shared<TextField>(Rect{{10, 10}, {200, 40}});
  window_->addSubview(field);
  field->becomeFirstResponder();
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::snprintf(text.text.text, sizeof text.text.text, "ab");
  push(text);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_BACKSPACE;
  push(key);
  turn();
  EXPECT_EQ(field->text(), "a");
}

// The first turn shows the window, prints its pixel size and presents a surface identical to
// renderWindow at scale 2. A second present with nothing changed does nothing. Minimising gives
// resign and background, and restoring gives active. The first close gives resign, background and
// terminate, and the second close adds nothing.
TEST_F(WindowHostTest, TheSurfaceShowsTheRenderedWindowAndClosingEndsTheApplication) {
  auto lifecycle = std::make_shared<Lifecycle>();
  Application::shared().setDelegate(lifecycle.get());
  ::testing::internal::CaptureStdout();
  turn();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "window shown 640x1136\n");
  const RGBAImage shown = host_->surfaceImage();
  const RGBAImage rendered = renderWindow(*window_, 2).toRGBAImage();
  ASSERT_EQ(shown.width, rendered.width);
  EXPECT_TRUE(shown.pixels == rendered.pixels);
  EXPECT_FALSE(host_->presentIfNeeded()) << "nothing changed";

  SDL_Event minimize{};
  minimize.type = SDL_WINDOWEVENT;
  minimize.window.event = SDL_WINDOWEVENT_MINIMIZED;
  push(minimize);
  minimize.window.event = SDL_WINDOWEVENT_RESTORED;
  push(minimize);
  SDL_Event quit{};
  quit.type = SDL_WINDOWEVENT;
  quit.window.event = SDL_WINDOWEVENT_CLOSE;
  push(quit);
  push(quit);
  turn();
  turn();
  EXPECT_TRUE(host_->isClosed());
  EXPECT_EQ(lifecycle->events,
            (std::vector<std::string>{"resign", "background", "active", "resign", "background", "terminate"}));
  Application::shared().setDelegate(nullptr);
}

}  // namespace
}  // namespace platform
