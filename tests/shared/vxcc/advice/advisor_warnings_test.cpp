// Speed warnings against the limits of route items and matched segments, the spoken
// messages with their placeholders, place warnings and distances for display, on a
// hand-written voice and on the kit's bundle, with the advisor's clock held by the test.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/advice/TsAdvice.h"
#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/advice/VXAdviceCallbacks.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/data/formats/CountryCodeTable.h"
#include "shared/vxcc/data/formats/SegmentForMatching.h"
#include "shared/vxcc/router/route/RouteSegment.h"

namespace {

// Checks the advisor's speed and place warnings by replacing its clock with heldClock and
// registering two callback slots that record every report into global vectors. Each report also
// notes whether the advisor's mutex could be taken at that moment, showing whether the callbacks
// run after the lock is released. The fixture points observed at the advisor under test so the
// recorders probe the right mutex; the limit table moves it to a fresh advisor per case and back
// afterwards. speak loads a voice folder, optionally switches to text-to-speech, and sets
// tolerances of 1 m/s in a city and 2 m/s outside, which every expected outcome here relies on.
const std::string kBundle = YPK_ADVISOR_CONFIGS;
const std::string kEnglish = kBundle + "/Languages/en_us/advisor_configfiles";
const std::string kVoice = std::string(YPK_ADVICE_CONFIG_FIXTURES) + "/warnings";

// One callback call: flag is the exceeded state for speed reports and the advice flag for spoken
// ones.
struct Report {
  int flag;
  std::vector<std::string> tokens;
  std::string text;
  // The advice mutex was free while the slot ran.
  bool adviceMutexFree;
};

// The advisor whose mutex the recorders probe; it has to point at a live advisor whenever a
// callback can fire.
TsAdvisor* observed = nullptr;
std::vector<Report> spoken;
std::vector<Report> exceededReports;
int64_t now = 0;

// try_lock succeeds only if no thread holds the mutex; unlocking at once leaves the advisor as it
// was.
bool adviceMutexFree() {
  if (!observed->mutex.try_lock()) {
    return false;
  }
  observed->mutex.unlock();
  return true;
}

void recordAdvice(const std::vector<std::string>& tokens, int flag, const std::string& text) {
  spoken.push_back({flag, tokens, text, adviceMutexFree()});
}

void recordExceeded(int exceeded, const std::vector<std::string>& tokens,
                    const std::string& text) {
  exceededReports.push_back({exceeded, tokens, text, adviceMutexFree()});
}

// Returns the seconds set in now, so warning intervals are measured against times the test
// chooses.
int64_t heldClock() {
  return now;
}

using Tokens = std::vector<std::string>;

class AdvisorWarningsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spoken.clear();
    exceededReports.clear();
    // Time starts at 1000 so a spoken warning stamps a nonzero time, unlike the 0 that stays when
    // nothing was spoken.
    now = 1000;
    observed = &advisor;
    advisor.wallClock = &heldClock;
    advisor.resourcesPath = kBundle;
    // Both slots are set per test and cleared in TearDown, so no recorder fires after observed is
    // reset.
    VXCallbackRegistry::instance().set(kSignalNewAdviceSlot, &recordAdvice);
    VXCallbackRegistry::instance().set(kSpeedExceededSlot, &recordExceeded);
  }

  void TearDown() override {
    VXCallbackRegistry::instance().set(kSignalNewAdviceSlot, VXSignalNewAdviceCallback{nullptr});
    VXCallbackRegistry::instance().set(kSpeedExceededSlot, VXSpeedExceededCallback{nullptr});
    observed = nullptr;
  }

  // The test voice, or the bundle's American English, in sound files or speech.
  void speak(const std::string& folder, const std::string& speechFolder = {}) {
    ASSERT_TRUE(advisor.setConfigurationPath(folder));
    if (!speechFolder.empty()) {
      ASSERT_TRUE(advisor.setTextToSpeechConfigPath(speechFolder));
      ASSERT_TRUE(advisor.setTextToSpeech(true));
    }
    advisor.speedToleranceInCity = 1.0;
    advisor.speedToleranceOutsideCity = 2.0;
  }

  // Checks the speed on a route item with the limit byte, outside a city in Monaco.
  void drive(double speed, uint32_t limit = 50, const char* country = "MC") {
    // Route item 1,1 with the given limit byte and two-letter country, checked with no replacing
    // limit.
    auto item = std::make_shared<RouteItem>(1, 1);
    item->setSpeedLimit(limit);
    item->countryCode[0] = country[0];
    item->countryCode[1] = country[1];
    advisor.checkSpeedOnRoute(speed, item, 0);
  }

  TsAdvisor advisor;
};

// One limit: the limit byte, the country, whether urban, the replacing limit passed as the third
// argument, the speed in m/s and the expected state.
struct LimitCase {
  const char* name;
  uint32_t limit;
  const char* country;
  bool urban;
  int32_t replacingLimit;
  double speed;
  bool exceeded;
};

// In-city tolerance 1 m/s, outside 2 m/s. 50 km/h is 13.89 m/s; 30 mph in Great Britain
// 48.279 km/h, 13.41 m/s.
const LimitCase kLimitCases[] = {
    {"15.8 is within 2 of 50 km/h", 50, "MC", false, 0, 15.8, false},
    {"15.9 is not", 50, "MC", false, 0, 15.9, true},
    {"in a city the tolerance is 1", 50, "MC", true, 0, 14.9, true},
    {"mph: within the limit", 30, "GB", true, 0, 14.40, false},
    {"mph: above it", 30, "GB", true, 0, 14.42, true},
    {"no limit", 0, "MC", false, 0, 300.0, false},
    {"the highest limit byte", 255, "MC", false, 0, 72.0, false},
    {"above the highest limit", 255, "MC", false, 0, 73.0, true},
    {"a replacing limit in the road's unit", 50, "GB", false, 30, 15.5, true},
    {"only its low 8 bits count", 90, "MC", false, 0x132, 15.9, true},
    {"a replacing limit without low bits is no limit", 30, "MC", false, 0x100, 300.0, false},
};

TEST_F(AdvisorWarningsTest, ASpeedAboveTheLimitByMoreThanTheToleranceIsExceeded) {
  speak(kVoice);
  // Worked: 50 km/h plus 2 m/s is 15.89, so 15.8 passes and 15.9 exceeds; in a city 14.89, so 14.9
  // exceeds; 30 mph plus 1 is 14.41; byte 255 is 70.83 m/s, limit 72.83; a replacing 30 in GB is
  // 30 mph, 15.41, where the road's 50 would allow far more; 0x132 keeps 0x32, 50 km/h, so 15.9
  // exceeds against 90's 25 m/s.
  for (const LimitCase& c : kLimitCases) {
    SCOPED_TRACE(c.name);
    // Each case runs on a route item and on a matched segment, which encode urban and country
    // differently, and both must give the same state.
    for (const bool onRoute : {true, false}) {
      // A fresh advisor per case starts unexceeded, so each case reports at most once; it shares
      // the loaded configuration and has advice and tolerances set by hand.
      TsAdvisor fresh;
      observed = &fresh;
      fresh.wallClock = &heldClock;
      fresh.configuration = advisor.configuration.load();
      fresh.adviceEnabled = true;
      fresh.speedToleranceInCity = 1.0;
      fresh.speedToleranceOutsideCity = 2.0;
      exceededReports.clear();
      if (onRoute) {
        auto item = std::make_shared<RouteItem>(1, 1);
        item->setSpeedLimit(c.limit);
        item->setUrbanClass(c.urban ? 2 : 0);
        item->countryCode[0] = c.country[0];
        item->countryCode[1] = c.country[1];
        fresh.checkSpeedOnRoute(c.speed, item, c.replacingLimit);
      } else {
        SegmentForMatching segment;
        segment.speedLimitCode = static_cast<uint8_t>(c.limit);
        segment.attributeBits6to7 = c.urban ? 1 : 0;
        // The segment carries a country number, looked up from the same two letters the route item
        // holds.
        segment.countryCode = static_cast<int16_t>(CountryCodeTable::numberOf(c.country));
        fresh.checkSpeedInFreeDrive(c.speed, segment, c.replacingLimit);
      }
      EXPECT_EQ(fresh.speedExceeded, c.exceeded) << (onRoute ? "route item" : "free drive");
      if (c.exceeded) {
        ASSERT_EQ(exceededReports.size(), 1u);
        EXPECT_EQ(exceededReports[0].flag, 1);
        EXPECT_EQ(exceededReports[0].tokens, (Tokens{"slow", "down_c"}));
        EXPECT_EQ(exceededReports[0].text, "slow down");
      } else {
        EXPECT_TRUE(exceededReports.empty());
      }
    }
  }
  // Points observed back at the fixture's advisor for the rest of the test and TearDown.
  observed = &advisor;
}

// Exceeding continuously speaks once per interval and reports the state once; falling
// back below the limit, here on a road without limit, reports it once too.
TEST_F(AdvisorWarningsTest, AWarningIsSpokenAgainOnlyAfterTheInterval) {
  speak(kEnglish);
  const Tokens warning{"you_are_over_the_speed_limit_END"};
  // 20 m/s exceeds 50 km/h plus 2 m/s, so the first drive speaks and stamps the time.
  drive(20.0);
  ASSERT_EQ(exceededReports.size(), 1u);
  EXPECT_EQ(exceededReports[0].flag, 1);
  EXPECT_EQ(exceededReports[0].tokens, warning);
  EXPECT_EQ(exceededReports[0].text, "you are over the speed limit");
  EXPECT_TRUE(exceededReports[0].adviceMutexFree);
  EXPECT_EQ(advisor.lastSpeedWarningTime, 1000);

  // 1060 is 60 s after the stamp and stays silent; 1061 is the first time that speaks again.
  for (const int64_t later : {1001, 1030, 1060}) {
    now = later;
    drive(20.0);
  }
  EXPECT_EQ(exceededReports.size(), 1u) << "exceeded all along, within 60 s";
  EXPECT_TRUE(advisor.speedExceeded);
  now = 1061;
  drive(20.0);
  ASSERT_EQ(exceededReports.size(), 2u);
  EXPECT_EQ(exceededReports[1].tokens, warning);
  EXPECT_EQ(advisor.lastSpeedWarningTime, 1061);

  // Limit 0 means no limit, so the state drops once; the second call sees no change and reports
  // nothing.
  drive(20.0, 0);
  drive(20.0, 0);
  ASSERT_EQ(exceededReports.size(), 3u) << "a limit of 0 reports false once";
  EXPECT_EQ(exceededReports[2].flag, 0);
  EXPECT_TRUE(exceededReports[2].tokens.empty());
  EXPECT_EQ(exceededReports[2].text, "");

  // Too early to speak: the state alone is reported, with nothing to say.
  now = 1070;
  // 9 s after the 1061 stamp the interval has not passed, so only the state is reported.
  drive(20.0);
  ASSERT_EQ(exceededReports.size(), 4u);
  EXPECT_EQ(exceededReports[3].flag, 1);
  EXPECT_TRUE(exceededReports[3].tokens.empty());
  // The end of navigation lets the next warning be spoken at once.
  drive(10.0);
  // Clearing the navigation flag lets this exceed speak although the interval from 1061 has not
  // passed.
  advisor.clearNavigationFlag();
  drive(20.0);
  ASSERT_EQ(exceededReports.size(), 6u);
  EXPECT_EQ(exceededReports[5].tokens, warning);
  EXPECT_TRUE(spoken.empty()) << "speed warnings leave the new-advice slot alone";
}

TEST_F(AdvisorWarningsTest, WithoutASentenceTheStateIsReportedOnceWithNothingToSay) {
  drive(20.0);
  EXPECT_TRUE(exceededReports.empty()) << "advice is off before any configuration";
  advisor.adviceEnabled = true;
  advisor.speedToleranceOutsideCity = 2.0;
  // The second drive sees the state unchanged and reports nothing.
  drive(20.0);
  drive(20.0);
  ASSERT_EQ(exceededReports.size(), 1u) << "no configuration";
  EXPECT_EQ(exceededReports[0].flag, 1);
  EXPECT_TRUE(exceededReports[0].tokens.empty());
  EXPECT_TRUE(advisor.speedExceeded);
  EXPECT_EQ(advisor.lastSpeedWarningTime, 0) << "nothing was spoken";

  // The speech of the test voice has no warning sentence; its time counts all the same.
  speak(kVoice, kVoice + "/speech");
  // Going under the limit first makes the next exceed a change to report.
  drive(10.0);
  drive(20.0);
  ASSERT_EQ(exceededReports.size(), 3u);
  EXPECT_EQ(exceededReports[2].flag, 1);
  EXPECT_TRUE(exceededReports[2].tokens.empty());
  // The time is stamped though the tokens are empty, unlike the case without configuration above.
  EXPECT_EQ(advisor.lastSpeedWarningTime, 1000);
}

struct ToleranceCase {
  const char* name;
  double inCity;
  double outside;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST_F(AdvisorWarningsTest, ToleranceMinusOneOrNoNumberSwitchesWarningsOff) {
  speak(kVoice);
  const ToleranceCase cases[] = {
      {"both -1", -1.0, -1.0},
      {"both no number", kNaN, kNaN},
      {"-1 and no number", -1.0, kNaN},
      {"outside -1", 2.0, -1.0},
      {"outside no number", 2.0, kNaN},
  };
  for (const ToleranceCase& c : cases) {
    SCOPED_TRACE(c.name);
    advisor.speedToleranceInCity = 1.0;
    advisor.speedToleranceOutsideCity = 2.0;
    // 40 m/s exceeds every limit here, so each case starts exceeded.
    drive(40.0);
    ASSERT_TRUE(advisor.speedExceeded);
    exceededReports.clear();
    advisor.speedToleranceInCity = c.inCity;
    advisor.speedToleranceOutsideCity = c.outside;
    drive(40.0);
    EXPECT_FALSE(advisor.speedExceeded);
    // An off tolerance in the city switches both off, even though this drive is outside a city.
    const bool bothOff = std::isnan(c.inCity) || c.inCity == -1.0;
    // Both off clears the state silently; off outside only is no longer exceeded.
    EXPECT_EQ(exceededReports.size(), bothOff ? 0u : 1u);
  }
}

TEST_F(AdvisorWarningsTest, ASpeedThatIsNoMeasurementChangesNothing) {
  speak(kVoice);
  for (const bool exceededBefore : {false, true}) {
    drive(exceededBefore ? 40.0 : 10.0);
    ASSERT_EQ(advisor.speedExceeded, exceededBefore);
    exceededReports.clear();
    // NaN, both infinities and a negative speed are ignored on both paths, whichever state held
    // before.
    for (const double speed : {kNaN, std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), -1.0}) {
      drive(speed);
      advisor.checkSpeedInFreeDrive(speed, SegmentForMatching(), 0);
    }
    EXPECT_TRUE(exceededReports.empty());
    EXPECT_EQ(advisor.speedExceeded, exceededBefore);
  }
  advisor.checkSpeedOnRoute(40.0, nullptr, 0);
  advisor.adviceEnabled = false;
  drive(10.0);
  EXPECT_TRUE(exceededReports.empty()) << "no road, or advice off";
}

// Unit code, message kind, a value in km/h of which the low 16 bits count, and the expected
// tokens.
struct MessageCase {
  const char* name;
  int32_t unit;
  int32_t kind;
  int32_t value;
  Tokens tokens;
};

// The limit in km/h is said in the configured unit: 50 km/h are 31 mph.
TEST_F(AdvisorWarningsTest, TheSpeedLimitIsSaidInTheConfiguredUnit) {
  speak(kVoice);
  // Worked: unit 3 turns 50 km/h into 31 mph, said as 30_o and 1_c; unit 4 turns 120 km/h into 75
  // mph; 0x10000 has low bits 0, so no number is said.
  const MessageCase cases[] = {
      {"miles", 3, 2, 50, {"limit", "30_o", "1_c", "mph_many", "now_c"}},
      {"kilometres", 2, 2, 50, {"limit", "50_c", "kmh_many", "now_c"}},
      {"one", 2, 2, 1, {"limit", "1_c", "kmh_one", "now_c"}},
      {"only the low 16 bits", 4, 2, 0x10000 + 120,
       {"limit", "70_o", "5_c", "mph_many", "now_c"}},
      {"no limit says nothing of it", 2, 2, 0x10000, {"limit", "now_c"}},
      {"a message without placeholder", 2, 10, 50, {"offline_c"}},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.name);
    spoken.clear();
    advisor.setMeasurementUnit(c.unit);
    advisor.saySpeedLimit(c.kind, c.value);
    ASSERT_EQ(spoken.size(), 1u);
    EXPECT_EQ(spoken[0].flag, 1);
    EXPECT_EQ(spoken[0].tokens, c.tokens);
    EXPECT_TRUE(spoken[0].adviceMutexFree);
  }
  spoken.clear();
  for (const int32_t kind : {0, 6, 9, 13, -1}) {
    advisor.saySpeedLimit(kind, 50);
  }
  EXPECT_TRUE(spoken.empty()) << "no message kind, an unknown placeholder, no sentence";
}

TEST_F(AdvisorWarningsTest, TheBundleSaysTheSpeedLimitInMilesPerHour) {
  // The unit is set before the voice is loaded and still applies after it.
  advisor.setMeasurementUnit(3);
  speak(kEnglish);
  advisor.saySpeedLimit(2, 50);
  ASSERT_EQ(spoken.size(), 1u);
  // The sound-file bundle splits 31 into 30 and 1_END; with speech, 31 is one token and the text
  // is filled.
  EXPECT_EQ(spoken[0].tokens, (Tokens{"the_speed_limit_is", "30", "1_END", "miles_per_hour"}));

  speak(kEnglish, kEnglish);
  advisor.saySpeedLimit(2, 50);
  advisor.setMeasurementUnit(2);
  // Unit 2 says the value 1 with kilometer_per_hour.
  advisor.saySpeedLimit(2, 1);
  ASSERT_EQ(spoken.size(), 3u);
  EXPECT_EQ(spoken[1].tokens, (Tokens{"the_speed_limit_is", "31", "miles_per_hour"}));
  EXPECT_EQ(spoken[1].text, "the speed limit is 31 miles per hour ");
  EXPECT_EQ(spoken[2].tokens, (Tokens{"the_speed_limit_is", "1", "kilometer_per_hour"}));
}

// Distance and time come from the current advice, the arrival from the advisor's clock,
// the speed from the last speed check.
TEST_F(AdvisorWarningsTest, MessagesSayTheDestinationTheArrivalAndTheSpeed) {
  // The arrival time is local, so TZ is pinned to UTC for the expected hour.
  ASSERT_EQ(setenv("TZ", "UTC0", 1), 0);
  tzset();
  speak(kVoice);
  // 2023-11-14 22:13:20 UTC.
  now = 1700000000;
  // Before any speed check or current advice, these two kinds fall back to what the first two
  // expectations show.
  advisor.saySpeedLimit(3, 0);
  advisor.saySpeedLimit(8, 0);
  AdviceInfo info;
  info.distanceToDestination = 2500;
  info.timeToDestination = 3660;
  // 2500 m is said as 2 kilometres and 3660 s as 1 hour 1 minute.
  advisor.currentAdvice = std::make_shared<TsAdvice>(info, nullptr);
  advisor.saySpeedLimit(4, 0);
  advisor.saySpeedLimit(8, 0);
  // 25 m/s is 90 km/h, the speed the next message says.
  drive(25.0);
  advisor.saySpeedLimit(3, 0);
  ASSERT_EQ(spoken.size(), 5u);
  EXPECT_EQ(spoken[0].tokens, (Tokens{"driving"})) << "no speed before any check";
  EXPECT_EQ(spoken[1].tokens, (Tokens{"destination", "10_c", "metres", "arrival"}))
      << "without advice the destination is here";
  EXPECT_EQ(spoken[2].tokens, (Tokens{"arrival", "10_o", "1_c", "10_o", "4_c", "P", "M_c"}))
      << "now and an hour and a minute is 23:14:20; this voice says 11 as ten and one";
  EXPECT_EQ(spoken[3].tokens, (Tokens{"destination", "2_c", "kilometres", "arrival", "1_c",
                                      "hour", "1_c", "minute"}));
  EXPECT_EQ(spoken[4].tokens, (Tokens{"driving", "90_c", "kmh_many"})) << "25 m/s";
}

TEST_F(AdvisorWarningsTest, APlaceWarningKeepsTheTokensAroundItsDistance) {
  speak(kVoice);
  // The fourth key is unknown and says nothing, so the fourth report comes from INT32_MIN, whose
  // middle tokens are left unchecked.
  advisor.buildPoiWarning("spead_cam_with_distance", 300);
  advisor.buildPoiWarning("speed_cam_in_forbidden_country", 300);
  advisor.buildPoiWarning("no_internet_connection", 300);
  advisor.buildPoiWarning("no such key", 300);
  advisor.buildPoiWarning("spead_cam_with_distance", std::numeric_limits<int32_t>::min());
  ASSERT_EQ(spoken.size(), 4u);
  EXPECT_EQ(spoken[0].tokens, (Tokens{"camera", "3", "HUNDRED_c", "metres", "ahead_c"}));
  EXPECT_EQ(spoken[0].flag, 1);
  EXPECT_EQ(spoken[0].text, "camera  3 HUNDRED  metres ahead");
  EXPECT_TRUE(spoken[0].adviceMutexFree);
  EXPECT_EQ(spoken[1].tokens, (Tokens{"camera", "3", "HUNDRED_c", "metres"}))
      << "nothing follows a placeholder without '|'";
  EXPECT_EQ(spoken[2].tokens, (Tokens{"offline_c"})) << "a sentence without '$' is said whole";
  EXPECT_EQ(spoken[3].tokens.front(), "camera");
  EXPECT_EQ(spoken[3].tokens.back(), "ahead_c");

  spoken.clear();
  // With speech the distance becomes the single 300_metres token and the suffixes drop away.
  speak(kVoice, kVoice + "/speech");
  advisor.buildPoiWarning("spead_cam_with_distance", 300);
  ASSERT_EQ(spoken.size(), 1u);
  EXPECT_EQ(spoken[0].tokens, (Tokens{"camera", "300_metres", "ahead"}));
}

TEST_F(AdvisorWarningsTest, ThePlaceRulesNameOfTheCameraWarningFindsTheVoicesSentence) {
  speak(kVoice);
  // This key and the voice's own spelling of it reach the same sentence.
  advisor.buildPoiWarning("speed_cam_with_distance", 300);
  ASSERT_EQ(spoken.size(), 1u);
  EXPECT_EQ(spoken[0].tokens, (Tokens{"camera", "3", "HUNDRED_c", "metres", "ahead_c"}));
}

TEST_F(AdvisorWarningsTest, DistancesAreShownInTheMeasurementUnit) {
  const struct {
    int32_t unit;
    int32_t metres;
    const char* text;
  } cases[] = {
      {2, 249, "240 m"}, {2, 9800, "9.8 km"}, {2, 9950, "10 km"},
      {4, 100, "300 ft"}, {4, 1600, "1.0 mi"}, {3, 150, "160 yd"},
  };
  // Worked: 249 m shows as 240 m, 100 m (328 ft) as 300 ft, 150 m (164 yd) as 160 yd; 9950 m shows
  // 10 km without a decimal, and 1600 m (0.99 mi) as 1.0 mi.
  for (const auto& c : cases) {
    advisor.setMeasurementUnit(c.unit);
    EXPECT_EQ(advisor.formatDistanceForDisplay(c.metres), c.text) << c.unit << " " << c.metres;
  }
}

}  // namespace
