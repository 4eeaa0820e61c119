/*
 * Feeds timed touch events into a real window to check gesture recognizers and raw touch delivery.
 * It covers a single tap that waits for a double tap, limits on how long and how far tap fingers
 * may move, long presses decided by elapsed time, and multi-touch delivery. It also checks pan
 * translation and pinch scale, and recovery from malformed input and from a view removed
 * mid-gesture. The fixture puts a full-screen RecordingView in a key window. sendEvent delivers
 * the events, and advanceTime lets time-based recognizers decide without a new event.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ui/toolkit/LongPressGestureRecognizer.h"
#include "platform/ui/toolkit/PanGestureRecognizer.h"
#include "platform/ui/toolkit/PinchGestureRecognizer.h"
#include "platform/ui/toolkit/TapGestureRecognizer.h"
#include "platform/ui/toolkit/Touch.h"
#include "platform/ui/toolkit/TouchSynthesizer.h"
#include "platform/ui/toolkit/Window.h"
#include "tests/platform/ui/toolkit/ToolkitTestSupport.h"

namespace platform {
namespace {

using testing::ToolkitTest;

// Logs each touch callback with the number of touches it received, so tests see both the order and
// the grouping of delivered touches.
class RecordingView : public View {
 public:
  using View::View;
  void touchesBegan(const TouchSet& touches, const TouchEvent&) override { log.push_back("began " + std::to_string(touches.size())); }
  void touchesMoved(const TouchSet& touches, const TouchEvent&) override { log.push_back("moved " + std::to_string(touches.size())); }
  void touchesEnded(const TouchSet& touches, const TouchEvent&) override { log.push_back("ended " + std::to_string(touches.size())); }
  void touchesCancelled(const TouchSet& touches, const TouchEvent&) override {
    log.push_back("cancelled " + std::to_string(touches.size()));
  }
  std::vector<std::string> log;
};

class GestureTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    window_ = std::make_shared<Window>();
    window_->makeKeyAndVisible();
    target_ = std::make_shared<RecordingView>(Rect{{0, 0}, {320, 568}});
    window_->addSubview(target_);
  }

  // Builds one timed event; each TouchInput holds a touch id, a phase and a point.
  TouchInputEvent event(double time, std::vector<TouchInput> touches) { return {time, std::move(touches)}; }

  std::shared_ptr<Window> window_;
  std::shared_ptr<RecordingView> target_;
};

TEST_F(GestureTest, ASingleTapWaitingForADoubleTapFiresAloneOrNotAtAll) {
  int singles = 0;
  int doubles = 0;
  auto single = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++singles; });
  auto twice = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++doubles; });
  twice->setNumberOfTapsRequired(2);
  // The single tap waits until the double-tap recognizer fails, so one tap fires only the single
  // and two taps fire only the double.
  single->requireToFail(twice);
  target_->addGestureRecognizer(single);
  target_->addGestureRecognizer(twice);
  TouchSynthesizer fingers(*window_);

  fingers.tap({100, 100});
  EXPECT_EQ(singles, 1);
  EXPECT_EQ(doubles, 0);
  fingers.tap({100, 100}, 1, 2);
  EXPECT_EQ(singles, 1);
  EXPECT_EQ(doubles, 1);
  // The view's touches were cancelled by the recognisers that took them.
  EXPECT_EQ(std::count(target_->log.begin(), target_->log.end(), "ended 1"), 0);
}

TEST_F(GestureTest, FingersHeldLongerThanATapOrMovedTooFarTapNothing) {
  int twoFingerTaps = 0;
  auto tap = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++twoFingerTaps; });
  tap->setNumberOfTouchesRequired(2);
  target_->setMultipleTouchEnabled(true);
  target_->addGestureRecognizer(tap);
  struct Case {
    double held;
    double moved;
    int taps;
  };
  double time = 10;
  // Each case holds two fingers 18 points apart for the held seconds while they move the given
  // points in opposite directions. A 0.5 s hold or a 9-point move still taps; 0.6 s or 10 points
  // do not.
  for (const Case c : {Case{0.05, 0, 1}, Case{0.5, 9, 1}, Case{0.6, 0, 0}, Case{0.05, 10, 0}}) {
    SCOPED_TRACE(::testing::Message() << "held " << c.held << " moved " << c.moved);
    twoFingerTaps = 0;
    window_->sendEvent(event(time, {{1, TouchPhase::Began, {100, 100}}, {2, TouchPhase::Began, {118, 100}}}));
    window_->sendEvent(event(time + c.held / 2,
                             {{1, TouchPhase::Moved, {100, 100 + c.moved}}, {2, TouchPhase::Moved, {118, 100 - c.moved}}}));
    window_->sendEvent(event(time + c.held,
                             {{1, TouchPhase::Ended, {100, 100 + c.moved}}, {2, TouchPhase::Ended, {118, 100 - c.moved}}}));
    window_->advanceTime(time + c.held + 1);
    EXPECT_EQ(twoFingerTaps, c.taps);
    time += 10;
  }
}

TEST_F(GestureTest, ALongPressIsRecognisedByTheFirstEventAfterItsDuration) {
  int pressed = 0;
  auto press = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& r) {
    if (r.state() == GestureState::Began) {
      ++pressed;
    }
  });
  // 0.35 s is the threshold: a 0.30 s press falls short and a 0.35 s press reaches it, so the
  // boundary itself counts.
  press->setMinimumPressDuration(0.35);
  target_->addGestureRecognizer(press);
  TouchSynthesizer fingers(*window_);
  fingers.longPress({50, 50}, 0.30);
  EXPECT_EQ(pressed, 0);
  fingers.longPress({50, 50}, 0.35);
  EXPECT_EQ(pressed, 1);
  // Held still with no event, time passing alone decides.
  window_->sendEvent(event(100, {{1, TouchPhase::Began, {50, 50}}}));
  // 0.2 s after touch-down nothing fires; at 0.4 s, past 0.35, advanceTime alone begins the press.
  window_->advanceTime(100.2);
  EXPECT_EQ(pressed, 1);
  window_->advanceTime(100.4);
  EXPECT_EQ(pressed, 2);
  window_->sendEvent(event(100.5, {{1, TouchPhase::Ended, {50, 50}}}));
}

TEST_F(GestureTest, TwoMovingFingersReachTheViewTogether) {
  target_->setMultipleTouchEnabled(true);
  window_->sendEvent(event(1, {{1, TouchPhase::Began, {10, 10}}, {2, TouchPhase::Began, {60, 10}}}));
  window_->sendEvent(event(1.1, {{1, TouchPhase::Moved, {12, 14}}, {2, TouchPhase::Moved, {66, 18}}}));
  window_->sendEvent(event(1.2, {{1, TouchPhase::Ended, {12, 14}}, {2, TouchPhase::Ended, {66, 18}}}));
  // Both fingers of each event arrive together in one callback with two touches.
  EXPECT_EQ(target_->log, (std::vector<std::string>{"began 2", "moved 2", "ended 2"}));
  // Without multiple touch the second finger is not delivered.
  target_->log.clear();
  // With multiple touch off, the second finger's began and end are dropped, and the first finger
  // ends alone.
  target_->setMultipleTouchEnabled(false);
  window_->sendEvent(event(2, {{3, TouchPhase::Began, {10, 10}}}));
  window_->sendEvent(event(2.1, {{4, TouchPhase::Began, {60, 10}}}));
  window_->sendEvent(event(2.2, {{3, TouchPhase::Ended, {10, 10}}, {4, TouchPhase::Ended, {60, 10}}}));
  EXPECT_EQ(target_->log, (std::vector<std::string>{"began 1", "ended 1"}));
}

TEST_F(GestureTest, PanAndPinchReportTranslationAndScale) {
  Point translation;
  double scale = 0;
  auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& r) {
    translation = static_cast<PanGestureRecognizer&>(r).translationInView(target_.get());
  });
  // Limiting the pan to one finger keeps the two-finger pinch from changing the translation.
  pan->setMaximumNumberOfTouches(1);
  auto pinch = std::make_shared<PinchGestureRecognizer>(
      [&](GestureRecognizer& r) { scale = static_cast<PinchGestureRecognizer&>(r).scale(); });
  target_->addGestureRecognizer(pan);
  target_->addGestureRecognizer(pinch);
  TouchSynthesizer fingers(*window_);
  fingers.pan({100, 300}, {40, 320});
  // Translation is end minus start: (40 - 100, 320 - 300) = (-60, 20).
  EXPECT_EQ(translation, (Point{-60, 20}));
  EXPECT_EQ(pan->state(), GestureState::Possible) << "reset for the next gesture";
  fingers.pinch({160, 300}, 100, 1.5);
  EXPECT_NEAR(scale, 1.5, 1e-9);
  EXPECT_EQ(translation, (Point{-60, 20})) << "two fingers are not a one-finger pan";
}

TEST_F(GestureTest, NonsenseInputIsDroppedAndAVanishingViewIsSurvived) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // NaN or infinite points, ends and moves for unknown touch ids, and a NaN timestamp are all
  // dropped without reaching the view or leaving an active touch.
  window_->sendEvent(event(1, {{1, TouchPhase::Began, {nan, 5}}, {2, TouchPhase::Began, {inf, 5}}}));
  window_->sendEvent(event(1.1, {{9, TouchPhase::Ended, {5, 5}}, {10, TouchPhase::Moved, {5, 5}}}));
  window_->sendEvent(event(nan, {{11, TouchPhase::Began, {5, 5}}}));
  EXPECT_TRUE(target_->log.empty());
  EXPECT_EQ(window_->touchDispatcher().activeTouchCount(), 0u);

  int panned = 0;
  auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer&) { ++panned; });
  target_->addGestureRecognizer(pan);
  window_->sendEvent(event(2, {{1, TouchPhase::Began, {5, 5}}}));
  window_->sendEvent(event(2.1, {{1, TouchPhase::Moved, {50, 5}}}));
  const int before = panned;
  EXPECT_GT(before, 0);
  // The view carrying the pan is removed and released mid-gesture; the touch's remaining events
  // still finish, returning the pan to Possible and leaving the dispatcher with no touch.
  target_->removeFromSuperview();
  target_.reset();
  window_->sendEvent(event(2.2, {{1, TouchPhase::Moved, {90, 5}}}));
  window_->sendEvent(event(2.3, {{1, TouchPhase::Ended, {90, 5}}}));
  EXPECT_EQ(pan->state(), GestureState::Possible);
  EXPECT_EQ(window_->touchDispatcher().activeTouchCount(), 0u);
}

}  // namespace
}  // namespace platform
