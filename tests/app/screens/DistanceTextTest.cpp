/*
 * Checks prettyDistance against a table of metre values in both unit systems, covering each
 * threshold, truncation and non-finite input, then checks that arrayByRemovingObject drops every
 * equal element and returns the vector unchanged for an absent or empty value.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/screens/ArrayByRemoving.h"
#include "app/screens/DistanceText.h"

TEST(DistanceText, MetricAndImperialTexts) {
  struct Case {
    double metres;
    bool metric;
    const char* text;
  };
  // Rows sit on both sides of each boundary: 109 m is still "here" but 110 m is "110m". Values are
  // cut down, not rounded: 345 m reads 340m and 2567 m reads 2,5km. In imperial, 16093 m gives
  // "10.0mi" while 16094 m gives "10mi".
  const Case cases[] = {
      {0, true, "here"},          {109, true, "here"},        {110, true, "110m"},
      {345, true, "340m"},        {999, true, "990m"},        {1000, true, "1,0km"},
      {2567, true, "2,5km"},      {9999, true, "9,9km"},      {10000, true, "10km"},
      {99999, true, "99km"},      {100000, true, "far"},      {-5, true, "here"},
      {1e300, true, "far"},       {160, false, "here"},       {161, false, "0.1mi"},
      {160.9343994140625, false, "0.1mi"},                    {16000, false, "9.9mi"},
      {16093, false, "10.0mi"},   {16094, false, "10mi"},     {160934, false, "99mi"},
      {160935, false, "far"},     {1e300, false, "far"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(prettyDistance(test.metres, test.metric), test.text) << test.metres << " " << test.metric;
  }
  // The infinities map to the two ends of the scale, while the largest finite double and NaN both
  // give "...".
  for (bool metric : {true, false}) {
    EXPECT_EQ(prettyDistance(std::numeric_limits<double>::max(), metric), "...");
    EXPECT_EQ(prettyDistance(std::numeric_limits<double>::quiet_NaN(), metric), "...");
    EXPECT_EQ(prettyDistance(std::numeric_limits<double>::infinity(), metric), "far");
    EXPECT_EQ(prettyDistance(-std::numeric_limits<double>::infinity(), metric), "here");
  }
}

TEST(ArrayByRemoving, DropsEveryEqualElement) {
  const std::vector<int> numbers{1, 2, 1, 3};
  EXPECT_EQ(arrayByRemovingObject(numbers, std::optional<int>(1)), (std::vector<int>{2, 3}));
  EXPECT_EQ(arrayByRemovingObject(numbers, std::optional<int>(4)), numbers);
  // An empty optional matches nothing, so the result equals the input.
  EXPECT_EQ(arrayByRemovingObject(numbers, std::optional<int>()), numbers);
}
