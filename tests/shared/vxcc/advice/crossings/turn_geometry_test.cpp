/*
 * Checks the geometry behind crossing advice: the turn angle measured between two route items and
 * sorted through angle intervals, the walks that choose reference points along an item, the point
 * chosen along a side road, the pictures built for each advice type, how those pictures cope with
 * broken polylines, and how advice token strings are split. Most tests add items to a
 * RouteFixture, call finish(), and hand its route to the code under test through a TurnContext
 * that also points at kIntervals. TurnAngle records hold the measured angle and its
 * classification. Walks along items move the shared_ptr they are given to the item where they
 * stop.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "shared/vxcc/advice/AdviceInfo.h"
#include "shared/vxcc/advice/config/AdviceDirection.h"
#include "shared/vxcc/advice/config/AdviceType.h"
#include "shared/vxcc/advice/config/AngleIntervals.h"
#include "shared/vxcc/advice/crossings/AdviceTokens.h"
#include "shared/vxcc/advice/crossings/TsVisualAdvice.h"
#include "shared/vxcc/advice/crossings/TurnAngle.h"
#include "tests/shared/vxcc/advice/RouteFixture.h"

namespace {

using Points = std::vector<MercatorPosition>;

// The raw origin of Mercator coordinates, unlike RouteFixture::at(0, 0), which is placed relative
// to RouteFixture::kOrigin; only the world-corner cases use it.
const MercatorPosition kZero{0, 0};

// Left and Right together cover every turn from 10 to 170 degrees either way, so a turn of 90 gets
// a side, and a turn of 175 lies beyond both and is classified as a U-turn below.
const std::vector<AngleInterval> kIntervals = angleIntervalsOf({{"Bifurcation", "-25|25"},
                                                                {"Left", "-170|-10"},
                                                                {"Right", "10|170"},
                                                                {"T-Street", "|15"},
                                                                {"U-Turn", "-170|170"},
                                                                {"ignore", "|10"}});

// The context keeps only the raw pointer from fixture.route.get(), so the fixture must stay alive
// for as long as the context is used.
TurnContext contextOf(RouteFixture& fixture) {
  return TurnContext{fixture.route.get(), &kIntervals};
}

// Only the type and the direction are set; all other fields keep AdviceInfo's defaults, and
// direction 0 is the default used by advice types that take none.
AdviceInfo adviceOf(int32_t type, int32_t direction = 0) {
  AdviceInfo info;
  info.type = type;
  info.direction = direction;
  return info;
}

// Two items meeting at the origin, the first coming from the north-west. Headings are
// taken with a factor slightly below 180 / pi, so turns between the axes come out a
// degree short (a right angle from east to south measures 89).
struct TurnCase {
  const char* name;
  // End of the outgoing item; the incoming item always runs from at(-500, -500) to the origin.
  MercatorPosition ahead;
  // Expected angle in whole degrees, positive to the right, with y pointing south.
  int32_t angle;
  bool valid;
};

TEST(TurnAngleTest, TurnsBetweenTwoItems) {
  const TurnCase cases[] = {
      {"collinear", RouteFixture::at(500, 500), 0, true},
      {"right angle to the right, y southward", RouteFixture::at(-500, 500), 90, true},
      {"right angle to the left", RouteFixture::at(500, -500), -90, true},
      {"back the way it came", RouteFixture::at(-500, -500), 180, true},
      {"outgoing without length", RouteFixture::at(0, 0), 0, true},
  };
  // Each case builds its own fixture, so no items carry over from one case to the next.
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(c.name);
    RouteFixture fixture;
    fixture.item({RouteFixture::at(-500, -500), RouteFixture::at(0, 0)});
    fixture.item({RouteFixture::at(0, 0), c.ahead});
    fixture.finish();
    TurnAngle turn(contextOf(fixture));
    // Measures the turn at the crossing where item 0 ends and item 1 begins.
    turn.measureAtItem(0, TurnAngle::kCrossingLength);
    EXPECT_EQ(turn.angle, c.angle);
    EXPECT_EQ(turn.valid, c.valid);
  }
  // An incoming item whose reference coincides with the crossing is left unclassified.
  RouteFixture fixture;
  // No finish() here: an incoming item of two equal points has no heading to measure.
  fixture.item({RouteFixture::at(0, 0), RouteFixture::at(0, 0)});
  fixture.item({RouteFixture::at(0, 0), RouteFixture::at(0, 500)});
  TurnAngle turn(contextOf(fixture));
  turn.measureAtItem(0, TurnAngle::kCrossingLength);
  EXPECT_EQ(turn.angle, 0);
  EXPECT_FALSE(turn.valid);
  EXPECT_EQ(turn.direction, 0);
  // Item 1 is the last item, so no item follows it and there is no crossing to measure.
  EXPECT_THROW(turn.measureAtItem(1, TurnAngle::kCrossingLength), std::out_of_range);
}

TEST(TurnAngleTest, ClassifiesThroughTheAngleIntervals) {
  RouteFixture fixture;
  TurnAngle turn(contextOf(fixture));
  // South of the origin, the origin, then east: coming north and turning east is a right angle to
  // the right.
  EXPECT_EQ(
      turn.sideAngle(RouteFixture::at(0, 100), RouteFixture::at(0, 0), RouteFixture::at(100, 0)),
      90.0f);
  // Classifies the 90 degrees: it lies in Right (10 to 170), outside Bifurcation (-25 to 25) and
  // beyond the ignore limit of 10, so the turn is valid, to the right, not a bifurcation and not
  // negligible.
  turn.classify();
  EXPECT_TRUE(turn.valid);
  EXPECT_EQ(turn.direction, kDirectionRight);
  EXPECT_TRUE(turn.isTStreet);
  EXPECT_FALSE(turn.isBifurcation);
  EXPECT_FALSE(turn.isNegligible);
  // 175 lies outside both Left and Right, so classify() picks the U-turn direction.
  turn.angle = 175;
  turn.classify();
  EXPECT_EQ(turn.direction, kDirectionUTurn);

  // With no interval table, classify() cannot mark any angle as valid.
  TurnAngle without(TurnContext{fixture.route.get(), nullptr});
  without.angle = 90;
  without.classify();
  EXPECT_FALSE(without.valid);
}

// The reference behind the crossing on an incoming item of 1,000 units (about 1.2 km).
TEST(ReferencePointsTest, AFirstStepLongerThanTheLengthGivesTheFirstVertex) {
  RouteFixture fixture;
  fixture.item({RouteFixture::at(-1000, 0), RouteFixture::at(0, 0)});
  fixture.item({RouteFixture::at(0, 0), RouteFixture::at(1000, 0)});
  TurnAngle record(contextOf(fixture));
  std::shared_ptr<RouteItem> item = fixture.route->items[0];
  MercatorPosition behind;
  MercatorPosition crossing;
  // Walks backward (true) from the crossing at the end of item 0. The first step back is 1,000
  // units, longer than kCrossingLength, so the point behind is that vertex itself and not a point
  // part-way along it.
  referencePointsAlongItem(record, item, behind, crossing, true, TurnAngle::kCrossingLength);
  EXPECT_EQ(behind, RouteFixture::at(-1000, 0));
  EXPECT_EQ(crossing, RouteFixture::at(0, 0));
}

TEST(ReferencePointsTest, StopsAtTheLengthAlongTheSegment) {
  RouteFixture fixture;
  // 10 units then 100 units, each about 1.19 m: 60 m ends within the second segment,
  // nearer its start than its end.
  fixture.item({RouteFixture::at(0, 0), RouteFixture::at(10, 0), RouteFixture::at(110, 0)});
  TurnAngle record(contextOf(fixture));
  std::shared_ptr<RouteItem> item = fixture.route->items[0];
  MercatorPosition start;
  MercatorPosition ahead;
  // Walks forward (false) from the item's first vertex.
  referencePointsAlongItem(record, item, start, ahead, false, TurnAngle::kCrossingLength);
  EXPECT_EQ(start, RouteFixture::at(0, 0));
  EXPECT_EQ(ahead.y, RouteFixture::at(0, 0).y);
  // 60 m at about 1.19 m a unit is about 50 units: the first 10 units, then about 40 into the
  // second segment. The tolerance of one unit covers rounding.
  EXPECT_NEAR(ahead.x - RouteFixture::kOrigin.x, 50, 1);
}

// An outgoing item of about 24 m, then a junction with another road turning by the case's
// angle: a forward walk of 100 m goes on through it only up to 60 degrees.
TEST(ReferencePointsTest, AForwardWalkCrossesOnlyAPlainContinuation) {
  struct Case {
    // Rise of the bend over its run of 1,000 units.
    int32_t dy;
    // Turn expected at the junction between item 1 and the bend.
    int32_t expectedTurn;
    // Whether a forward walk of 100 m goes on past the junction into the bend.
    bool crosses;
  };
  // dx 1000: 1750 turns 60 degrees, 1827 turns 61.
  for (const Case& c : {Case{1750, 60, true}, Case{1827, 61, false}}) {
    SCOPED_TRACE(c.expectedTurn);
    RouteFixture fixture;
    fixture.item({RouteFixture::at(-200, 0), RouteFixture::at(0, 0)});
    fixture.item({RouteFixture::at(0, 0), RouteFixture::at(20, 0)});
    // atan(1750 / 1000) is about 60.3 degrees and atan(1827 / 1000) about 61.3, which round to the
    // 60 and 61 expected.
    RouteItem& bend = fixture.item({RouteFixture::at(20, 0), RouteFixture::at(1020, c.dy)});
    // Another road at the start of the bend makes the junction a real crossing, not just a break
    // between items.
    RouteFixture::forbidden(bend, {RouteFixture::at(20, 500)});
    fixture.finish();
    TurnAngle junction(contextOf(fixture));
    // Confirms the junction angle first, so a failure of the walk below cannot come from a wrong
    // angle.
    junction.measureAtItem(1, TurnAngle::kCrossingLength);
    ASSERT_EQ(junction.angle, c.expectedTurn);

    TurnAngle record(contextOf(fixture));
    std::shared_ptr<RouteItem> item = fixture.route->items[1];
    MercatorPosition start;
    MercatorPosition ahead;
    // 100 m is more than item 1's length of about 24 m, so the walk reaches the junction; item is
    // replaced by the item where it stops.
    referencePointsAlongItem(record, item, start, ahead, false, 100);
    EXPECT_EQ(item->index, c.crosses ? 2u : 1u);
    // When the walk does not cross, the point ahead is item 1's end, at(20, 0).
    EXPECT_EQ(ahead == RouteFixture::at(20, 0), !c.crosses);
  }
}

TEST(ReferencePointsTest, ABackwardWalkStopsAtOtherRoadsAndBeforeTheFirstItem) {
  RouteFixture fixture;
  fixture.item({RouteFixture::at(-300, 0), RouteFixture::at(-20, 0)});
  fixture.item({RouteFixture::at(-20, 0), RouteFixture::at(-10, 0)});
  RouteItem& last = fixture.item({RouteFixture::at(-10, 0), RouteFixture::at(0, 0)});
  fixture.item({RouteFixture::at(0, 0), RouteFixture::at(100, 0)});
  TurnAngle record(contextOf(fixture));
  MercatorPosition behind;
  MercatorPosition crossing;
  // Route item 0 is never entered.
  std::shared_ptr<RouteItem> item = fixture.route->items[2];
  // Items 2 and 1 are 10 units each, about 24 m together, well short of 100 m. The walk enters
  // item 1 but never item 0, and stops with the start of item 1 as the point behind.
  referencePointsAlongItem(record, item, behind, crossing, true, 100);
  EXPECT_EQ(item->index, 1u);
  EXPECT_EQ(behind, RouteFixture::at(-20, 0));
  // Other roads where the previous item begins stop the walk; so does length -1.
  RouteFixture::forbidden(*fixture.route->items[1], {RouteFixture::at(-10, 50)});
  item = fixture.route->items[2];
  referencePointsAlongItem(record, item, behind, crossing, true, 100);
  EXPECT_EQ(item.get(), &last);
  EXPECT_EQ(behind, RouteFixture::at(-10, 0));
}

TEST(PointAlongRoadTest, TakesTheFirstVertexAtOrBeyondTheLength) {
  Crossroad road;
  road.firstPoint = RouteFixture::at(7, 7);
  MercatorPosition point;
  // With no points the road gives back its firstPoint.
  pointAlongRoad(point, road, 60);
  EXPECT_EQ(point, RouteFixture::at(7, 7));
  road.points = {RouteFixture::at(0, 0), RouteFixture::at(30, 0), RouteFixture::at(60, 0),
                 RouteFixture::at(90, 0)};
  // The vertices are 30 units apart, about 36 m. 60 m (about 50 units) lies beyond at(30, 0), so
  // the first vertex at or beyond it is at(60, 0).
  pointAlongRoad(point, road, 60);
  EXPECT_EQ(point, RouteFixture::at(60, 0));
  // A length past the last vertex gives the last vertex.
  pointAlongRoad(point, road, 1000);
  EXPECT_EQ(point, RouteFixture::at(90, 0));
  // Length 0 gives firstPoint, not the first vertex at(0, 0).
  pointAlongRoad(point, road, 0);
  EXPECT_EQ(point, RouteFixture::at(7, 7));
}

TEST(TsVisualAdviceTest, SpreadsRoadsDrawnOnTopOfEachOther) {
  struct Case {
    const char* name;
    int32_t route;
    std::vector<int32_t> allowed;
    int32_t spreadRoute;
    std::vector<int32_t> spreadAllowed;
  };
  // Each case lists the route and allowed angles before spread() and after it. Roads closer
  // together than the Bifurcation interval are pushed apart, as 3 and 20 become 0 and 45. A branch
  // at 40 is 37 degrees from 3, outside that interval, so it is left as it is.
  const Case cases[] = {
      {"fork, route 3 branch 20", 3, {20}, 0, {45}},
      {"fork, route 20 branch 3", 20, {3}, 30, {-30}},
      {"fork, branch outside the interval", 3, {40}, 3, {40}},
      {"route far from every road", 40, {5, -90}, 40, {5, -90}},
      {"nearest road below the route", 20, {-10, 15, 90}, 50, {0, 45, 90}},
      {"no road nearer than the route", 5, {-10, 90}, 0, {-40, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TsVisualAdvice advice;
    advice.routeAngle = c.route;
    advice.allowedAngles = c.allowed;
    advice.spread(&kIntervals);
    EXPECT_EQ(advice.routeAngle, c.spreadRoute);
    EXPECT_EQ(advice.allowedAngles, c.spreadAllowed);
  }
}

TEST(TsVisualAdviceTest, DrawsEachAdviceType) {
  // A U-turn is drawn on the side set by the driving side: -180 for right-hand traffic and 180 for
  // left-hand.
  for (const bool rightHand : {true, false}) {
    RouteFixture fixture(rightHand);
    fixture.item({RouteFixture::at(-500, 0), RouteFixture::at(0, 0)});
    RouteItem& next = fixture.item({RouteFixture::at(0, 0), RouteFixture::at(0, 500)});
    RouteFixture::allowed(next, {RouteFixture::at(0, -500)});
    RouteFixture::forbidden(next, {RouteFixture::at(500, 0)});
    fixture.finish();
    const TurnContext context = contextOf(fixture);

    EXPECT_EQ(TsVisualAdvice(adviceOf(kAdviceUTurn), 0, context).routeAngle,
              rightHand ? -180 : 180);
  }
  // From the north-west, right to the south-west; the road to the north-east may be
  // taken, the one straight on may not.
  RouteFixture fixture;
  fixture.item({RouteFixture::at(-500, -500), RouteFixture::at(0, 0)});
  RouteItem& next = fixture.item({RouteFixture::at(0, 0), RouteFixture::at(-500, 500)});
  RouteFixture::allowed(next, {RouteFixture::at(500, -500)});
  RouteFixture::forbidden(next, {RouteFixture::at(500, 500)});
  fixture.finish();
  const TurnContext context = contextOf(fixture);

  // For a plain crossing the angles come from the geometry: the route turns right by 90, the road
  // to the north-east is at -90 and the forbidden one straight on is at 0.
  const TsVisualAdvice crossing(adviceOf(kAdviceCrossing), 0, context);
  EXPECT_EQ(crossing.adviceType, kAdviceCrossing);
  EXPECT_EQ(crossing.routeAngle, 90);
  EXPECT_EQ(crossing.allowedAngles, std::vector<int32_t>{-90});
  EXPECT_EQ(crossing.forbiddenAngles, std::vector<int32_t>{0});

  // The drawn angles here follow the advice's direction rather than the road's geometry: slight
  // right gives 45 with the road straight on allowed, and left at a T gives -90 with the opposite
  // arm at 90.
  const TsVisualAdvice exit(adviceOf(kAdviceMotorwayExit, kDirectionSlightRight), 0, context);
  EXPECT_EQ(exit.routeAngle, 45);
  EXPECT_EQ(exit.allowedAngles, std::vector<int32_t>{0});
  const TsVisualAdvice tStreet(adviceOf(kAdviceTStreet, kDirectionLeft), 0, context);
  EXPECT_EQ(tStreet.routeAngle, -90);
  EXPECT_EQ(tStreet.allowedAngles, std::vector<int32_t>{90});
  // A destination draws the route straight ahead and no other roads.
  const TsVisualAdvice destination(adviceOf(kAdviceDestination), 0, context);
  EXPECT_EQ(destination.routeAngle, 0);
  EXPECT_TRUE(destination.allowedAngles.empty());
}

TEST(TsVisualAdviceTest, FourArmRoundaboutEnteredFromTheSouth) {
  struct Case {
    bool rightHand;
    int exitNumber;
    int32_t routeAngle;
    // The exits passed on the driving side; one straight across from the entry is on
    // neither side.
    std::vector<int32_t> passedExits;
  };
  const Case cases[] = {
      {true, 1, 90, {}},   {true, 2, 0, {90}},   {true, 3, -90, {90}},
      {false, 1, -90, {}}, {false, 2, 0, {-90}}, {false, 3, 90, {-90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.rightHand ? "right" : "left") << "-hand exit " << c.exitNumber);
    const std::shared_ptr<CRoute> route = fourArmRoundabout(c.rightHand, c.exitNumber);
    // The item index given is the exit number.
    const TsVisualAdvice picture(adviceOf(kAdviceRoundabout),
                                 static_cast<std::size_t>(c.exitNumber),
                                 TurnContext{route.get(), &kIntervals});
    // Angles round the circle are allowed to differ by up to a degree.
    EXPECT_NEAR(picture.routeAngle, c.routeAngle, 1);
    EXPECT_EQ(picture.rightHandTraffic, c.rightHand);
    ASSERT_EQ(picture.allowedAngles.size(), c.passedExits.size());
    for (std::size_t i = 0; i < c.passedExits.size(); ++i) {
      EXPECT_NEAR(picture.allowedAngles[i], c.passedExits[i], 1);
    }
    EXPECT_TRUE(picture.forbiddenAngles.empty());
  }
}

// A roundabout passed on one item whose entry shows no road of the circle, as at the small
// roundabout the Monaco demo route first passes: no centre can be found, and the exit's angle
// is the turn from the road entering to the road leaving, not one measured round the world's
// corner.
TEST(TsVisualAdviceTest, ARoundaboutWithoutACentreTakesTheTurnThroughIt) {
  for (const bool rightHand : {true, false}) {
    SCOPED_TRACE(rightHand ? "right-hand" : "left-hand");
    const std::shared_ptr<CRoute> route = fourArmRoundabout(rightHand, 1);
    // Removing item 1's other crossroads leaves no road of the circle from which to find a centre.
    route->items[1]->otherCrossroads.clear();
    const TsVisualAdvice picture(adviceOf(kAdviceRoundabout), 1,
                                 TurnContext{route.get(), &kIntervals});
    EXPECT_NEAR(picture.routeAngle, rightHand ? 90 : -90, 1);
    EXPECT_TRUE(picture.allowedAngles.empty());
    EXPECT_TRUE(picture.forbiddenAngles.empty());
  }
}

// Accepts -179 through 180 inclusive.
bool inTurnRange(int32_t angle) {
  return angle >= -179 && angle <= 180;
}

// Polylines a map or a broken route could hold: measurements give 0, unclassified, for an
// incoming side without length, and every angle stays a turn.
TEST(RouteGeometryBadInputTest, DegeneratePolylines) {
  // 2^25 - 1 = 33,554,431, the far coordinate used for the world's corner cases.
  constexpr int32_t kEdge = (1 << 25) - 1;
  struct Case {
    const char* name;
    Points incoming;
    Points outgoing;
    bool valid;
  };
  // 10,001 points along the x axis, ending at the origin.
  Points long_;
  for (int32_t i = 0; i < 10000; ++i) {
    long_.push_back(RouteFixture::at(i - 10000, 0));
  }
  long_.push_back(RouteFixture::at(0, 0));
  const Case cases[] = {
      {"empty polylines", {}, {}, false},
      {"single points", {RouteFixture::at(0, 0)}, {RouteFixture::at(0, 0)}, false},
      {"all points equal", Points(5, RouteFixture::at(0, 0)), Points(5, RouteFixture::at(0, 0)),
       false},
      {"world corners",
       {kZero, MercatorPosition{kEdge, kEdge}},
       {MercatorPosition{kEdge, kEdge}, MercatorPosition{kEdge, 0}},
       true},
      {"10,000 points", long_, {RouteFixture::at(0, 0), RouteFixture::at(0, 500)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RouteFixture fixture;
    fixture.item(c.incoming);
    RouteItem& next = fixture.item(c.outgoing);
    // A thousand allowed roads on the outgoing item add load on building the picture.
    for (int i = 0; i < 1000; ++i) {
      RouteFixture::allowed(next, {RouteFixture::at(i, -500)});
    }
    // A third item keeps item 1 from being the last, since a picture at the last item throws.
    fixture.item({RouteFixture::at(0, 500), RouteFixture::at(0, 900)});
    fixture.finish();
    TurnAngle turn(contextOf(fixture));
    // Uses the long length of 5,000 so the walk crosses every vertex of the long polyline.
    turn.measureBetween(fixture.route->items[0], fixture.route->items[1], 5000);
    EXPECT_EQ(turn.valid, c.valid);
    EXPECT_TRUE(inTurnRange(turn.angle));
    const TsVisualAdvice picture(adviceOf(kAdviceCrossing), 0, contextOf(fixture));
    EXPECT_TRUE(inTurnRange(picture.routeAngle));
    for (const int32_t angle : picture.allowedAngles) {
      ASSERT_TRUE(inTurnRange(angle));
    }
  }
}

// Roundabouts whose chords have no length or bisectors that never meet: the centre falls
// back to the roads of the circle, else stays (0, 0), and never becomes a NaN turned int.
TEST(RouteGeometryBadInputTest, RoundaboutsWithoutACircle) {
  constexpr int32_t kEdge = (1 << 25) - 1;
  struct Case {
    const char* name;
    Points entry;
    std::vector<Points> circle;
    Points exit;
  };
  const MercatorPosition o = RouteFixture::at(0, 0);
  const Case cases[] = {
      {"every point alike", {o, o}, {{o, o}, {o, o}}, {o, o}},
      {"one item of one point",
       {RouteFixture::at(0, 300), o},
       {{o}},
       {o, RouteFixture::at(300, 0)}},
      {"empty items", {}, {{}, {}}, {}},
      {"parallel chords at the world's edges",
       {MercatorPosition{0, 5}, kZero},
       {{kZero, MercatorPosition{kEdge, 0}},
        {MercatorPosition{kEdge, 0}, MercatorPosition{kEdge, kEdge}},
        {MercatorPosition{kEdge, kEdge}, MercatorPosition{0, kEdge}}},
       {MercatorPosition{0, kEdge}, MercatorPosition{0, kEdge - 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RouteFixture fixture;
    fixture.item(c.entry);
    for (const Points& arc : c.circle) {
      fixture.roundaboutItem(arc);
    }
    RouteItem& exit = fixture.item(c.exit);
    RouteFixture::allowed(exit, {o}).setAttributeFlag1(true);
    RouteFixture::allowed(exit, {RouteFixture::at(0, -300)});
    fixture.finish();
    // Index circle.size() is the last item of the circle, since the entry is item 0.
    const TsVisualAdvice picture(adviceOf(kAdviceRoundabout), c.circle.size(), contextOf(fixture));
    EXPECT_TRUE(inTurnRange(picture.routeAngle));
  }
  // The last item has no crossing after it.
  RouteFixture fixture;
  // With a single item, item 0 has no item after it, so building the picture throws out_of_range.
  fixture.item({RouteFixture::at(0, 0), RouteFixture::at(0, 300)});
  EXPECT_THROW(TsVisualAdvice(adviceOf(kAdviceRoundabout), 0, contextOf(fixture)),
               std::out_of_range);
}

TEST(AdviceTokensTest, SplitsTrimmedTokensAndDropsEmptyOnes) {
  std::vector<std::string> tokens{"kept"};
  // With false the vector's earlier content ("kept") is replaced. Tokens are cut at "|", trimmed
  // of spaces, and empty ones are dropped.
  splitAdviceTokens(tokens, "turn_right| in_200_m||", false);
  EXPECT_EQ(tokens, (std::vector<std::string>{"turn_right", "in_200_m"}));
  // With true the new tokens are appended after the existing ones.
  splitAdviceTokens(tokens, " now |", true);
  EXPECT_EQ(tokens, (std::vector<std::string>{"turn_right", "in_200_m", "now"}));
}

}  // namespace
