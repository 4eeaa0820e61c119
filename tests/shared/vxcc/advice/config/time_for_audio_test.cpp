/*
 * Checks the tokens that durations, clock times and arrival times are spoken with, using the
 * fixture configuration in the sentence folder. A fresh voice is built for each case, either as
 * text-to-speech or as sound files.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/vxcc/advice/config/AdviceVoice.h"
#include "shared/vxcc/advice/config/TimeForAudio.h"
#include "shared/vxcc/advice/config/TsAdvisorConfiguration.h"

namespace {

const std::string kFolder = std::string(YPK_ADVICE_CONFIG_FIXTURES) + "/sentence";

// The text-to-speech voice needs its resources folder and tts folder set before loadTextToSpeech,
// while sound files load the folder directly. The flag on the voice is set to match.
AdviceVoice voiceFor(bool textToSpeech) {
  auto configuration = std::make_shared<TsAdvisorConfiguration>();
  if (textToSpeech) {
    configuration->setResourcesFolder(kFolder);
    EXPECT_TRUE(configuration->setTextToSpeechFolder(kFolder + "/tts"));
    EXPECT_TRUE(configuration->loadTextToSpeech());
  } else {
    EXPECT_TRUE(configuration->load(kFolder));
  }
  AdviceVoice voice{configuration};
  voice.textToSpeech = textToSpeech;
  return voice;
}

struct TimeCase {
  std::string_view name;
  bool textToSpeech;
  int32_t seconds;
  bool clock;
  bool twentyFourHour;
  std::string_view tokens;
};

TEST(TimeForAudio, DurationsAndClockTimesAreSaidInTokens) {
  // Sound files add "_c||" after each number. INT_MIN is taken by magnitude: 2147483648 s is 24855
  // days (2147472000 s) with 11648 s left, which is 3 h 14 min 8 s. "A day later" shows the clock
  // wraps at a day, so 37 h reads as 1 PM.
  const std::vector<TimeCase> cases{
      {"a day, an hour, a minute and a second", true, 90061, false, false,
       "1|day|1|hour|1|minute|1|second||"},
      {"the same in sound files", false, 90061, false, false,
       "1_c||day|1_c||hour|1_c||minute|1_c||second||"},
      {"plural forms", true, 2 * 86400 + 2 * 3600 + 120 + 2, false, false,
       "2|days|2|hours|2|minutes|2|seconds||"},
      {"a day without days said", true, 86400 + 59, false, false, "24|hours|59|seconds||"},
      {"nothing", true, 0, false, false, ""},
      {"the lowest, in magnitude", true, INT_MIN, false, false,
       "24855|days|3|hours|14|minutes|8|seconds||"},
      {"the highest", true, INT_MAX, false, false, "24855|days|3|hours|14|minutes|7|seconds||"},
      {"minus one", true, -1, false, false, "1|second||"},
      // The 12-hour clock: noon and the afternoon take P, midnight's hour is said as 12.
      {"13:05", true, 13 * 3600 + 5 * 60, true, false, "1|5|P|M_c|"},
      {"13:05 in sound files", false, 13 * 3600 + 5 * 60, true, false, "1_c||5_c||P|M_c|"},
      {"12:30", true, 12 * 3600 + 30 * 60, true, false, "12|30|P|M_c|"},
      {"00:30", true, 30 * 60, true, false, "12|30|A|M_c|"},
      {"midnight", true, 0, true, false, "12|A|M_c|"},
      {"11:59:59", true, 11 * 3600 + 59 * 60 + 59, true, false, "11|59|A|M_c|"},
      {"a day later", true, 86400 + 13 * 3600, true, false, "1|P|M_c|"},
      {"the 24-hour clock", true, 13 * 3600 + 5 * 60, true, true, "13|5||"},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(timeForAudio(voiceFor(c.textToSpeech), c.seconds, c.clock, c.twentyFourHour),
              c.tokens);
  }
}

// The arrival is the local clock time of now plus the time still to go, not that duration
// read as a time of day.
TEST(TimeForAudio, TheArrivalIsSaidAsTheLocalTimeOfDay) {
  const AdviceVoice voice = voiceFor(true);
  // 2023-11-14 22:13:20 UTC.
  constexpr int64_t kNow = 1700000000;
  // A fixed zone makes local time predictable, and tzset applies it. kNow is 22:13:20 in UTC0, so
  // adding 3600 gives 23:13, said "11|13|P", and subtracting 3600 gives 21:13, said "10|13|P".
  ASSERT_EQ(setenv("TZ", "UTC0", 1), 0);
  tzset();
  EXPECT_EQ(arrivalTimeForAudio(voice, kNow, 3600), "11|13|P|M_c|");
  EXPECT_EQ(arrivalTimeForAudio(voice, kNow, -3600), "10|13|P|M_c|") << "no time to go";
  // EAST-2 is two hours ahead, so now is 00:13:20 local. Adding an hour gives 1:13 AM. INT_MAX
  // adds 24855 days and 3:14:07, which lands on 3:27 AM.
  ASSERT_EQ(setenv("TZ", "EAST-2", 1), 0);
  tzset();
  EXPECT_EQ(arrivalTimeForAudio(voice, kNow, 3600), "1|13|A|M_c|");
  EXPECT_EQ(arrivalTimeForAudio(voice, kNow, INT_MAX), "3|27|A|M_c|");
}

}  // namespace
