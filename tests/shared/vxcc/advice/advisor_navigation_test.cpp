// The advisor's part in route following: speed limits of roads in km/h, the acknowledged
// route, the end of navigation and the advice it holds.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/advice/TsAdvice.h"
#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/advice/VXAdviceCallbacks.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/data/formats/CountryCodeTable.h"
#include "shared/vxcc/data/formats/SegmentForMatching.h"

namespace {

// One stored speed limit, the country code it applies to, and the km/h value it must yield.
struct LimitCase {
  uint32_t storedLimit;
  const char* country;
  float kmh;
};

// Stored limits are in the unit of the country's signs: miles per hour in the mile countries.
const LimitCase kLimits[] = {
    {50, "DE", 50.0f},      {50, "MC", 50.0f},      {30, "GB", 48.279f}, {65, "US", 104.6045f},
    {40, "IM", 64.372f},    {0, "GB", 0.0f},        {255, "FR", 255.0f}, {70, "", 70.0f},
};

// Mile-country limits are multiplied by 1.6093: 30 in GB gives 48.279 and 65 in US gives 104.6045.
// Other countries, an empty code and a zero limit pass through unchanged.
TEST(AdvisorNavigationTest, RouteItemLimitIsItsSpeedByteInKmh) {
  TsAdvisor advisor;
  for (const LimitCase& limit : kLimits) {
    EXPECT_FLOAT_EQ(advisor.getSpeedLimitKmh(limit.storedLimit, limit.country), limit.kmh)
        << limit.storedLimit << " " << limit.country;
  }
  // 0x132 keeps only its low byte, 0x32, which is 50.
  EXPECT_FLOAT_EQ(advisor.getSpeedLimitKmh(0x132, "DE"), 50.0f) << "only the low byte counts";
  // "gb" does not match the upper-case "GB", so 30 is not converted.
  EXPECT_FLOAT_EQ(advisor.getSpeedLimitKmh(30, "gb"), 30.0f) << "codes are upper case";
}

// A matched segment stores its country as a number from CountryCodeTable::numberOf; the same table
// cases must give the same km/h.
TEST(AdvisorNavigationTest, MatchedSegmentLimitTakesTheCountryOfItsNumber) {
  TsAdvisor advisor;
  for (const LimitCase& limit : kLimits) {
    SegmentForMatching segment;
    segment.speedLimitCode = static_cast<uint8_t>(limit.storedLimit);
    segment.countryCode = static_cast<int16_t>(CountryCodeTable::numberOf(limit.country));
    EXPECT_FLOAT_EQ(advisor.getSegmentSpeedLimitKmh(segment), limit.kmh)
        << limit.storedLimit << " " << limit.country;
  }
  SegmentForMatching outside;
  outside.speedLimitCode = 30;
  // Numbers that name no country leave the limit unconverted, so 30 stays 30.
  for (const int16_t number : {int16_t{-1}, int16_t{0}, int16_t{248}, int16_t{1976}}) {
    outside.countryCode = number;
    EXPECT_FLOAT_EQ(advisor.getSegmentSpeedLimitKmh(outside), 30.0f)
        << "country number " << number << " names no country";
  }
  EXPECT_EQ(advisor.getSegmentSpeedLimitKmh(SegmentForMatching()), 0.0f) << "empty segment";
}

TEST(AdvisorNavigationTest, StartsWithoutAdviceWarningsOrTolerance) {
  TsAdvisor advisor;
  // This list is what decides which countries get the mile conversion in the tests above.
  EXPECT_EQ(advisor.mileCountries, (std::vector<std::string>{"US", "GB", "IM"}));
  EXPECT_EQ(advisor.speedToleranceInCity, 0.0);
  EXPECT_EQ(advisor.speedToleranceOutsideCity, 0.0);
  EXPECT_EQ(advisor.lastSpeedWarningTime, 0);
  EXPECT_FALSE(advisor.destinationReached);
  EXPECT_EQ(advisor.currentAdvice.load(), nullptr);
  EXPECT_EQ(advisor.nextAdvice.load(), nullptr);
  EXPECT_TRUE(advisor.adviceList.empty());
}

// onRouteAcknowledged enables advice and clears destinationReached but keeps the tolerances and
// the last warning time. Only clearNavigationFlag resets that time, and it leaves advice enabled.
TEST(AdvisorNavigationTest, AcknowledgedRouteEnablesAdviceAndForgetsTheDestination) {
  TsAdvisor advisor;
  advisor.destinationReached = true;
  advisor.speedToleranceInCity = 2.0;
  advisor.lastSpeedWarningTime = 1234;
  advisor.onRouteAcknowledged();
  EXPECT_TRUE(advisor.adviceEnabled);
  EXPECT_FALSE(advisor.destinationReached);
  EXPECT_EQ(advisor.speedToleranceInCity, 2.0) << "settings stay";
  EXPECT_EQ(advisor.lastSpeedWarningTime, 1234) << "only the end of navigation clears it";
  advisor.clearNavigationFlag();
  EXPECT_EQ(advisor.lastSpeedWarningTime, 0);
  EXPECT_TRUE(advisor.adviceEnabled);
}

// Counts calls to recordAdvice; it sits at namespace scope because the callback is registered as a
// plain function pointer.
int spokenCount = 0;

void recordAdvice(const std::vector<std::string>& /*tokens*/, int /*flag*/,
                  const std::string& /*text*/) {
  ++spokenCount;
}

TEST(AdvisorNavigationTest, WithoutAConfigurationUpdatesSayNothingAndResetDropsWhatIsHeld) {
  // With this registered, any advice spoken during the updates below would raise spokenCount.
  VXCallbackRegistry::instance().set(kSignalNewAdviceSlot, &recordAdvice);
  TsAdvisor advisor;
  advisor.onRouteAcknowledged();
  auto held = std::make_shared<TsAdvice>(AdviceInfo(), nullptr);
  {
    std::lock_guard guard(advisor.mutex);
    advisor.currentAdvice = held;
    advisor.nextAdvice = held;
    advisor.adviceList = {held, held};
  }
  advisor.updateAdviceOnRoute(100, 200);
  EXPECT_EQ(advisor.updateAdviceAtLocation(100, 200), 0);
  advisor.checkSpeedOnRoute(40.0, nullptr, 0);
  advisor.checkSpeedInFreeDrive(40.0, SegmentForMatching(), 0);
  EXPECT_EQ(spokenCount, 0);
  // Formatting needs no advice: 1234 m gives "1.2 km".
  EXPECT_EQ(advisor.formatDistanceForDisplay(1234), "1.2 km") << "shown without any advice";

  advisor.resetAdvice();
  std::lock_guard guard(advisor.mutex);
  EXPECT_EQ(advisor.currentAdvice.load(), nullptr);
  EXPECT_EQ(advisor.nextAdvice.load(), nullptr);
  EXPECT_TRUE(advisor.adviceList.empty());
  // A use count of 1 shows the advisor released all four references it held, leaving only the
  // test's own.
  EXPECT_EQ(held.use_count(), 1);
}

}  // namespace
