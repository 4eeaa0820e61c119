/*
 * Checks what the records start with. The fix filter resets when the location is unknown. A built
 * GPS position has a Mercator point and a time text. A new matched position sits at the same
 * centre, with no segment, tile or route item and with forward set to 1.
 */
#include <gtest/gtest.h>

#include <regex>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/positioning/filter/GpsFixFilter.h"
#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "shared/vxcc/positioning/records/MatchedPosition.h"

namespace {

std::vector<int> accuracyReports;
void onAccuracy(int level) {
  accuracyReports.push_back(level);
}

TEST(GpsFixFilterTest, LocationUnknownResetsAccuracyAndAlwaysReports) {
  VXCallbackRegistry::instance().set(kGpsAccuracyChangedSlot, &onAccuracy);
  GpsFixFilter filter;
  filter.accuracySamples = {5.0, 8.0};
  filter.accuracyLevel = 3;
  filter.reportLocationUnknown();
  EXPECT_TRUE(filter.accuracySamples.empty());
  EXPECT_EQ(filter.getAccuracyLevel(), 1);
  filter.reportLocationUnknown();
  // Both calls report, even though the second one finds the level already at 1.
  EXPECT_EQ(accuracyReports, (std::vector<int>{1, 1}));
  VXCallbackRegistry::instance().clearAll();
}

TEST(GpsPositionTest, ConstructorsDeriveMercatorAndTimeText) {
  const GpsPosition centre;
  EXPECT_EQ(centre.x, 1 << 24);
  EXPECT_EQ(centre.y, 1 << 24);
  EXPECT_EQ(centre.course, -1.0);
  EXPECT_TRUE(
      std::regex_match(centre.timeText, std::regex("[0-9]{2}\\.[0-9]{2}\\.[0-9]{4} [0-9:]{8}")));
  const GpsPosition fix(0.0, 90.0, 45.0, 3.5, 12.0, 86400LL * 1000000);
  // Longitude 90 is a quarter turn east of the centre, which adds 1 << 23 to x.
  EXPECT_EQ(fix.x, (1 << 24) + (1 << 23));
  EXPECT_EQ(fix.y, 1 << 24);
  EXPECT_EQ(fix.time, 86400LL * 1000000);
  EXPECT_FALSE(fix.advanced);
  const GpsPosition north(89.9995, 0.0, -1.0, -1.0, -1.0);
  EXPECT_LT(north.y, 0);
}

TEST(MatchedPositionTest, ANewOneIsTheDefaultPositionMatchedToNothing) {
  const MatchedPosition matched;
  // This is the same centre as a default GpsPosition: 1 << 24 on both axes.
  EXPECT_EQ(matched.x, 1 << 24);
  EXPECT_EQ(matched.y, 1 << 24);
  EXPECT_EQ(matched.longitude, 0.0);
  EXPECT_EQ(matched.latitude, 0.0);
  EXPECT_EQ(matched.course, -1.0);
  EXPECT_EQ(matched.speed, -1.0);
  EXPECT_EQ(matched.accuracy, -1.0);
  EXPECT_FALSE(matched.advanced);
  EXPECT_EQ(matched.segmentIndex, -1);
  EXPECT_EQ(matched.tileId, -1);
  EXPECT_EQ(matched.thirdId, -1);
  EXPECT_EQ(matched.forward, 1);
  EXPECT_EQ(matched.routeItem, nullptr);
}

}  // namespace
