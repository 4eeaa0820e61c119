#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/advice/config/AdviceType.h"
#include "shared/vxcc/advice/config/AngleIntervals.h"
#include "shared/vxcc/advice/crossings/TsCrossingAnalyzer.h"
#include "tests/shared/vxcc/advice/RouteFixture.h"

namespace {

const std::vector<AngleInterval> kIntervals = angleIntervalsOf({{"Bifurcation", "-25|25"},
                                                                {"HardLeft", "-170|-135"},
                                                                {"HardRight", "135|170"},
                                                                {"Left", "-135|-45"},
                                                                {"Right", "45|135"},
                                                                {"SlightLeft", "-45|-11"},
                                                                {"SlightRight", "11|45"},
                                                                {"StraightAhead", "-10|10"},
                                                                {"T-Street", "|15"},
                                                                {"U-Turn", "-170|170"},
                                                                {"ignore", "|10"}});

MercatorPosition at(int32_t east, int32_t south) {
  return RouteFixture::at(east, south);
}

int32_t analyze(RouteFixture& fixture, std::size_t index) {
  TsCrossingAnalyzer analyzer;
  return analyzer.analyze(index, TurnContext{fixture.route.get(), &kIntervals}, false);
}

// An item on to the crossing at the origin from the west, and one on from it; a third
// item keeps the destination away.
struct Crossing {
  RouteFixture fixture;
  RouteItem& current;
  RouteItem& next;

  Crossing(MercatorPosition ahead, int32_t currentType = 13, int32_t nextType = 13)
      : current(fixture.item({at(-300, 0), at(0, 0)}, currentType)),
        next(fixture.item({at(0, 0), ahead}, nextType)) {
    fixture.item({ahead, MercatorPosition{ahead.x + 300, ahead.y}});
  }
};

TEST(TsCrossingAnalyzerTest, DrivingBackOverTheSameSegmentIsAUTurn) {
  Crossing crossing(at(-300, 0));
  crossing.next.segDir = crossing.current.segDir ^ 1;
  crossing.fixture.finish();
  EXPECT_EQ(analyze(crossing.fixture, 0), kAdviceUTurn);
}

TEST(TsCrossingAnalyzerTest, ARoundaboutIsAdvisedAtItsLastItemOnly) {
  RouteFixture fixture;
  fixture.item({at(0, 300), at(0, 100)});
  fixture.roundaboutItem({at(0, 100), at(100, 0)});
  fixture.roundaboutItem({at(100, 0), at(0, -100)});
  fixture.roundaboutItem({at(0, -100), at(-100, 0)});
  fixture.item({at(-100, 0), at(-300, 0)});
  fixture.item({at(-300, 0), at(-600, 0)});
  fixture.finish();
  const int32_t expected[] = {kAdviceNone, kAdviceNone, kAdviceNone, kAdviceRoundabout};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(analyze(fixture, i), expected[i]);
  }
}

TEST(TsCrossingAnalyzerTest, JoiningAMotorwayByTheFirstAllowedRoad) {
  struct Case {
    const char* name;
    std::vector<int32_t> allowedTypes;
    int32_t expected;
  };
  const Case cases[] = {
      {"first allowed road a motorway link", {24}, kAdviceMotorwayEnter},
      {"first allowed road of type 12", {12}, kAdviceNone},
      // No other road at all: decided as a plain crossing without roads to take.
      {"no other road", {}, kAdviceNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Crossing crossing(at(300, 20), 13, 9);
    for (const int32_t type : c.allowedTypes) {
      RouteFixture::allowed(crossing.next, {at(300, 100)}, type);
    }
    crossing.fixture.finish();
    EXPECT_EQ(analyze(crossing.fixture, 0), c.expected);
  }
}

TEST(TsCrossingAnalyzerTest, ALinkBetweenTwoPartsOfOneMotorwayIsNoEntrance) {
  for (const auto& [secondRef, expected] : std::vector<std::pair<std::string, int32_t>>{
           {"A8", kAdviceNone}, {"A10", kAdviceMotorwayEnter}}) {
    SCOPED_TRACE(secondRef);
    RouteFixture fixture;
    fixture.item({at(-600, 0), at(-300, 0)}, 9).setRefText("A8");
    fixture.item({at(-300, 0), at(0, 0)}, 24);
    RouteItem& motorway = fixture.item({at(0, 0), at(300, 0)}, 9);
    motorway.setRefText(secondRef);
    RouteFixture::allowed(motorway, {at(300, 60)}, 24);
    fixture.item({at(300, 0), at(600, 0)}, 9);
    fixture.finish();
    EXPECT_EQ(analyze(fixture, 1), expected);
  }
}

// On a motorway from the west: staying on it past a fork or a link, and leaving it.
TEST(TsCrossingAnalyzerTest, MotorwayForksLinksAndExits) {
  struct Road {
    MercatorPosition point;
    int32_t type;
    bool minor;
  };
  struct Case {
    const char* name;
    MercatorPosition ahead;
    int32_t nextType;
    std::vector<Road> allowed;
    // The types of the items after the next one.
    std::vector<int32_t> following;
    int32_t expected;
  };
  const Case cases[] = {
      {"fork into another motorway",
       at(300, 0),
       9,
       {{at(300, 110), 9, false}},
       {9},
       kAdviceMotorwayCross},
      {"fork into a minor branch", at(300, 0), 9, {{at(300, 110), 9, true}}, {9}, kAdviceNone},
      {"bending right past a link on the left",
       at(300, 110),
       9,
       {{at(300, -110), 24, false}},
       {9},
       kAdviceMotorwayLink},
      {"straight on past a link", at(300, 0), 9, {{at(300, 110), 24, false}}, {9}, kAdviceNone},
      {"off by a slip road to a main road",
       at(300, 110),
       10,
       {{at(300, 0), 10, false}},
       {10, 13},
       kAdviceMotorwayExit},
      {"off by a slip road to another motorway",
       at(300, 110),
       10,
       {{at(300, 0), 10, false}},
       {24},
       kAdviceMotorwayLink},
      {"off where only the motorway goes on",
       at(300, 110),
       13,
       {{at(300, 0), 9, false}},
       {13},
       kAdviceMotorwayExit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RouteFixture fixture;
    fixture.item({at(-300, 0), at(0, 0)}, 9);
    RouteItem& next = fixture.item({at(0, 0), c.ahead}, c.nextType);
    for (const Road& road : c.allowed) {
      RouteFixture::allowed(next, {road.point}, road.type).setAttributeFlag14(road.minor);
    }
    MercatorPosition from = c.ahead;
    for (const int32_t type : c.following) {
      const MercatorPosition to{from.x + 300, from.y};
      fixture.item({from, to}, type);
      from = to;
    }
    fixture.finish();
    EXPECT_EQ(analyze(fixture, 0), c.expected);
  }
}

// On a divided road with right-hand traffic: left across the central reservation, about
// 30 m, and left again back along the other carriageway.
TEST(TsCrossingAnalyzerTest, TwoLeftTurnsAcrossADividedRoadAreOneUTurn) {
  RouteFixture fixture;
  RouteItem& up = fixture.item({at(0, 300), at(0, 0)});
  up.setOneWayRoad(true);
  RouteItem& across = fixture.item({at(0, 0), at(-25, 0)});
  RouteFixture::allowed(across, {at(0, -300)});
  RouteItem& down = fixture.item({at(-25, 0), at(-25, 300)});
  down.setOneWayRoad(true);
  RouteFixture::allowed(down, {at(-300, 0)});
  fixture.item({at(-25, 300), at(-25, 600)});
  fixture.finish();

  EXPECT_EQ(analyze(fixture, 0), kAdviceUTurn);
  EXPECT_EQ(across.shortSegment, 1);
  EXPECT_EQ(down.shortSegment, 0);
  EXPECT_EQ(analyze(fixture, 1), kAdviceNone);
}

TEST(TsCrossingAnalyzerTest, TheSameStreetPastANearlyStraightRoadNeedsNoAdvice) {
  Crossing crossing(at(300, 0));
  crossing.current.setName("Boulevard du Larvotto");
  crossing.next.setName("Boulevard du Larvotto");
  // About 5 degrees to the right of the street's way.
  RouteFixture::allowed(crossing.next, {at(100, 9), at(1000, 87)});
  crossing.fixture.finish();
  EXPECT_EQ(analyze(crossing.fixture, 0), kAdviceNone);
}

TEST(TsCrossingAnalyzerTest, ATurnAtTheBarOfATIsATStreet) {
  Crossing crossing(at(0, 300));
  RouteFixture::allowed(crossing.next, {at(0, -300)});
  crossing.fixture.finish();
  EXPECT_EQ(analyze(crossing.fixture, 0), kAdviceTStreet);
}

// The last item of a route that is not marked as the end of its leg has no length of its
// own: the rule for a short item of the same street does not apply, and the crossing is
// judged by the rules after it instead of ending the search.
TEST(TsCrossingAnalyzerTest, ANextItemWithoutAFollowerIsJudgedByTheOtherRules) {
  RouteFixture fixture;
  RouteItem& current = fixture.item({at(-300, 0), at(0, 0)});
  RouteItem& last = fixture.item({at(0, 0), at(3, 0), at(10, 20)});
  current.setName("Rue Grimaldi");
  last.setName("Rue Grimaldi");
  // About 5 degrees to the left, where it could be taken for the street.
  RouteFixture::allowed(last, {at(100, -9), at(1000, -87)});
  EXPECT_EQ(analyze(fixture, 0), kAdviceCrossing);
}

// Totals of a broken route anywhere in the int range: lengths are taken in 64 bits.
TEST(TsCrossingAnalyzerTest, DistanceTotalsAtTheEndsOfTheIntRange) {
  RouteFixture fixture;
  const int32_t totals[] = {INT32_MIN, INT32_MAX, INT32_MIN, -1, 0};
  for (std::size_t i = 0; i < std::size(totals); ++i) {
    const auto x = static_cast<int32_t>(i) * 300;
    RouteItem& each = fixture.item({at(x, 0), at(x + 300, i % 2 == 0 ? 0 : 40)});
    each.setName("Avenue Princesse Grace");
    each.setOneWayRoad(true);
    RouteFixture::allowed(each, {at(x, 300)});
  }
  for (std::size_t i = 0; i < std::size(totals); ++i) {
    fixture.route->items[i]->distanceToDestination = totals[i];
  }
  for (std::size_t i = 0; i + 1 < std::size(totals); ++i) {
    EXPECT_NO_THROW(analyze(fixture, i)) << i;
  }
}

TEST(TsCrossingAnalyzerTest, NoRouteAndIndicesOutsideTheRoute) {
  TsCrossingAnalyzer analyzer;
  EXPECT_EQ(analyzer.analyze(0, TurnContext{nullptr, &kIntervals}, false), kAdviceNone);
  Crossing crossing(at(300, 0));
  crossing.fixture.finish();
  EXPECT_THROW(analyze(crossing.fixture, 3), std::out_of_range);
}

}  // namespace
