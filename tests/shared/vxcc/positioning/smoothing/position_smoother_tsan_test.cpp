// The position smoother playing recorded positions back on a renderer's marker, stepped by
// hand on a test clock; and recorded and stepped from two threads, as the matcher and the
// animation thread do.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "shared/vxcc/positioning/smoothing/PhysicalPositionSmoother.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/view/VXViewState.h"

namespace {

constexpr int64_t kTick = 33000;
constexpr int64_t kSecond = 1000000;

// A position at Mercator units east of (and north of) a point in Monaco, with a course.
GpsPosition positionAt(double east, double north = 0, double course = 90) {
  const vec2<double> origin = gpsToMercator(7.4246, 43.7384);
  const vec2<double> place = mercatorToGPS(origin.x + east, origin.y - north);
  return GpsPosition(place.y, place.x, course, 5.0, 10.0);
}

class PositionSmootherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VXInitParameters parameters;
    parameters.viewWidth = 320;
    parameters.viewHeight = 480;
    renderer =
        MapRenderer::construct(parameters, nullptr, nullptr, nullptr, &view, nullptr, nullptr);
    smoother = std::make_unique<PhysicalPositionSmoother>(renderer, [this] { return now; });
  }
  void TearDown() override {
    smoother.reset();
    MapRenderer::destroy(renderer);
  }

  double markerX() {
    double x = 0;
    double y = 0;
    renderer->getCCPPositionMercator(x, y);
    return x;
  }
  double eastOf(const GpsPosition& p) { return markerX() - p.x; }
  // Steps every tick for `time`, answering whether any step moved the marker.
  bool playFor(int64_t time) {
    bool moved = false;
    for (int64_t t = 0; t < time; t += kTick) {
      now += kTick;
      moved = smoother->step() || moved;
    }
    return moved;
  }

  VXViewState view;
  MapRenderer* renderer = nullptr;
  int64_t now = 5 * kSecond;
  std::unique_ptr<PhysicalPositionSmoother> smoother;
};

TEST_F(PositionSmootherTest, TheFirstPositionAndAFarOneSetTheMarkerAtOnce) {
  const GpsPosition first = positionAt(0);
  smoother->addFix(first);
  EXPECT_EQ(markerX(), first.x);
  EXPECT_FLOAT_EQ(renderer->getCCPHeading(), 90.0f);
  EXPECT_FALSE(smoother->isAnimating());
  EXPECT_TRUE(smoother->isCaughtUp());
  EXPECT_FALSE(playFor(kSecond));

  now += 2 * kSecond;
  const GpsPosition far = positionAt(900);
  smoother->addFix(far);
  EXPECT_EQ(markerX(), far.x) << "over 838.86 units away: a jump, nothing played";
  EXPECT_FALSE(smoother->isAnimating());
}

TEST_F(PositionSmootherTest, PositionsOneAndAHalfSecondsApartArePlayedBackInBetween) {
  const GpsPosition first = positionAt(0);
  const GpsPosition second = positionAt(58);  // about 50 m east in Monaco
  smoother->addFix(first);
  now += 1500000;
  smoother->addFix(second);
  EXPECT_TRUE(smoother->isAnimating());
  EXPECT_FALSE(smoother->isCaughtUp());
  EXPECT_EQ(markerX(), first.x) << "the marker moves only as it is played";

  EXPECT_TRUE(playFor(750000));
  EXPECT_GT(eastOf(first), 15);
  EXPECT_LT(eastOf(first), 45);
  playFor(kSecond);
  EXPECT_EQ(markerX(), second.x);
  EXPECT_TRUE(smoother->isCaughtUp());
  EXPECT_FALSE(smoother->isAnimating());
}

TEST_F(PositionSmootherTest, WhatIsRecordedAndWhenPlaybackStarts) {
  // 0.9 s apart: under a second pending after the second position, 1.8 s after the third.
  smoother->addFix(positionAt(0));
  now += 900000;
  smoother->addFix(positionAt(10));
  EXPECT_FALSE(smoother->isAnimating());
  now += 900000;
  smoother->addFix(positionAt(20));
  EXPECT_TRUE(smoother->isAnimating());

  // Less than one unit and one degree per second is no movement: nothing more to play.
  playFor(3 * kSecond);
  ASSERT_TRUE(smoother->isCaughtUp());
  now += kSecond;
  smoother->addFix(positionAt(20.5, 0, 90.5));
  EXPECT_TRUE(smoother->isCaughtUp());
}

TEST_F(PositionSmootherTest, TurnsTakeTheShortWayAndLongGapsCountAsOneSecond) {
  smoother->addFix(positionAt(0, 0, 350));
  now += 20 * kSecond;  // a stalled matcher
  smoother->addFix(positionAt(40, 0, 10));
  ASSERT_TRUE(smoother->isAnimating()) << "the 20 s gap counts as 1 s of movement";
  playFor(500000);
  const float heading = renderer->getCCPHeading();
  EXPECT_TRUE(heading > 355.0f || heading < 5.0f) << heading << ": +20 degrees, not -340";
  EXPECT_GT(eastOf(positionAt(0)), 10) << "half the recorded second played at real time";
  playFor(kSecond);
  EXPECT_FLOAT_EQ(renderer->getCCPHeading(), 10.0f);
}

TEST_F(PositionSmootherTest, APlaybackFarBehindGivesUpAndResetForgetsEverything) {
  // 9 s between two positions (under the 10 s that count as one) is more than 7 s to play.
  smoother->addFix(positionAt(0));
  now += 9 * kSecond;
  smoother->addFix(positionAt(50));
  EXPECT_FALSE(smoother->isCaughtUp());
  now += kTick;
  smoother->step();
  EXPECT_EQ(markerX(), positionAt(50).x) << "the marker jumps to the newest";
  EXPECT_TRUE(smoother->isCaughtUp());
  EXPECT_FALSE(smoother->isAnimating());

  smoother->addFix(positionAt(60));
  smoother->reset();
  EXPECT_TRUE(smoother->isCaughtUp());
  EXPECT_FALSE(smoother->isAnimating());
}

// The matcher records while the animation thread plays: every recorded position is reached.
// The animation thread moves the shared clock on as fast as it runs, so two positions may be
// recorded up to the 10 s a gap is counted as: they lie 20 units apart, which no such gap
// makes look like standing still.
TEST(PositionSmootherThreads, RecordingAndPlayingFromTwoThreadsEndsOnTheNewestPosition) {
  VXViewState view;
  VXInitParameters parameters;
  MapRenderer* renderer =
      MapRenderer::construct(parameters, nullptr, nullptr, nullptr, &view, nullptr, nullptr);
  {
    std::atomic<int64_t> clock{kSecond};
    PhysicalPositionSmoother smoother(renderer, [&clock] { return clock.load(); });
    std::atomic<bool> recording{true};
    std::thread animation([&] {
      while (recording.load()) {
        clock += kTick;
        smoother.step();
        std::this_thread::yield();
      }
    });
    for (int i = 0; i < 200; ++i) {
      smoother.addFix(positionAt(i * 20.0));
      clock += 200000;
    }
    recording = false;
    animation.join();
    // Under a second may still be pending, which waits for more: a last position after a
    // pause gets it played.
    clock += 1500000;
    smoother.addFix(positionAt(4000));
    for (int i = 0; i < 1000 && !smoother.isCaughtUp(); ++i) {
      clock += kTick;
      smoother.step();
    }
    EXPECT_TRUE(smoother.isCaughtUp());
    double x = 0;
    double y = 0;
    renderer->getCCPPositionMercator(x, y);
    EXPECT_EQ(x, positionAt(4000).x);
  }
  MapRenderer::destroy(renderer);
}

}  // namespace
