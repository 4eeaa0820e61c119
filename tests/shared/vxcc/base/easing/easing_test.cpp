/*
 * Checks `ease(kind, t)` in three ways: against a table of hand-computed values, that every kind
 * below `kEasingKindCount` maps 0 to its start value and 1 to 1, and that kinds outside the known
 * range return t unchanged.
 */
#include "shared/vxcc/base/easing/Easing.h"

#include <gtest/gtest.h>

namespace {

struct EasingCase {
  int kind;
  double t;
  double expected;
};

TEST(Easing, KnownPoints) {
  // The expected values are exact binary fractions, so the 1e-12 tolerance only absorbs rounding.
  // For example, kEaseInOutQuad at 0.25 expects 0.125, which is 2 × 0.25².
  const EasingCase cases[] = {
      {kEaseInOutQuad, 0.25, 0.125},    {kEaseInOutExpo, 0.5, 0.5},
      {kEaseInSine, 1.0, 1.0},          {kEaseInExpo, 1.0, 1.0},
      {kEaseOutExpo, 1.0, 1.0},         {kEaseInOutExpo, 0.0, 0.0},
      {kEaseInQuad, 0.5, 0.25},         {kEaseOutQuad, 0.5, 0.75},
      {kEaseInOutQuad, 0.75, 0.875},    {kEaseInCubic, 0.5, 0.125},
      {kEaseOutCubic, 0.5, 0.875},      {kEaseInOutCubic, 0.75, 0.9375},
      {kEaseInQuart, 0.5, 0.0625},      {kEaseOutQuart, 0.5, 0.9375},
      {kEaseInOutQuart, 0.25, 0.03125}, {kEaseInQuint, 0.5, 0.03125},
      {kEaseOutQuint, 0.5, 0.96875},    {kEaseInOutQuint, 0.75, 0.984375},
      {kEaseOutSine, 1.0, 1.0},         {kEaseInOutSine, 0.5, 0.5},
  };
  for (const EasingCase& c : cases) {
    EXPECT_NEAR(ease(c.kind, c.t), c.expected, 1e-12) << "kind " << c.kind << " at " << c.t;
  }
}

TEST(Easing, EveryCurveRunsFromZeroToOne) {
  // Only kEaseInExpo gets the nonzero start value; every other kind, the in-out exponential
  // included, must return exactly 0 at t = 0.
  for (int kind = 0; kind < kEasingKindCount; ++kind) {
    // The exponential curves start at 2^-10 rather than 0, as they are defined.
    const double start = kind == kEaseInExpo ? 1.0 / 1024.0 : 0.0;
    EXPECT_NEAR(ease(kind, 0.0), start, 1e-12) << "kind " << kind;
    EXPECT_NEAR(ease(kind, 1.0), 1.0, 1e-12) << "kind " << kind;
  }
}

TEST(Easing, UnknownKindsAreLinear) {
  // Negative kinds and large values must both fall back to the identity, so 0.3 comes back as 0.3.
  for (const int kind : {-5, 19, 1000}) {
    EXPECT_DOUBLE_EQ(ease(kind, 0.3), 0.3) << "kind " << kind;
  }
}

}  // namespace
