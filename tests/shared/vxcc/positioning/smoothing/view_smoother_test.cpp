/*
 * Checks how ViewSmoother starts and stops inertia on its numbered tracks: the default speed
 * factors and deceleration, how a position fling becomes a unit direction with its length as the
 * threshold, and how the two target calls set thresholds and velocities. Inertia below threshold
 * is dropped, and a stop ends inertia only when forced.
 */
#include "shared/vxcc/positioning/smoothing/ViewSmoother.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewSmootherTest, InertiaStartsSetDirectionSpeedAndThreshold) {
  ViewSmoother smoother([] { return int64_t{42}; });
  EXPECT_FALSE(smoother.isAnimating());
  EXPECT_EQ(smoother.track(1).speedFactors, (std::vector<float>{300.0f}));
  EXPECT_EQ(smoother.track(2).deceleration, 0.15f);

  // (3, 4) has length 5, so the direction is (0.6, 0.8) and the threshold is 5.
  smoother.startPositionInertia(3.0, 4.0, 2.0f);
  const auto position = smoother.track(1);
  EXPECT_DOUBLE_EQ(position.deltaX, 0.6);
  EXPECT_DOUBLE_EQ(position.deltaY, 0.8);
  EXPECT_EQ(position.inertiaThreshold, 5.0f);
  EXPECT_TRUE(position.inertia && position.animating);
  EXPECT_EQ(smoother.getAnimationVelocity(1), 2.0f);

  smoother.startTargetInertia(-0.5f, 0.05f);
  EXPECT_EQ(smoother.track(2).inertiaThreshold, 0.05f);
  EXPECT_EQ(smoother.getAnimationVelocity(2), -0.05f);
  smoother.startTargetInertiaAlt(2.0f, 0.05f);
  // 0.1 is twice the 0.05 given.
  EXPECT_EQ(smoother.track(4).inertiaThreshold, 0.1f);
  EXPECT_TRUE(smoother.isAnimating());
}

TEST(ViewSmootherTest, TinyInertiaIsIgnoredAndOnlyForceStopsInertia) {
  ViewSmoother smoother;
  smoother.startPositionInertia(0.001, 0.001, 10.0f);
  smoother.startTargetInertia(1.0f, 0.0005f);
  EXPECT_FALSE(smoother.isAnimating());

  smoother.startTargetInertia(1.0f, 0.5f);
  // A second argument of 0 leaves inertia running; 1 ends it.
  smoother.stopAnimation(2, 0);
  EXPECT_TRUE(smoother.isChannelAnimating(2));
  smoother.stopAnimation(2, 1);
  EXPECT_FALSE(smoother.isChannelAnimating(2));
  EXPECT_FALSE(smoother.isAnimating());
  EXPECT_EQ(smoother.getAnimationVelocity(2), 0.0f);
  EXPECT_FALSE(smoother.isChannelAnimating(3));
}

}  // namespace
