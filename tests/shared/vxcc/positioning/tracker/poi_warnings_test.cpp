#include "shared/vxcc/positioning/tracker/PoiWarnings.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(PoiWarningsTest, CountryKeyIsTheRoadCountrysCodeElseGeneric) {
  const std::pair<int32_t, std::string> cases[] = {
      {1, "AD"},       {137, "MC"},      {247, "ZW"},        {0, "GENERIC"},
      {-1, "GENERIC"}, {248, "GENERIC"}, {32767, "GENERIC"},
  };
  for (const auto& [index, key] : cases) {
    EXPECT_EQ(warningCountryKey(index), key) << index;
  }
}

TEST(PoiWarningsTest, RuleOfTheCountryElseGenericElseTheBuiltInOne) {
  const PoiWarningRule monaco{{800, 400}, false, "monaco"};
  const PoiWarningRule generic{{900, 1100}, true, "generic"};
  PoiWarningRules rules{{{0, "MC"}, monaco}, {{0, "GENERIC"}, generic}, {{1, "DE"}, monaco}};
  EXPECT_EQ(warningRuleFor(rules, 0, 137).adviceName, "monaco");
  EXPECT_EQ(warningRuleFor(rules, 0, 56).adviceName, "generic");
  EXPECT_EQ(warningRuleFor(rules, 0, -1).adviceName, "generic");
  // Another type's lines do not count: type 1 on a German road has its own line, on a
  // Monegasque one neither line, so the built-in rule is made and kept.
  EXPECT_EQ(warningRuleFor(rules, 1, 56).adviceName, "monaco");
  const PoiWarningRule& builtIn = warningRuleFor(rules, 1, 137);
  EXPECT_EQ(builtIn.distances, (std::vector<int32_t>{1000, 500, 300, 100}));
  EXPECT_FALSE(builtIn.random);
  EXPECT_EQ(builtIn.adviceName, "speed_cam_with_distance");
  EXPECT_EQ(&builtIn, &rules.at({1, "GENERIC"}));
}

TEST(PoiWarningsTest, RandomDistancesLieWithinEachPair) {
  struct Case {
    int32_t first;
    int32_t second;
    int32_t low;
    int32_t high;
  };
  const Case cases[] = {
      {900, 1100, 900, 1099},
      {250, 350, 250, 349},
      // Equal bounds give the bound; reversed ones are swapped.
      {500, 500, 500, 500},
      {600, 400, 400, 599},
      {-50, -50, -50, -50},
      {INT_MIN, INT_MAX, INT_MIN, INT_MAX - 1},
  };
  std::mt19937 random(12345);
  for (const Case& c : cases) {
    for (int draw = 0; draw < 200; ++draw) {
      const int32_t distance = drawWarningDistance(c.first, c.second, random);
      EXPECT_GE(distance, c.low) << c.first << " " << c.second;
      EXPECT_LE(distance, c.high) << c.first << " " << c.second;
    }
  }
  // One per full pair; an odd last value is ignored.
  const std::vector<int32_t> drawn = drawWarningDistances({900, 1100, 250, 350, 70}, random);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_GE(drawn[0], 900);
  EXPECT_LT(drawn[0], 1100);
  EXPECT_GE(drawn[1], 250);
  EXPECT_LT(drawn[1], 350);
}

TEST(PoiWarningsTest, AWarningDistanceFallsDueBetween20And80MetresBeforeIt) {
  const std::vector<int32_t> distances{1000, 500, 300, 100};
  struct Case {
    int32_t distance;
    bool newNearest;
    int32_t lastWarned;
    std::optional<int32_t> due;
  };
  const Case cases[] = {
      {1070, true, INT_MAX, 1000},
      {1021, true, INT_MAX, 1000},
      {1079, true, INT_MAX, 1000},
      {1090, true, INT_MAX, std::nullopt},
      {1020, true, INT_MAX, std::nullopt},
      {1080, true, INT_MAX, std::nullopt},
      // After the 1,000 m warning only smaller distances fire for the same place.
      {1070, false, 1000, std::nullopt},
      {700, false, 1000, std::nullopt},
      {521, false, 1000, 500},
      {579, false, 1000, 500},
      {520, false, 1000, std::nullopt},
      {580, false, 1000, std::nullopt},
      {550, false, 500, std::nullopt},
      {150, false, 500, 100},
      // A place that becomes the nearest hears every distance again.
      {550, true, 100, 500},
      {INT_MIN, true, INT_MAX, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dueWarningDistance(c.distance, distances, c.newNearest, c.lastWarned), c.due)
        << c.distance << " " << c.newNearest << " " << c.lastWarned;
  }
}

}  // namespace
