// The trail's record: how positions become segments, its settings and the corner cutting
// of its pedestrian drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "shared/vxcc/items/pipeline/RenderQueue.h"
#include "shared/vxcc/overlays/trail/PedestrianTrail.h"
#include "shared/vxcc/overlays/trail/TrailSmoothing.h"

namespace {

TEST(PedestrianTrailTest, RecordsOnlyWhileLogging) {
  PedestrianTrail trail;
  trail.logPosition(100.0, 100.0);
  EXPECT_TRUE(trail.segments.empty());
  trail.setLogging(true);
  // The second call at the same spot adds no point, so the segment holds one offset, with the
  // first position as origin.
  trail.logPosition(100.0, 100.0);
  trail.logPosition(100.0, 100.0);
  ASSERT_EQ(trail.segments.size(), 1u);
  EXPECT_EQ(trail.segments[0].offsets.size(), 1u);
  EXPECT_EQ(trail.segments[0].originX, 100.0);
}

TEST(PedestrianTrailTest, StraightStepsReplaceTheLastPointOnceThreeAreKept) {
  PedestrianTrail trail;
  trail.addPosition(0.0, 0.0);
  trail.addPosition(10.0, 0.0);
  trail.addPosition(20.0, 0.0);
  // Two points before: the third is appended even in line.
  ASSERT_EQ(trail.segments[0].offsets.size(), 3u);
  // A short step in line with the last two points moves the last point from 20 to 30 instead of
  // adding a fourth.
  trail.addPosition(30.0, 0.0);
  EXPECT_EQ(trail.segments[0].offsets.size(), 3u);
  EXPECT_EQ(trail.segments[0].offsets.back().x, 30.0f);
  // A long step in line, and a turn, are kept.
  trail.addPosition(200.0, 0.0);
  trail.addPosition(210.0, 10.0);
  // The 170-unit step and the turn up by 10 are both appended, giving 5 offsets and bounds from
  // (0, 0) to (210, 10).
  EXPECT_EQ(trail.segments[0].offsets.size(), 5u);
  EXPECT_EQ(trail.segments[0].maxX, 210.0);
  EXPECT_EQ(trail.segments[0].maxY, 10.0);
  EXPECT_EQ(trail.segments[0].minX, 0.0);
}

TEST(PedestrianTrailTest, AJumpStartsASegmentAtTheNewPosition) {
  PedestrianTrail trail;
  trail.addPosition(1000.0, 1000.0);
  trail.addPosition(1010.0, 1000.0);
  // A 600-unit step is a jump: the new segment's origin is 1610 and its only offset is zero.
  trail.addPosition(1610.0, 1000.0);
  ASSERT_EQ(trail.segments.size(), 2u);
  EXPECT_EQ(trail.segments[1].originX, 1610.0);
  EXPECT_EQ(trail.segments[1].offsets.size(), 1u);
  EXPECT_EQ(trail.segments[1].offsets[0].x, 0.0f);
  // The two startSegment(1) calls may not both return true.
  EXPECT_FALSE(trail.startSegment(1) && trail.startSegment(1));
}

TEST(PedestrianTrailTest, AFullSegmentHandsItsLastPointToTheNext) {
  PedestrianTrail trail;
  for (int i = 0; i < 2001; ++i) {
    // A zigzag, so that no point replaces another.
    trail.addPosition(i * 10.0, (i % 2) * 10.0);
  }
  // Points i = 0 to 2000 fill segment 0 with 2001 offsets; the last, at (20000, 0), becomes
  // segment 1's origin and single offset.
  ASSERT_EQ(trail.segments.size(), 2u);
  EXPECT_EQ(trail.segments[0].offsets.size(), 2001u);
  ASSERT_EQ(trail.segments[1].offsets.size(), 1u);
  EXPECT_EQ(trail.segments[1].originX, 20000.0);
  EXPECT_EQ(trail.segments[1].originY, 0.0);
  trail.addPosition(20010.0, 10.0);
  EXPECT_EQ(trail.segments[1].offsets.size(), 2u);
}

TEST(PedestrianTrailTest, HostilePositionsAreIgnoredAndSegmentsStayBounded) {
  PedestrianTrail trail;
  const double inf = std::numeric_limits<double>::infinity();
  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), inf, -inf}) {
    trail.addPosition(bad, 0.0);
    trail.addPosition(0.0, bad);
  }
  // NaN or infinity in either coordinate is dropped before any segment is made.
  EXPECT_TRUE(trail.segments.empty());
  for (int i = 0; i < 1000000; ++i) {
    // x mostly advances by 0.5 and falls back 249.5 every thousandth step, while y alternates 0
    // and 3, so a million steps spread over many segments.
    trail.addPosition((i % 1000) * 0.25 + i * 0.25, (i % 2) * 3.0);
  }
  for (const TrailSegment& s : trail.segments) {
    EXPECT_LE(s.offsets.size(), PedestrianTrail::kMaxSegmentPoints);
  }
  EXPECT_GT(trail.segments.size(), 400u);
  trail.clear(1);
  EXPECT_TRUE(trail.segments.empty());
}

TEST(PedestrianTrailTest, TypeColourAndSizeKeepWhatIsOutOfRange) {
  PedestrianTrail trail;
  EXPECT_EQ(trail.lineMode(), PedestrianTrail::kDotMode);
  EXPECT_EQ(trail.size(), 10u);
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  trail.setType(0, red, 4);
  EXPECT_EQ(trail.lineMode(), PedestrianTrail::kLineMode);
  EXPECT_EQ(trail.colour(), (GLColor{1.0f, 0.0f, 0.0f, 1.0f}));
  // Sizes 0, 11 and -3 are rejected and the 4 set above stays; type 1 still switches to dot mode
  // and a null colour keeps red.
  for (const int size : {0, 11, -3}) {
    trail.setType(1, nullptr, size);
    EXPECT_EQ(trail.size(), 4u) << size;
  }
  EXPECT_EQ(trail.lineMode(), PedestrianTrail::kDotMode);
  EXPECT_EQ(trail.colour().r, 1.0f);
  trail.setType(5, nullptr, 10);
  EXPECT_EQ(trail.size(), 10u);
}

TEST(PedestrianTrailTest, SmoothingIsBoundedAndOnlyAChangeMarksSegments) {
  PedestrianTrail trail;
  for (const auto& [level, stored] :
       {std::pair{25, 10}, std::pair{-5, 10}, std::pair{0, 0}, std::pair{7, 7}, std::pair{10, 10},
        std::pair{std::numeric_limits<int>::min(), 10}}) {
    // 25, -5 and INT_MIN all leave 10 stored; the negatives follow a stored 10, so they may be
    // clamped or simply ignored.
    trail.setSmoothing(level);
    EXPECT_EQ(trail.smoothing(), stored) << level;
  }
  trail.addPosition(0.0, 0.0);
  // The 1000-unit step is a jump and starts a second segment, giving two render caches to watch.
  trail.addPosition(1000.0, 0.0);
  ASSERT_EQ(trail.segments.size(), 2u);
  for (TrailSegment& s : trail.segments) {
    s.renderCache = std::make_unique<RenderQueue>();
  }
  // -1, out of range, marks no segment; 3, a new level, marks both.
  trail.setSmoothing(-1);
  EXPECT_EQ(trail.segments[0].renderCache->dirty, 0);
  trail.setSmoothing(3);
  EXPECT_EQ(trail.segments[0].renderCache->dirty, 1);
  EXPECT_EQ(trail.segments[1].renderCache->dirty, 1);
  trail.segments[1].renderCache->dirty = 0;
  trail.markSegmentsDirty();
  EXPECT_EQ(trail.segments[1].renderCache->dirty, 1);
  {
    // clear(0) runs with the trail's mutex held here, whereas clear(1) above was called without
    // it.
    std::lock_guard held(trail.mutex());
    trail.clear(0);
  }
  EXPECT_TRUE(trail.segments.empty());
}

// A corner at (10, 0) between legs of the given length, turning by `degrees`.
std::vector<vec2<float>> corner(float leg, float degrees) {
  const float a = degrees * 3.14159265f / 180.0f;
  // The first leg runs along x into (10, 0); the second leaves at `degrees` from the x axis, so 0
  // would run straight on.
  return {{10.0f - leg, 0.0f}, {10.0f, 0.0f}, {10.0f + leg * std::cos(a), leg * std::sin(a)}};
}

TEST(TrailSmoothingTest, CutsOnlyModerateCornersBetweenShortLegs) {
  struct Case {
    float leg;
    float degrees;
    std::size_t points;
  };
  const Case cases[] = {{10.0f, 45.0f, 5u},
                        {10.0f, 90.0f, 3u},
                        {10.0f, 10.0f, 3u},
                        {30.0f, 45.0f, 3u},
                        {10.0f, 135.0f, 5u}};
  for (const Case& c : cases) {
    const std::vector<vec2<float>> in = corner(c.leg, c.degrees);
    std::vector<vec2<float>> out;
    // With 20, 15 and 70 as the last arguments, 45° and 135° turns between 10-unit legs gain two
    // points (5 out), while 90° and 10° turns and 30-unit legs stay at 3.
    smoothPolyline(1, in.data(), in.size(), out, 20.0f, 15.0f, 70.0f);
    EXPECT_EQ(out.size(), c.points) << c.degrees << " " << c.leg;
  }
  const std::vector<vec2<float>> in = corner(10.0f, 45.0f);
  std::vector<vec2<float>> out;
  smoothPolyline(1, in.data(), in.size(), out, 20.0f, 15.0f, 70.0f);
  // The cut starts at the first leg's midpoint, x 5; the next point is the mean of 5, 10 and the
  // second leg's midpoint 10 + 5·cos 45°, about (5 + 10 + 13.536) / 3 ≈ 9.512.
  EXPECT_FLOAT_EQ(out[1].x, 5.0f);
  EXPECT_NEAR(out[2].x, (5.0f + 10.0f + 10.0f + 5.0f * std::cos(0.785398f)) / 3.0f, 1e-4f);
  // Equal angles cut every corner, even a right angle; level 0 copies.
  smoothPolyline(1, corner(10.0f, 90.0f).data(), 3, out, 20.0f, 30.0f, 30.0f);
  EXPECT_EQ(out.size(), 5u);
  smoothPolyline(0, in.data(), in.size(), out, 20.0f, 15.0f, 70.0f);
  EXPECT_EQ(out.size(), 3u);
}

TEST(TrailSmoothingTest, PassesStopWhenNothingChangesAndDuplicateEndsGo) {
  // Repeated first and last points; one pass gives 5 points for these 5 inputs.
  std::vector<vec2<float>> in{{0, 0}, {0, 0}, {10, 0}, {17, 7}, {17, 7}};
  std::vector<vec2<float>> once;
  std::vector<vec2<float>> many;
  smoothPolyline(1, in.data(), in.size(), once, 20.0f, 15.0f, 70.0f);
  EXPECT_EQ(once.size(), 5u);
  smoothPolyline(10, in.data(), in.size(), many, 20.0f, 15.0f, 70.0f);
  // Fewer than 100 points after ten passes shows later passes stop adding points.
  EXPECT_LT(many.size(), 100u);
  EXPECT_GE(many.size(), once.size());
  // A long zigzag at level 10 stays within the point cap.
  std::vector<vec2<float>> zigzag;
  for (int i = 0; i < 2001; ++i) {
    zigzag.push_back({i * 5.0f, (i % 2) * 5.0f});
  }
  // Legs of about 7 units and angle bounds both 0, which cut every corner, so each pass could grow
  // the line until the cap.
  smoothPolyline(10, zigzag.data(), zigzag.size(), many, 20.0f, 0.0f, 0.0f);
  EXPECT_LE(many.size(), kMaxSmoothedPoints);
}

}  // namespace
