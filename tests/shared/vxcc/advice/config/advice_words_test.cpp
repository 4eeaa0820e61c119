/*
 * Tests the word helpers used by advice: formatDistance turns metres into a number in a spoken or
 * shown unit and may switch the unit it is handed, direction names map to and from codes, and
 * angle intervals read from key/value pairs decide which direction or special case an angle falls
 * in. Table cases fix the rounding steps and the behaviour at both ends of the int32 range.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "shared/vxcc/advice/config/AdviceDirection.h"
#include "shared/vxcc/advice/config/AdviceUnits.h"
#include "shared/vxcc/advice/config/AngleIntervals.h"
#include "shared/vxcc/advice/config/DistanceFormat.h"

namespace {

// Input metres and unit system, whether a text is wanted, then the expected number, the unit it
// ends in and the shown text.
struct DistanceCase {
  int32_t metres;
  int32_t unit;
  bool display;
  float number;
  int32_t unitAfter;
  std::string_view text;
};

TEST(AdviceWords, DistancesAreRoundedAndWrittenInTheirUnit) {
  // Shown values keep finer steps than spoken ones: 249 m shows as 240, but 250 m is spoken as
  // 200. The returned number stays unrounded where the text rounds, so 3200 m gives 1.98848 mi but
  // shows "2.0 mi".
  const std::vector<DistanceCase> cases{
      // Spoken metric distances.
      {9, kUnitMetres, false, 10, kUnitMetres, ""},
      {199, kUnitMetres, false, 190, kUnitMetres, ""},
      {250, kUnitMetres, false, 200, kUnitMetres, ""},
      {1234, kUnitMetres, false, 1.234f, kUnitKilometres, ""},
      {123456, kUnitMetres, false, 120, kUnitKilometres, ""},
      // Shown metric distances.
      {249, kUnitMetres, true, 240, kUnitMetres, "240 m"},
      {260, kUnitMetres, true, 250, kUnitMetres, "250 m"},
      {9950, kUnitMetres, true, 9.95f, kUnitKilometres, "10 km"},
      {9800, kUnitMetres, true, 9.8f, kUnitKilometres, "9.8 km"},
      // Shown in miles and feet.
      {100, kUnitFeet, true, 300, kUnitFeet, "300 ft"},
      {500, kUnitFeet, true, 0.3f, kUnitMiles, "0.3 mi"},
      {1600, kUnitFeet, true, 1.0f, kUnitMiles, "1.0 mi"},
      {3000, kUnitFeet, true, 1.9f, kUnitMiles, "1.9 mi"},
      {3200, kUnitFeet, true, 1.98848f, kUnitMiles, "2.0 mi"},
      // Spoken in miles and feet; from 800 m to a mile they round as shorter ones do.
      {2000, kUnitFeet, false, 6500, kUnitFeet, ""},
      {5000, kUnitFeet, false, 3.107f, kUnitMiles, ""},
      {1000, kUnitFeet, false, 3200, kUnitFeet, ""},
      // Spoken in miles and yards, the same.
      {150, kUnitYards, false, 160, kUnitYards, ""},
      {900, kUnitYards, false, 950, kUnitYards, ""},
      {1500, kUnitYards, false, 1600, kUnitYards, ""},
      // Shown in miles and yards from 800 m on.
      {900, kUnitYards, true, 0.559f, kUnitMiles, "0.6 mi"},
      // An unknown system counts as miles and feet.
      {100, 7, true, 300, kUnitFeet, "300 ft"},
  };
  for (const DistanceCase& c : cases) {
    int32_t unit = c.unit;
    std::string text = "unchanged";
    // Only a displayed call writes the text; the "unchanged" start shows that a spoken call leaves
    // it alone.
    const float number = formatDistance(c.metres, unit, &text, c.display);
    EXPECT_NEAR(number, c.number, 0.001f) << c.metres << " m in unit " << c.unit;
    EXPECT_EQ(unit, c.unitAfter) << c.metres << " m in unit " << c.unit;
    EXPECT_EQ(text, c.display ? c.text : "unchanged") << c.metres << " m in unit " << c.unit;
  }
}

TEST(AdviceWords, AnyDistanceGivesAFiniteNumberAndAText) {
  // Across the int32 extremes and all three systems, the number stays finite and the text is empty
  // exactly when nothing is displayed, never longer than 20 characters.
  for (const int32_t metres : {INT32_MIN, -1, 0, INT32_MAX}) {
    for (const int32_t system : {kUnitMetres, kUnitYards, kUnitFeet}) {
      for (const bool display : {false, true}) {
        int32_t unit = system;
        std::string text;
        EXPECT_TRUE(std::isfinite(formatDistance(metres, unit, &text, display))) << metres;
        EXPECT_EQ(text.empty(), !display) << metres;
        EXPECT_LE(text.size(), 20u) << text;
      }
    }
  }
  int32_t unit = kUnitMetres;
  // A null text pointer is accepted when nothing is displayed. INT32_MIN spoken in metres gives 10
  // as 9 m does, and INT32_MAX comes back as 2147480 with the unit switched to kilometres.
  EXPECT_EQ(formatDistance(INT32_MIN, unit, nullptr, false), 10.0f);
  unit = kUnitMetres;
  EXPECT_EQ(formatDistance(INT32_MAX, unit, nullptr, false), 2147480.0f);
  EXPECT_EQ(unit, kUnitKilometres);
}

TEST(AdviceWords, DirectionWordsIgnoreLetterCase) {
  // Names match whatever their letter case; a name without a direction, or an empty one, gives
  // kDirectionNone, and codes without a name, such as kDirectionBifurcation or -1, give an empty
  // name.
  EXPECT_EQ(directionFromName("u-turn"), kDirectionUTurn);
  EXPECT_EQ(directionFromName("IGNORE"), kDirectionIgnore);
  EXPECT_EQ(directionFromName("Straight"), kDirectionNone);
  EXPECT_EQ(directionFromName(""), kDirectionNone);
  EXPECT_EQ(directionName(kDirectionTStreet), "T-Street");
  EXPECT_EQ(directionName(kDirectionBifurcation), "");
  EXPECT_EQ(directionName(-1), "");
}

std::vector<AngleInterval> intervalsOf(
    const std::vector<std::pair<std::string_view, std::string_view>>& pairs) {
  std::vector<AngleInterval> intervals;
  for (const auto& [key, value] : pairs) {
    // Each result is dereferenced, so every key passed in must name a known direction.
    intervals.push_back(*angleIntervalFromPair(key, value));
  }
  return intervals;
}

TEST(AdviceWords, TurnAnglesTakeTheDirectionOfTheLastIntervalHoldingThem) {
  // In the byte order of their keys, as the configuration holds them.
  const auto intervals =
      intervalsOf({{"Left", "-170|-10"}, {"Right", "10|170"}, {"U-Turn", "-170|170"}});
  // The U-Turn entry holds angles at or beyond its ends, as 175, -170 and INT32_MIN show, but not
  // -90 or 0 between them. At -170 Left also holds, and the later U-Turn wins.
  EXPECT_EQ(directionForAngle(intervals, 175), kDirectionUTurn);
  EXPECT_EQ(directionForAngle(intervals, -170), kDirectionUTurn);
  EXPECT_EQ(directionForAngle(intervals, -90), kDirectionLeft);
  EXPECT_EQ(directionForAngle(intervals, 10), kDirectionRight);
  EXPECT_EQ(directionForAngle(intervals, 0), kDirectionNone);
  EXPECT_EQ(directionForAngle(intervals, INT32_MIN), kDirectionUTurn);

  // The special intervals are no directions.
  const auto special =
      intervalsOf({{"Bifurcation", "-30|30"}, {"T-Street", "0|15"}, {"ignore", "-5|5"}});
  EXPECT_EQ(directionForAngle(special, 0), kDirectionNone);
  // 80 and -105, each within 15 of a right angle on its side, count as T-street and 60 does not.
  // The bifurcation bound -30 counts, while the ignore bound 5 does not.
  EXPECT_TRUE(isTStreetAngle(special, 80));
  EXPECT_TRUE(isTStreetAngle(special, -105));
  EXPECT_FALSE(isTStreetAngle(special, 60));
  EXPECT_FALSE(isTStreetAngle(special, INT32_MIN));
  EXPECT_TRUE(isBifurcationAngle(special, -30));
  EXPECT_FALSE(isBifurcationAngle(special, 31));
  EXPECT_TRUE(isIgnoredAngle(special, -4));
  EXPECT_FALSE(isIgnoredAngle(special, 5));
  EXPECT_FALSE(isIgnoredAngle(special, INT32_MIN));

  // Without their entries no angle is a T-street or a fork, and every bend is ignored.
  EXPECT_FALSE(isTStreetAngle(intervals, 90));
  EXPECT_FALSE(isBifurcationAngle(intervals, 0));
  EXPECT_TRUE(isIgnoredAngle(intervals, 90));
}

TEST(AdviceWords, AngleValuesGiveTheNumbersAroundTheirLastBar) {
  struct Case {
    std::string_view value;
    int32_t lower;
    int32_t upper;
  };
  // Only the last bar splits the value. An empty upper side repeats the lower, an empty lower side
  // reads 0, non-numbers read 0, and overflowing numbers clamp to the int32 limits; "1|2|3" gives
  // 2 and 3.
  const std::vector<Case> cases{
      {"-170|-10", -170, -10},
      {"15", 15, 15},
      {"7|", 7, 7},
      {"1|2|3", 2, 3},
      {"x|y", 0, 0},
      {"|40", 0, 40},
      {"", 0, 0},
      {"99999999999|-99999999999", INT32_MAX, INT32_MIN},
  };
  for (const Case& c : cases) {
    const auto interval = angleIntervalFromPair("Left", c.value);
    ASSERT_TRUE(interval.has_value()) << c.value;
    EXPECT_EQ(interval->direction, kDirectionLeft);
    EXPECT_EQ(interval->lower, c.lower) << c.value;
    EXPECT_EQ(interval->upper, c.upper) << c.value;
  }
  // A key that names no direction yields no interval.
  EXPECT_FALSE(angleIntervalFromPair("Straight", "0|0").has_value());
}

}  // namespace
