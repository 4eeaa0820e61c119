/*
 * Checks the touch sequences TouchSynthesizer produces by recording every event a full-screen
 * TraceView receives: the phase, the timestamp and each finger's location. The tests compare
 * recorded counts, positions, the spacing of distance and angle, and time gaps against the
 * arguments of twoFingerTurn, twoFingerPaths, fling and pan. A gesture with n moves is expected to
 * record n + 2 entries: touch-down, the moves and the lift. The last test checks that a pacer
 * callback is handed each span of synthetic time before the event that span precedes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/ui/toolkit/Touch.h"
#include "platform/ui/toolkit/TouchSynthesizer.h"
#include "platform/ui/toolkit/Window.h"
#include "tests/platform/ui/toolkit/ToolkitTestSupport.h"

namespace platform {
namespace {

using testing::ToolkitTest;

// Every event the view gets, with its finger locations in the order the fingers went down.
class TraceView : public View {
 public:
  // One received event, with its points in the order allTouches yields them.
  struct Entry {
    TouchPhase phase;
    double time;
    std::vector<Point> points;
  };
  using View::View;
  void touchesBegan(const TouchSet&, const TouchEvent& event) override {
    record(TouchPhase::Began, event);
  }
  void touchesMoved(const TouchSet&, const TouchEvent& event) override {
    record(TouchPhase::Moved, event);
  }
  void touchesEnded(const TouchSet&, const TouchEvent& event) override {
    record(TouchPhase::Ended, event);
  }
  void touchesCancelled(const TouchSet&, const TouchEvent& event) override {
    record(TouchPhase::Cancelled, event);
  }

  std::vector<Entry> trace;

 private:
  void record(TouchPhase phase, const TouchEvent& event) {
    Entry entry{phase, event.timestamp(), {}};
    for (const auto& touch : event.allTouches()) {
      // Locations are in the view's own coordinates, which match window points while the view sits
      // at the origin.
      entry.points.push_back(touch->locationInView(this));
    }
    trace.push_back(entry);
  }
};

double distance(Point a, Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}
double degrees(Point a, Point b) {
  // The angle of the line from b to a in degrees, within the -180 to 180 range of atan2.
  return std::atan2(a.y - b.y, a.x - b.x) * 180 / std::numbers::pi;
}

class TouchSynthesizerTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    window_ = std::make_shared<Window>();
    window_->makeKeyAndVisible();
    view_ = std::make_shared<TraceView>(Rect{{0, 0}, {320, 568}});
    // Enabled so that two-finger gestures are delivered here with both fingers.
    view_->setMultipleTouchEnabled(true);
    window_->addSubview(view_);
  }

  std::shared_ptr<Window> window_;
  std::shared_ptr<TraceView> view_;
};

TEST_F(TouchSynthesizerTest,
       ATwoFingerTurnMovesFromItsStartAngleByEqualStepsAndChangesTheDistanceEvenly) {
  struct Case {
    double startDistance, endDistance, degreesPerMove;
  };
  for (const Case c :
       {Case{120, 120, 2}, Case{100, 200, 0}, Case{100, 200, 2}, Case{120, 120, -3}}) {
    SCOPED_TRACE(::testing::Message()
                 << c.startDistance << " " << c.endDistance << " " << c.degreesPerMove);
    view_->trace.clear();
    TouchSynthesizer fingers(*window_);
    fingers.twoFingerTurn({160, 240}, c.startDistance, c.endDistance, -110, c.degreesPerMove, 21,
                          0.4, 0.2);
    // 21 moves plus the touch-down and the lift.
    ASSERT_EQ(view_->trace.size(), 23u);
    EXPECT_EQ(view_->trace.front().phase, TouchPhase::Began);
    EXPECT_EQ(view_->trace.back().phase, TouchPhase::Ended);
    const auto& down = view_->trace.front().points;
    ASSERT_EQ(down.size(), 2u);
    EXPECT_NEAR(distance(down[0], down[1]), c.startDistance, 1e-9);
    for (int move = 0; move < 21; ++move) {
      const auto& entry = view_->trace[1 + move];
      EXPECT_EQ(entry.phase, TouchPhase::Moved);
      // Distance steps linearly over 20 intervals: from 100 to 200, move 10 is at 150 and move 20
      // at 200.
      EXPECT_NEAR(distance(entry.points[0], entry.points[1]),
                  c.startDistance + (c.endDistance - c.startDistance) * move / 20.0, 1e-9);
      // The angle turns by degreesPerMove for each move after the first; for example, -3 gives -60
      // degrees by move 20. These differences stay well inside ±180, so no wrap-around is
      // involved.
      EXPECT_NEAR(degrees(entry.points[0], entry.points[1]) - degrees(down[0], down[1]),
                  c.degreesPerMove * move, 1e-9);
      // About the centre throughout.
      EXPECT_NEAR((entry.points[0].x + entry.points[1].x) / 2, 160, 1e-9);
      EXPECT_NEAR((entry.points[0].y + entry.points[1].y) / 2, 240, 1e-9);
    }
    EXPECT_EQ(view_->trace[1].points, down) << "the first move is at the touch-down points";
    EXPECT_EQ(view_->trace.back().points, view_->trace[21].points)
        << "lifted where the last move left them";
    // The 0.4 seconds run from touch-down to the last move, and the 0.2-second hold comes after
    // it.
    EXPECT_NEAR(view_->trace[21].time - view_->trace.front().time, 0.4, 1e-9);
    EXPECT_NEAR(view_->trace.back().time - view_->trace[21].time, 0.2, 1e-9)
        << "held before the lift";
  }
}

TEST_F(TouchSynthesizerTest,
       PathsOfUnequalLengthHoldTheShorterOnesLastPointAndEmptyPathsSendNothing) {
  TouchSynthesizer fingers(*window_);
  fingers.twoFingerPaths({{10, 10}, {20, 10}, {30, 10}}, {{100, 100}});
  // Touch-down, three moves and the lift, with one move per point of the longer path.
  ASSERT_EQ(view_->trace.size(), 5u);
  // The third move puts the first finger on its last point while the second finger stays on its
  // only point.
  EXPECT_EQ(view_->trace[3].points, (std::vector<Point>{{30, 10}, {100, 100}}));
  view_->trace.clear();
  // An empty path sends no event at all and leaves no touch active.
  fingers.twoFingerPaths({}, {{1, 1}});
  EXPECT_TRUE(view_->trace.empty());
  EXPECT_EQ(window_->touchDispatcher().activeTouchCount(), 0u);
}

TEST_F(TouchSynthesizerTest,
       AFlingLiftsOneMoveFurtherOnAfterOneMovesTimeWhileAPanIsHeldBeforeItsLift) {
  TouchSynthesizer fingers(*window_);
  fingers.fling({160, 400}, {160, 150}, 5, 0.08);
  // Touch-down, five moves and the lift.
  ASSERT_EQ(view_->trace.size(), 7u);
  EXPECT_EQ(view_->trace[5].points, (std::vector<Point>{{160, 150}}));
  EXPECT_EQ(view_->trace[6].phase, TouchPhase::Ended);
  // The step is (400 - 150) / 5 = 50 points, so the lift lands at 100, one step past the end,
  // after one move's time of 0.08 / 5 = 0.016 seconds.
  EXPECT_EQ(view_->trace[6].points, (std::vector<Point>{{160, 100}}))
      << "still moving when it lifts";
  EXPECT_NEAR(view_->trace[6].time - view_->trace[5].time, 0.016, 1e-9);

  view_->trace.clear();
  fingers.pan({200, 300}, {140, 260}, 10, 0.3, 1, 0.2);
  // Touch-down, ten moves and the lift; the lift repeats the last position after the 0.2-second
  // hold.
  ASSERT_EQ(view_->trace.size(), 12u);
  EXPECT_EQ(view_->trace[11].points, view_->trace[10].points);
  EXPECT_NEAR(view_->trace[11].time - view_->trace[10].time, 0.2, 1e-9);
}

TEST_F(TouchSynthesizerTest, ThePacerIsGivenEverySpanOfTimeBetweenEventsInOrder) {
  TouchSynthesizer fingers(*window_);
  std::vector<double> spans;
  std::vector<std::size_t> eventsSeen;
  // The pacer runs before each event it delays, so the trace size it records is the number of
  // events already delivered.
  fingers.setPacer([&](double seconds) {
    spans.push_back(seconds);
    eventsSeen.push_back(view_->trace.size());
  });
  fingers.fling({100, 100}, {100, 50}, 5, 0.1);
  ASSERT_FALSE(view_->trace.empty());
  const double start = view_->trace.front().time;
  double sum = 0;
  for (double span : spans) {
    sum += span;
  }
  // The synthesizer's clock advances only by the spans handed to the pacer.
  EXPECT_NEAR(sum, fingers.now() - start, 1e-9);
  // One span of a move's time before each move and the lift, then the wait for the
  // recognisers after the lift.
  ASSERT_GE(spans.size(), 7u);
  for (std::size_t index = 0; index < 6; ++index) {
    // 0.1 seconds over five moves gives 0.02 per span, and span i is paced after i + 1 events, so
    // the first span comes after the touch-down alone.
    EXPECT_NEAR(spans[index], 0.02, 1e-9);
    EXPECT_EQ(eventsSeen[index], index + 1);
  }
  for (std::size_t index = 6; index < spans.size(); ++index) {
    // Every span after the lift sees all seven events.
    EXPECT_EQ(eventsSeen[index], 7u);
  }
}

}  // namespace
}  // namespace platform
