/*
 * Builds the spoken tokens of durations and clock times. timeForAudio splits a magnitude in
 * seconds either into days, hours, minutes and seconds or into the hour and minute of the day. It
 * passes each part to a TimeTokens, which spells the number through spellForAudio and, for
 * durations, adds the unit word. arrivalTimeForAudio turns an end instant into its local seconds
 * of the day and says them on the 12-hour clock.
 */
#include "shared/vxcc/advice/config/TimeForAudio.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <string_view>

#include "shared/vxcc/advice/config/AdviceWords.h"
#include "shared/vxcc/advice/config/AudioSentence.h"
#include "shared/vxcc/advice/config/SpellForAudio.h"

namespace {

constexpr uint64_t kSecondsPerMinute = 60;
constexpr uint64_t kSecondsPerHour = 3600;
constexpr uint64_t kSecondsPerDay = 86400;
// A duration says its days from a day and an hour on.
constexpr uint64_t kDaysSaidFrom = 90000;
constexpr uint64_t kHoursPerHalfDay = 12;

// Appends numbers and their unit words, each number spelled on its own.
class TimeTokens {
 public:
  explicit TimeTokens(const AdviceVoice& voice) : voice_(voice), spelling_(voice.spelling()) {}

  void number(uint64_t value) {
    // Cleared first, since in text-to-speech mode spellForAudio appends to its output instead of
    // replacing it.
    work_.clear();
    spellForAudio(std::to_string(value), kSpellQuantity, spelling_, work_);
    text_ += work_;
  }

  void numberWithWord(uint64_t value, std::string_view word, bool plural) {
    number(value);
    const TsAdvisorConfiguration& configuration = *voice_.configuration;
    // Text to speech picks the word form from the count itself; for sound files the caller decides
    // singular or plural.
    text_ += voice_.textToSpeech ? pluralWord(configuration, static_cast<float>(value), word)
                                 : wordForm(configuration, word, plural);
    text_ += '|';
  }

  std::string& text() { return text_; }

 private:
  const AdviceVoice& voice_;
  const SpellingVoice spelling_;
  std::string work_;
  std::string text_;
};

}  // namespace

std::string timeForAudio(const AdviceVoice& voice, int32_t seconds, bool clock,
                         bool twentyFourHour) {
  // Negating in unsigned arithmetic keeps the most negative int32_t from overflowing; -90 gives
  // 90.
  const uint64_t magnitude =
      seconds < 0 ? uint64_t{0} - static_cast<uint64_t>(seconds) : static_cast<uint64_t>(seconds);
  const bool twelveHourClock = clock && !twentyFourHour;
  // Midnight is a time of the 12-hour clock like any other; no time has passed otherwise.
  if (magnitude == 0 && !twelveHourClock) {
    return {};
  }
  TimeTokens tokens(voice);
  const uint64_t minutesAndSeconds = magnitude % kSecondsPerHour;
  if (clock) {
    // A time beyond a day wraps around: 90,000 s is hour 1.
    const uint64_t hour = magnitude / kSecondsPerHour % 24;
    if (twelveHourClock) {
      const uint64_t halfDayHour = hour % kHoursPerHalfDay;
      // Example: 47,100 s is hour 13, said as 1, then minute 5, then P.
      tokens.number(halfDayHour == 0 ? kHoursPerHalfDay : halfDayHour);
    } else if (hour != 0) {
      tokens.number(hour);
    }
    if (minutesAndSeconds >= kSecondsPerMinute) {
      tokens.number(minutesAndSeconds / kSecondsPerMinute);
    }
    if (twelveHourClock) {
      tokens.text() += hour < kHoursPerHalfDay ? 'A' : 'P';
      tokens.text() += "|M";
      tokens.text() += voice.configuration->closedSufix();
    }
    tokens.text() += '|';
    return std::move(tokens.text());
  }
  uint64_t hours = magnitude / kSecondsPerHour;
  // 90,000 s, a day and an hour, says 1 day and then (90,000 mod 86,400) / 3,600 = 1 hour; 86,400
  // s stays 24 hours.
  if (magnitude >= kDaysSaidFrom) {
    tokens.numberWithWord(magnitude / kSecondsPerDay, kTimeWords[3],
                          magnitude >= 2 * kSecondsPerDay);
    hours = magnitude % kSecondsPerDay / kSecondsPerHour;
  }
  if (hours != 0) {
    tokens.numberWithWord(hours, kTimeWords[2], hours > 1);
  }
  if (minutesAndSeconds >= kSecondsPerMinute) {
    tokens.numberWithWord(minutesAndSeconds / kSecondsPerMinute, kTimeWords[1],
                          minutesAndSeconds >= 2 * kSecondsPerMinute);
  }
  if (const uint64_t rest = minutesAndSeconds % kSecondsPerMinute; rest != 0) {
    tokens.numberWithWord(rest, kTimeWords[0], rest > 1);
  }
  tokens.text() += '|';
  return std::move(tokens.text());
}

std::string arrivalTimeForAudio(const AdviceVoice& voice, int64_t now, int32_t secondsToGo) {
  // A negative time to go becomes 0 before widening, and the guard below keeps now + toGo from
  // overflowing int64_t.
  const int64_t toGo = std::max<int32_t>(secondsToGo, 0);
  const std::time_t arrival = now > std::numeric_limits<int64_t>::max() - toGo
                                  ? std::numeric_limits<std::time_t>::max()
                                  : static_cast<std::time_t>(now + toGo);
  std::tm local{};
  // An instant that localtime_r cannot convert says nothing.
  if (localtime_r(&arrival, &local) == nullptr) {
    return {};
  }
  const int32_t secondsOfDay = local.tm_hour * static_cast<int32_t>(kSecondsPerHour) +
                               local.tm_min * static_cast<int32_t>(kSecondsPerMinute) +
                               local.tm_sec;
  return timeForAudio(voice, secondsOfDay, true, false);
}
