// Crossing pictures without GL: the descriptor's comparisons, the style's sizes, the parts a
// geometry builds and the pixels of its raster.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "shared/vxcc/advice/pictures/VXCrossingDescriptor.h"
#include "shared/vxcc/advice/pictures/VisualAdviceGeometry.h"
#include "shared/vxcc/advice/pictures/VisualAdviceStyle.h"
#include "shared/vxcc/style/NavigationSettings.h"

namespace {

// NaN and infinity serve as hostile angles. kDegree turns the degree angles used here into
// radians, the unit in which arc starts and ends are compared.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;

// Sets only the four fields these tests vary and leaves every other field at its default. Two
// descriptors made with the same arguments therefore differ only where a test sets a field
// afterwards.
VXCrossingDescriptor crossing(int32_t type, float angle, std::vector<float> allowed = {},
                              std::vector<float> forbidden = {}) {
  VXCrossingDescriptor d;
  d.crossingType = type;
  d.routeAngle = angle;
  d.allowedRoutesAngles = std::move(allowed);
  d.forbiddenRoutesAngles = std::move(forbidden);
  return d;
}

// The allowed list holds the U-turn's own angle and the forbidden list holds 1. Two of these with
// angles 10 and 200 must still compare equal, as the first equality row shows.
VXCrossingDescriptor uturn(bool right, float angle) {
  VXCrossingDescriptor d = crossing(VXCrossingDescriptor::kUTurn, angle, {angle}, {1.0f});
  d.turnToRight = right;
  return d;
}

// Four colours that differ in every channel, so a pixel tells which part painted it.
VisualAdviceStyle colouredStyle() {
  VisualAdviceStyle style;
  style.allowedColor = GLColor{0.0f, 1.0f, 0.0f, 1.0f};
  style.forbiddenColor = GLColor{1.0f, 0.0f, 0.0f, 1.0f};
  style.routeColor = GLColor{0.0f, 0.0f, 1.0f, 1.0f};
  style.backgroundColor = GLColor{1.0f, 1.0f, 1.0f, 1.0f};
  return style;
}

struct Rgba {
  uint8_t r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// Splits the packed colour from the lowest byte up, so r is bits 0 to 7 and a is bits 24 to 31.
// pixelAt reads raster bytes in the same r, g, b, a order, so the two can be compared directly.
Rgba packed(const GLColor& c) {
  const uint32_t v = GLColor::toPacked(c);
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// The pixel at geometry point (x, y) of a raster whose row 0 is the picture's bottom.
Rgba pixelAt(const std::vector<uint8_t>& raster, const VisualAdviceStyle& style, float x, float y) {
  // The raster is twice the style's side each way, with the geometry origin at its centre. With
  // width 128, x = -128 gives column 0, x = 70 gives column 198 and x = 127 gives column 255. Rows
  // map from y the same way.
  const int column = static_cast<int>(std::floor(x)) + static_cast<int>(style.width);
  const int row = static_cast<int>(std::floor(y)) + static_cast<int>(style.height);
  // Rows hold 2 * width pixels of 4 bytes each. For the point (0, 0) at width and height 128, row
  // 128 and column 128 give byte (128 * 256 + 128) * 4 = 131584.
  const std::size_t i = (static_cast<std::size_t>(row) * 2 * style.width + column) * 4;
  return {raster[i], raster[i + 1], raster[i + 2], raster[i + 3]};
}

// Each row gives two descriptors and whether == must hold. U-turns compare by turn side alone, the
// left-hand flag counts for roundabouts but not for plain crossings, and a change in type, either
// list or the angle makes them differ. A NaN angle is never equal, not even to itself.
TEST(VXCrossingDescriptorTest, EqualityFollowsTheType) {
  VXCrossingDescriptor roundabout = crossing(VXCrossingDescriptor::kRoundabout, 45.0f, {0.0f});
  VXCrossingDescriptor leftHand = roundabout;
  leftHand.directionUK = true;
  VXCrossingDescriptor plain = crossing(VXCrossingDescriptor::kCrossing, 45.0f, {0.0f});
  VXCrossingDescriptor plainLeftHand = plain;
  plainLeftHand.directionUK = true;
  const struct {
    VXCrossingDescriptor a;
    VXCrossingDescriptor b;
    bool equal;
  } cases[] = {
      {uturn(true, 10.0f), uturn(true, 200.0f), true},
      {uturn(true, 10.0f), uturn(false, 10.0f), false},
      {roundabout, leftHand, false},
      {plain, plainLeftHand, true},
      {plain, roundabout, false},
      {plain, crossing(VXCrossingDescriptor::kCrossing, 45.0f, {0.0f, 1.0f}), false},
      {plain, crossing(VXCrossingDescriptor::kCrossing, 45.0f, {0.0f}, {3.0f}), false},
      {plain, crossing(VXCrossingDescriptor::kCrossing, 46.0f, {0.0f}), false},
      {crossing(0, kNaN), crossing(0, kNaN), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.a.crossingType << " " << c.a.routeAngle;
  }
}

TEST(VXCrossingDescriptorTest, StreetOrderComparesFieldByField) {
  // right differs from crossing(0, 10) only in its turn side, and leftHand only in its left-hand
  // flag. The rows can then show which of the two fields is compared first.
  VXCrossingDescriptor right = crossing(0, 10.0f);
  right.turnToRight = true;
  VXCrossingDescriptor leftHand = crossing(0, 10.0f);
  leftHand.directionUK = true;
  const struct {
    VXCrossingDescriptor lower;
    VXCrossingDescriptor higher;
  } cases[] = {
      {crossing(2, 10.0f), crossing(0, 20.0f)},  // the angle comes before the type
      {crossing(0, 10.0f), crossing(1, 10.0f)},
      {crossing(0, 10.0f), right},
      {right,
       [&] {
         // The same as right but with the left-hand flag set too, so the flag must be compared
         // after the turn side.
         VXCrossingDescriptor d = right;
         d.directionUK = true;
         return d;
       }()},
      {crossing(0, 10.0f, {1.0f}), leftHand},  // the flag before the lists
      {crossing(0, 10.0f, {1.0f}), crossing(0, 10.0f, {1.0f, 0.0f})},
      {crossing(0, 10.0f, {1.0f}, {9.0f}), crossing(0, 10.0f, {2.0f}, {0.0f})},
      {crossing(0, 10.0f, {}, {1.0f}), crossing(0, 10.0f, {}, {2.0f})},
      {crossing(0, 1e9f), crossing(0, kNaN)},
      {crossing(0, 1.0f, {1.0f}), crossing(0, 1.0f, {kNaN})},
  };
  // The rows give the order of keys: angle, then type, turn side, left-hand flag, the allowed list
  // and the forbidden list. The lists compare element by element, with a shorter prefix first. A
  // NaN sorts above 1e9, both as the angle and inside a list.
  for (const auto& c : cases) {
    EXPECT_TRUE(crossingStreetLess(c.lower, c.higher)) << c.lower.routeAngle;
    EXPECT_FALSE(crossingStreetLess(c.higher, c.lower)) << c.lower.routeAngle;
  }
  // NaN keys stay alike, so a cache keyed by them keeps one entry.
  EXPECT_FALSE(crossingStreetLess(crossing(0, kNaN), crossing(0, kNaN)));
}

TEST(VisualAdviceStyleTest, ScaleTwoDoublesEverySize) {
  VisualAdviceStyle one;
  // setDefaults(2) doubles the picture side to 256 and scales every length by two. Colours are
  // left unchanged.
  one.setDefaults(1.0f);
  VisualAdviceStyle two;
  two.setDefaults(2.0f);
  EXPECT_EQ(two.width, 256u);
  EXPECT_EQ(two.height, 256u);
  EXPECT_EQ(two.scale, 2.0f);
  EXPECT_FLOAT_EQ(two.routeWidth, 2.0f * one.routeWidth);
  EXPECT_FLOAT_EQ(two.arrowNotch, 2.0f * 11.97f);
  EXPECT_FLOAT_EQ(two.uturnApproachLength, 2.0f * 133.25f);
  EXPECT_EQ(two.allowedColor, one.allowedColor);
  VisualAdviceGeometry geometry(crossing(0, 45.0f, {0.0f}), two);
  // The raster is twice the style's side each way: 512 by 512 pixels of 4 bytes, which is 1048576
  // bytes.
  EXPECT_EQ(geometry.rasterize(two, 0).size(), 512u * 512u * 4u);
  // Scales that are not finite or below zero make no raster.
  for (const float factor : {kNaN, -1.0f, 0.0f}) {
    VisualAdviceStyle style;
    style.setDefaults(factor);
    EXPECT_EQ(style.width, 0u) << factor;
  }
}

// setColors takes the advice width 256 and height 200 and halves them to a 128 by 100 style. The
// course width and circle radius pass through unchanged. Turning autoEnlarge off clears
// centerCrossing, and transparentOverlap sets fadeOverlap.
TEST(VisualAdviceStyleTest, MapStyleSettingsHalveTheImageSize) {
  NavigationSettings settings;
  settings.adviceSizes.adviceWidth = 256.0f;
  settings.adviceSizes.adviceHeight = 200.0f;
  settings.adviceSizes.courseWidth = 40.0f;
  settings.adviceSizes.circleRadius = 70.0f;
  settings.autoEnlargeBaseForCrossing = false;
  settings.transparentOverlap = true;
  settings.overlapAngle = 12.0f;
  settings.adviceRouteColor = StyleColor(GLColor{0.1f, 0.2f, 0.3f, 1.0f});
  VisualAdviceStyle style;
  style.setColors(settings);
  EXPECT_EQ(style.width, 128u);
  EXPECT_EQ(style.height, 100u);
  EXPECT_EQ(style.routeWidth, 40.0f);
  EXPECT_EQ(style.roundaboutRadius, 70.0f);
  EXPECT_EQ(style.approachLength, 202.24f);
  EXPECT_EQ(style.uturnExitLength, 26.64f);
  EXPECT_FALSE(style.centerCrossing);
  EXPECT_TRUE(style.fadeOverlap);
  EXPECT_EQ(style.overlapAngle, 12.0f);
  EXPECT_EQ(style.routeColor, (GLColor{0.1f, 0.2f, 0.3f, 1.0f}));
}

TEST(VisualAdviceGeometryTest, StraightCrossingUsesTheStraightLengths) {
  VisualAdviceStyle style;
  // With centring off, no vertical offset can change the lengths checked below.
  style.centerCrossing = false;
  style.approachLength = 50.0f;
  style.routeLength = 60.0f;
  // At exactly 90 degrees the approach, the route and the arrow head all take the straight length
  // 106.6 in place of the style's 50 and 60. At 91 degrees the crossing already counts as a turn
  // and keeps those values.
  VisualAdviceGeometry straight(crossing(0, 90.0f), style);
  EXPECT_FLOAT_EQ(straight.approach().length, 106.6f);
  EXPECT_FLOAT_EQ(straight.route().length, 106.6f);
  EXPECT_FLOAT_EQ(straight.arrowHead().length, 106.6f);
  VisualAdviceGeometry turn(crossing(0, 91.0f), style);
  EXPECT_FLOAT_EQ(turn.approach().length, 50.0f);
  EXPECT_FLOAT_EQ(turn.route().length, 60.0f);
  EXPECT_EQ(turn.verticalOffset(), 0.0f);
}

TEST(VisualAdviceGeometryTest, UTurnLegsSitBesideTheBend) {
  VisualAdviceStyle style;
  // With centring off, the left U-turn puts its approach at x = 48.1 and its route and arrow head
  // at -48.1, with the arrow pointing down at 270 degrees. The right U-turn moves the approach to
  // -48.1.
  style.centerUturn = false;
  VisualAdviceGeometry left(uturn(false, 0.0f), style);
  EXPECT_NEAR(left.approach().x, 48.1f, 1e-4f);
  EXPECT_NEAR(left.route().x, -48.1f, 1e-4f);
  EXPECT_NEAR(left.arrowHead().x, -48.1f, 1e-4f);
  EXPECT_FLOAT_EQ(left.arrowHead().angle, 270.0f);
  EXPECT_FLOAT_EQ(left.outerDisc().radius, 67.3f);
  // The inner radius is the outer 67.3 less 38.4 and less 1 more.
  EXPECT_NEAR(left.innerDisc().radius, 67.3f - 38.4f - 1.0f, 1e-4f);
  VisualAdviceGeometry right(uturn(true, 0.0f), style);
  EXPECT_NEAR(right.approach().x, -48.1f, 1e-4f);
  // Any other type than 0 and 1 is a U-turn, never shifted.
  VisualAdviceGeometry seven(crossing(7, 0.0f), VisualAdviceStyle{});
  EXPECT_NEAR(seven.route().x, -48.1f, 1e-4f);
  EXPECT_EQ(seven.verticalOffset(), 0.0f);
}

TEST(VisualAdviceGeometryTest, RoundaboutArcsFollowTheTraffic) {
  // Under left-hand traffic the path arc runs from 270 to 360 degrees. The forbidden street at 180
  // is not built, and only the allowed one is. Under right-hand traffic the arc runs from 0 to
  // 270, with a second arc from 30 to 240.
  VXCrossingDescriptor leftHand = crossing(1, 0.0f, {90.0f}, {180.0f});
  leftHand.directionUK = true;
  VisualAdviceGeometry uk(leftHand, VisualAdviceStyle{});
  EXPECT_NEAR(uk.pathArc().start, 270.0f * kDegree, 1e-4f);
  EXPECT_NEAR(uk.pathArc().end, 360.0f * kDegree, 1e-4f);
  EXPECT_TRUE(uk.forbiddenStreets().empty());
  EXPECT_EQ(uk.allowedStreets().size(), 1u);
  EXPECT_NEAR(uk.innerDisc().radius, 48.48f - 32.0f, 1e-4f);
  VisualAdviceGeometry right(crossing(1, 0.0f), VisualAdviceStyle{});
  EXPECT_NEAR(right.pathArc().start, 0.0f, 1e-6f);
  EXPECT_NEAR(right.pathArc().end, 270.0f * kDegree, 1e-4f);
  EXPECT_NEAR(right.secondArc().start, 30.0f * kDegree, 1e-4f);
  EXPECT_NEAR(right.secondArc().end, 240.0f * kDegree, 1e-4f);
}

// With 36 segments an open arc has 37 points, with the centre first. A sweep of 342 degrees or
// more adds a 38th point equal to point 1, which closes the ring. An end below the start wraps
// round: 270 to 0 sweeps 90 degrees, and 10 to 0 sweeps 350. Equal start and end stay open.
TEST(VisualAdviceGeometryTest, ArcsCloseFromThreeHundredFortyTwoDegrees) {
  const struct {
    float start;
    float end;
    std::size_t points;
  } cases[] = {
      {0.0f, 360.0f, 38}, {0.0f, 342.0f, 38}, {0.0f, 341.0f, 37},
      {270.0f, 0.0f, 37}, {10.0f, 0.0f, 38},  {0.0f, 0.0f, 37},
  };
  for (const auto& c : cases) {
    const VisualAdviceGeometry::Arc arc = VisualAdviceGeometry::makeArc(10.0f, 36, c.start, c.end);
    ASSERT_EQ(arc.points.size(), c.points) << c.start << " " << c.end;
    EXPECT_EQ(arc.points[0], (vec2<float>{0.0f, 0.0f}));
    if (c.points == 38) {
      EXPECT_EQ(arc.points.back(), arc.points[1]);
    }
  }
  // Asking for 3 segments over 90 degrees still gives 11 points, so the point count is not simply
  // the segment count plus two.
  EXPECT_EQ(VisualAdviceGeometry::makeArc(10.0f, 3, 0.0f, 90.0f).points.size(), 11u);
}

TEST(VisualAdviceGeometryTest, CentringFillsTheRasterHeight) {
  // Straight on, the arrow's tip (106.6 + 33.28) passes the top: the picture moves down by
  // the overshoot and the approach reaches the bottom edge.
  VisualAdviceGeometry straight(crossing(0, 90.0f), VisualAdviceStyle{});
  // The tip reaches 106.6 + 33.28 = 139.88, which is 11.88 past the half height of 128. overshoot
  // is therefore -11.88, the picture moves down by 11.88 and the approach becomes 116.12.
  const float overshoot = 128.0f - (106.6f + 33.28f);
  EXPECT_NEAR(straight.box().maxY, 139.88f, 1e-3f);
  EXPECT_NEAR(straight.verticalOffset(), overshoot, 1e-3f);
  EXPECT_NEAR(straight.approach().length, 128.0f + overshoot, 1e-3f);
  // Turning left the picture ends at the barbs (45.25), far below 2H/7: the approach is
  // shortened by H/4 and the picture moves up by m - H/7.
  VisualAdviceGeometry left(crossing(0, 180.0f), VisualAdviceStyle{});
  // m = 128 - 45.25 = 82.75. The offset is 82.75 - 128 / 7, about 64.46, and the approach is 128 +
  // 82.75 - 32 = 178.75, where 32 is H / 4.
  const float m = 128.0f - 45.25f;
  EXPECT_NEAR(left.box().maxY, 45.25f, 1e-3f);
  EXPECT_NEAR(left.verticalOffset(), m - 128.0f / 7.0f, 1e-3f);
  EXPECT_NEAR(left.approach().length, 128.0f + m - 32.0f, 1e-3f);
  // A roundabout is not centred by default.
  EXPECT_EQ(VisualAdviceGeometry(crossing(1, 90.0f), VisualAdviceStyle{}).verticalOffset(), 0.0f);
}

TEST(VisualAdviceGeometryTest, RasterShowsEveryPartInItsColour) {
  VisualAdviceStyle style = colouredStyle();
  // The route goes straight on, with an allowed street at 0 and a forbidden one at 180. Points on
  // the crossing add the vertical offset. Only the point at -120 on the approach needs no offset,
  // because the centred approach reaches the bottom edge.
  VisualAdviceGeometry geometry(crossing(0, 90.0f, {0.0f}, {180.0f}), style);
  const std::vector<uint8_t> raster = geometry.rasterize(style, 0);
  ASSERT_EQ(raster.size(), 256u * 256u * 4u);
  const float offset = geometry.verticalOffset();
  const Rgba background = packed(style.backgroundColor);
  // -128 and 127 are the first and last pixels of a 256-pixel side, and no part is drawn out to
  // any corner.
  for (const auto& corner : {vec2<float>{-128, -128}, vec2<float>{127, 127}, vec2<float>{-128, 127},
                             vec2<float>{127, -128}}) {
    EXPECT_EQ(pixelAt(raster, style, corner.x, corner.y), background);
  }
  EXPECT_EQ(pixelAt(raster, style, 70.0f, offset), packed(style.allowedColor));
  EXPECT_EQ(pixelAt(raster, style, -70.0f, offset), packed(style.forbiddenColor));
  // The arrow head's middle, the approach near the bottom, and beside the route the
  // background.
  EXPECT_EQ(pixelAt(raster, style, 0.0f, 106.6f + 10.0f + offset), packed(style.routeColor));
  EXPECT_EQ(pixelAt(raster, style, 0.0f, -120.0f), packed(style.routeColor));
  EXPECT_EQ(pixelAt(raster, style, 30.0f, 50.0f + offset), background);

  // The straight view draws the approach behind the route and no junction disc.
  VisualAdviceGeometry turn(crossing(0, 0.0f), style);
  const std::vector<uint8_t> view = turn.rasterize(style, 1);
  EXPECT_EQ(pixelAt(view, style, -60.0f, turn.verticalOffset()), packed(style.routeColor));
  EXPECT_EQ(pixelAt(view, style, 0.0f, -60.0f + turn.verticalOffset()), background);
}

TEST(VisualAdviceGeometryTest, RoundaboutAndUTurnHaveHoles) {
  VisualAdviceStyle style = colouredStyle();
  // The ring leaves its centre as background, and the approach from below shows route colour at y
  // = -40.
  VisualAdviceGeometry roundabout(crossing(1, 90.0f, {0.0f}), style);
  const std::vector<uint8_t> ring = roundabout.rasterize(style, 0);
  EXPECT_EQ(pixelAt(ring, style, 0.0f, 0.0f), packed(style.backgroundColor));
  EXPECT_EQ(pixelAt(ring, style, 0.0f, -40.0f), packed(style.routeColor));
  // The path arc runs from the route (90) round to the approach (270) through 180.
  EXPECT_EQ(pixelAt(ring, style, -40.0f, 0.0f), packed(style.allowedColor));

  style.centerUturn = false;
  // The left U-turn leaves the hole inside its bend at y = 10 empty. The bend is drawn at y = 60
  // and the approach at x = 48, while the mirror place at x = -48 stays background.
  VisualAdviceGeometry bend(uturn(false, 0.0f), style);
  const std::vector<uint8_t> u = bend.rasterize(style, 0);
  EXPECT_EQ(pixelAt(u, style, 0.0f, 10.0f), packed(style.backgroundColor));
  EXPECT_EQ(pixelAt(u, style, 0.0f, 60.0f), packed(style.routeColor));
  EXPECT_EQ(pixelAt(u, style, 48.0f, -100.0f), packed(style.routeColor));
  EXPECT_EQ(pixelAt(u, style, -48.0f, -100.0f), packed(style.backgroundColor));
}

TEST(VisualAdviceGeometryTest, OverlapRuleRecoloursTheApproach) {
  VisualAdviceStyle style = colouredStyle();
  style.centerCrossing = false;
  style.fadeOverlap = true;
  style.overlapAngle = 20.0f;
  style.overlapAlpha = 0.5f;
  // Long enough to reach below the arrow head of a route that turns back.
  style.approachLength = 125.0f;
  // The expected pixel is the route colour at alpha 0.5, which is overlapAlpha.
  const Rgba faded = packed(GLColor{0.0f, 0.0f, 1.0f, 0.5f});
  const struct {
    float routeAngle;
    bool fades;
  } cases[] = {{260.0f, true}, {250.0f, true}, {249.0f, false}, {-100.0f, true}, {90.0f, false}};
  for (const auto& c : cases) {
    VisualAdviceGeometry geometry(crossing(0, c.routeAngle), style);
    const Rgba pixel = pixelAt(geometry.rasterize(style, 0), style, 5.0f, -120.0f);
    EXPECT_EQ(pixel == faded, c.fades) << c.routeAngle;
  }
}

TEST(VisualAdviceGeometryTest, HostileInputMakesNoRasterOrLeavesPartsOut) {
  VisualAdviceStyle style = colouredStyle();
  // A geometry made from a style alone has no crossing and yields no raster.
  VisualAdviceGeometry unbuilt(style);
  EXPECT_TRUE(unbuilt.rasterize(style, 0).empty());
  VisualAdviceGeometry geometry(crossing(0, 45.0f), style);
  // Sides of 0, 2049 and 4000000000, set on width or height, each make the raster come back empty.
  for (const uint32_t side : {0u, 2049u, 4000000000u}) {
    VisualAdviceStyle sized = style;
    sized.width = side;
    EXPECT_TRUE(geometry.rasterize(sized, 0).empty()) << side;
    sized = style;
    sized.height = side;
    EXPECT_TRUE(geometry.rasterize(sized, 0).empty()) << side;
  }
  // Angles that are not finite leave their parts out; huge ones keep their direction.
  VisualAdviceGeometry hostile(crossing(0, kNaN, {kInf, -kInf, 2e9f, 0.0f}, {kNaN}), style);
  const std::vector<uint8_t> raster = hostile.rasterize(style, 0);
  ASSERT_FALSE(raster.empty());
  EXPECT_EQ(pixelAt(raster, style, 70.0f, hostile.verticalOffset()), packed(style.allowedColor));
  // The float 2e9 is exactly 2000000000, and its remainder modulo 360 is 200, so that allowed
  // street must point at 200 degrees.
  const float huge = std::fmod(2e9f, 360.0f) * kDegree;
  EXPECT_EQ(pixelAt(raster, style, 70.0f * std::cos(huge),
                    70.0f * std::sin(huge) + hostile.verticalOffset()),
            packed(style.allowedColor));
  // The NaN forbidden angle makes no street, so the place at 180 degrees on the centre line stays
  // background.
  EXPECT_EQ(pixelAt(raster, style, -70.0f, hostile.verticalOffset()),
            packed(style.backgroundColor));
  // NaN, infinity and 1e9 set as every angle, for types 0, 1 and 2, must still give a full
  // 256-pixel square in view 1.
  for (const float angle : {kNaN, kInf, 1e9f}) {
    for (const int32_t type : {0, 1, 2}) {
      VisualAdviceGeometry g(crossing(type, angle, {angle}, {angle}), style);
      EXPECT_EQ(g.rasterize(style, 1).size(), 256u * 256u * 4u);
    }
  }
  // Ten thousand streets and colours outside 0..1 go through the packed bytes.
  std::vector<float> many(10000);
  for (std::size_t i = 0; i < many.size(); ++i) {
    // The angles step by 0.036 degrees, so 10000 of them run from 0 to 359.964.
    many[i] = static_cast<float>(i) * 0.036f;
  }
  VisualAdviceStyle bright = style;
  // Channels above 1, below 0 and NaN must reach the raster as exactly the bytes that toPacked
  // gives.
  bright.allowedColor = GLColor{2.0f, -1.0f, kNaN, 1.0f};
  VisualAdviceGeometry crowded(crossing(0, 45.0f, many), bright);
  const std::vector<uint8_t> full = crowded.rasterize(bright, 0);
  EXPECT_EQ(pixelAt(full, bright, -60.0f, -30.0f + crowded.verticalOffset()),
            packed(bright.allowedColor));
}

}  // namespace
