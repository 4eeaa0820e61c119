/*
 * Checks the measured speed against the road's limit, raises or clears the speed-exceeded signal,
 * and builds spoken messages from the configuration's templates. The limit is a stored byte,
 * optionally replaced by another value, which is scaled to km/h in mile countries and then to m/s.
 * speedWarning then compares the speed minus the limit with the city or out-of-city tolerance. A
 * spoken warning is sent only when the configured interval since lastSpeedWarningTime has passed;
 * otherwise only a change of the exceeded state is signalled, with an empty report.
 */
#include "shared/vxcc/advice/TsAdvisor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "shared/vxcc/advice/AdviceReport.h"
#include "shared/vxcc/advice/PlainTextOfTokens.h"
#include "shared/vxcc/advice/TsAdvice.h"
#include "shared/vxcc/advice/VXAdviceCallbacks.h"
#include "shared/vxcc/advice/config/AdviceWords.h"
#include "shared/vxcc/advice/config/AdviceUnits.h"
#include "shared/vxcc/advice/config/AudioSentence.h"
#include "shared/vxcc/advice/config/DistanceFormat.h"
#include "shared/vxcc/advice/config/SpellForAudio.h"
#include "shared/vxcc/advice/config/TimeForAudio.h"
#include "shared/vxcc/advice/crossings/AdviceTokens.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/data/formats/CountryCodeTable.h"
#include "shared/vxcc/data/formats/SegmentForMatching.h"
#include "shared/vxcc/router/route/RouteSegment.h"

namespace {

constexpr float kKmPerMile = 1.6093f;
constexpr double kKmhPerMetrePerSecond = 3.6;
constexpr int32_t kWarningsOff = -1;
constexpr int32_t kOverSpeedLimitMessage = 1;

// A tolerance that is no number switches warnings off like -1.
bool warningsOff(double tolerance) {
  // NaN compares unequal to everything, so it is tested separately; either way the tolerance
  // switches warnings off.
  return std::isnan(tolerance) || tolerance == kWarningsOff;
}

// A speed that no measurement gives says nothing about the limit.
bool isMeasuredSpeed(double speed) {
  // Infinite, NaN and negative speeds are ignored rather than compared with a limit.
  return std::isfinite(speed) && speed >= 0.0;
}

// The stored limit byte of a road, or the replacing one's low 8 bits when given.
uint32_t storedLimit(uint32_t roadLimit, int32_t replacingLimit) {
  // For example, a replacing value of 0x150 gives 0x50 (80), and a replacing value of 0 keeps the
  // road's byte.
  return replacingLimit != 0 ? static_cast<uint32_t>(replacingLimit) & 0xFFu : roadLimit;
}

AdviceReport reportOf(const TsAdvisorConfiguration& configuration, std::string_view tokens,
                      bool flag) {
  AdviceReport report;
  splitAdviceTokens(report.tokens, tokens, false);
  report.flag = flag;
  report.text = plainTextOfTokens(configuration, tokens);
  return report;
}

void sendSpeedExceeded(bool exceeded, const AdviceReport& report) {
  VXCallbackRegistry::instance().invoke<VXSpeedExceededCallback>(
      kSpeedExceededSlot, exceeded ? 1 : 0, report.tokens, report.text);
}

// A speed in km/h as spoken tokens in the configured unit: the whole number in km/h, or
// in mph when the unit counts miles, and the speed unit's word for that number.
std::string speedText(const AdviceVoice& voice, double kmh) {
  const TsAdvisorConfiguration& configuration = *voice.configuration;
  const bool miles = configuration.imperial();
  // km/h times 1000 is metres per hour, and multiplying by miles per metre gives mph; the result
  // is rounded before it is spelled.
  const double converted =
      miles ? kmh * 1000.0 * static_cast<double>(kMilesPerMetre) : kmh;
  const int number = saturatingTruncate(std::round(converted));
  std::string text;
  spellForAudio(std::to_string(number), kSpellQuantity, voice.spelling(), text);
  const std::string_view unitKey = miles ? kMilesPerHourWord : kKilometresPerHourWord;
  // With text-to-speech the plural word depends on the number; otherwise the form is picked by
  // whether the number is above 1, so 0 and 1 share one form.
  text += voice.textToSpeech ? pluralWord(configuration, static_cast<float>(number), unitKey)
                             : wordForm(configuration, unitKey, number > 1);
  return text;
}

}  // namespace

int64_t TsAdvisor::systemWallClock() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

float TsAdvisor::getSpeedLimitKmh(uint32_t storedLimit, std::string_view countryCode) const {
  // Only the low byte holds the limit. In a country listed in mileCountries it counts in mph and
  // is scaled by 1.6093, so 50 becomes 80.465 km/h.
  const auto limit = static_cast<float>(storedLimit & 0xFFu);
  const bool miles =
      std::find(mileCountries.begin(), mileCountries.end(), countryCode) != mileCountries.end();
  return miles ? limit * kKmPerMile : limit;
}

float TsAdvisor::getSegmentSpeedLimitKmh(const SegmentForMatching& segment) const {
  return getSpeedLimitKmh(segment.speedLimitCode, CountryCodeTable::codeOf(segment.countryCode));
}

void TsAdvisor::clearNavigationFlag() {
  // A zero time lets the next over-limit check speak its warning at once.
  lastSpeedWarningTime = 0;
}

void TsAdvisor::checkSpeedOnRoute(double speed, const std::shared_ptr<RouteItem>& item,
                                  int32_t replacingLimit) {
  if (!adviceEnabled || item == nullptr || !isMeasuredSpeed(speed)) {
    return;
  }
  // The country code field need not end in a zero byte; strnlen stops at the array's size.
  const std::string_view country(item->countryCode,
                                 strnlen(item->countryCode, sizeof item->countryCode));
  const double kmh = getSpeedLimitKmh(storedLimit(item->getSpeedLimit(), replacingLimit), country);
  // The item's urban flag picks the tolerance, and dividing the km/h limit by 3.6 gives m/s, so 90
  // km/h becomes 25 m/s.
  speedWarning(speed, item->isUrban() ? speedToleranceInCity : speedToleranceOutsideCity,
               kmh / kKmhPerMetrePerSecond);
}

void TsAdvisor::checkSpeedInFreeDrive(double speed, const SegmentForMatching& segment,
                                      int32_t replacingLimit) {
  if (!adviceEnabled || !isMeasuredSpeed(speed)) {
    return;
  }
  const double kmh = getSpeedLimitKmh(storedLimit(segment.speedLimitCode, replacingLimit),
                                      CountryCodeTable::codeOf(segment.countryCode));
  // The road's built-up-area class: any class but 0 lies in a city.
  const bool urban = segment.attributeBits6to7 != 0;
  speedWarning(speed, urban ? speedToleranceInCity : speedToleranceOutsideCity,
               kmh / kKmhPerMetrePerSecond);
}

void TsAdvisor::speedWarning(double speed, double tolerance, double limit) {
  engineLog(EngineLogModule::Advisor, "currentSpeed=%f, aboveSpeed=%f, speedLimit=%f", speed,
            tolerance, limit);
  // Stored even when warnings are off, because the speed placeholder of messages reads it.
  lastCheckedSpeed_ = speed;
  // With both tolerances off, the state is cleared silently and the slot is not told.
  if (warningsOff(speedToleranceInCity) && warningsOff(speedToleranceOutsideCity)) {
    speedExceeded = false;
    return;
  }
  // A limit of 0 means none. For example, with a limit of 25 m/s and a tolerance of 2, a speed of
  // 27.5 exceeds it but 27 does not.
  const bool exceeded = limit != 0.0 && !warningsOff(tolerance) && speed - limit > tolerance;
  if (!exceeded) {
    // The exchange means the all-clear goes out only on the change from exceeded to not exceeded.
    if (speedExceeded.exchange(false)) {
      sendSpeedExceeded(false, AdviceReport());
    }
    return;
  }
  engineLog(EngineLogModule::Advisor, "Speed Warning !!!\n");
  const int64_t now = wallClock.load()();
  const int64_t last = lastSpeedWarningTime;
  const AdviceVoice spoken = voice();
  if (spoken.configuration != nullptr &&
      (last == 0 || now - last > spoken.configuration->timeBetweenSpeedLimitWarnings())) {
    // Clamped to the int32_t range before it is stored.
    lastSpeedWarningTime = static_cast<int32_t>(std::clamp<int64_t>(now, INT32_MIN, INT32_MAX));
    const std::string* sentence =
        spoken.configuration->getValue(messageName(kOverSpeedLimitMessage));
    if (sentence != nullptr) {
      // A spoken warning is sent, flagged, even when the state was already exceeded.
      speedExceeded = true;
      sendSpeedExceeded(true, reportOf(*spoken.configuration, *sentence, true));
      return;
    }
  }
  // Without a spoken warning, the slot hears only the change to exceeded, with an empty report.
  if (!speedExceeded.exchange(true)) {
    sendSpeedExceeded(true, AdviceReport());
  }
}

std::string TsAdvisor::messagePlaceholderValue(const AdviceVoice& voice, int32_t code,
                                               int32_t speedLimitKmh) const {
  const std::shared_ptr<TsAdvice> advice = currentAdvice.load();
  // Without current advice, the distance and time to the destination count as 0.
  const int32_t toDestination = advice != nullptr ? advice->info.distanceToDestination : 0;
  const int32_t timeToGo = advice != nullptr ? advice->info.timeToDestination : 0;
  switch (code) {
    case kMessageDistance:
      return distanceText(voice, toDestination);
    case kMessageTimeToDestination:
      return timeForAudio(voice, timeToGo, false, false);
    case kMessageHourAtDestination:
      return arrivalTimeForAudio(voice, wallClock.load()(), timeToGo);
    case kMessageSpeed: {
      const double speed = lastCheckedSpeed_;
      // A NaN speed gives no text; otherwise the m/s value is turned into km/h.
      return std::isnan(speed) ? std::string() : speedText(voice, speed * kKmhPerMetrePerSecond);
    }
    case kMessageSpeedLimit:
      // Only the low 16 bits carry the limit; a limit that is no speed says nothing.
      if (const auto kmh = static_cast<int16_t>(speedLimitKmh & 0xFFFF); kmh > 0) {
        return speedText(voice, kmh);
      }
      return {};
    default:
      return {};
  }
}

void TsAdvisor::saySpeedLimit(int32_t kind, int32_t value) {
  const std::string_view key = messageName(kind);
  const AdviceVoice spoken = voice();
  if (key.empty() || spoken.configuration == nullptr) {
    return;
  }
  const std::string* sentence = spoken.configuration->getValue(key);
  if (sentence == nullptr) {
    return;
  }
  // Pieces starting with '$' are placeholders; every other piece is copied as it is.
  std::vector<std::string> pieces = splitTemplate(*sentence);
  if (pieces.empty()) {
    pieces.push_back(*sentence);
  }
  std::string result;
  for (const std::string& piece : pieces) {
    if (piece.empty() || piece.front() != '$') {
      result += piece;
      continue;
    }
    const int32_t code = messagePlaceholderCode(piece);
    if (code < 0) {
      // An unknown placeholder drops the whole message.
      return;
    }
    const std::string placeholderValue = messagePlaceholderValue(spoken, code, value);
    // An empty value adds nothing, not even its '|' separator.
    if (!placeholderValue.empty()) {
      result += placeholderValue;
      result += '|';
    }
  }
  if (!result.empty()) {
    sendToNewAdviceSlot(reportOf(*spoken.configuration, result, true));
  }
}

void TsAdvisor::buildPoiWarning(const std::string& key, int32_t metres) {
  const AdviceVoice spoken = voice();
  if (spoken.configuration == nullptr) {
    return;
  }
  const std::string* sentence = spoken.configuration->getValue(key);
  // A speed camera warning with no sentence under its own key falls back to the sentence stored
  // under kMessageWords[10].
  if (sentence == nullptr && key == kSpeedCameraWarningName) {
    sentence = spoken.configuration->getValue(kMessageWords[10]);
  }
  if (sentence == nullptr) {
    return;
  }
  std::string result = *sentence;
  if (const std::size_t dollar = sentence->find('$'); dollar != std::string::npos) {
    // Only the first placeholder is replaced. For example, "In $dist|ahead" becomes "In " + "|" +
    // the distance tokens + "|ahead".
    result = sentence->substr(0, dollar) + '|' + distanceText(spoken, metres);
    // The placeholder's name is dropped whatever it is; the sentence goes on after it.
    if (const std::size_t rest = sentence->find('|', dollar); rest != std::string::npos) {
      result.append(*sentence, rest);
    }
  }
  if (!result.empty()) {
    sendToNewAdviceSlot(reportOf(*spoken.configuration, result, true));
  }
}

std::string TsAdvisor::formatDistanceForDisplay(int32_t metres) const {
  int32_t unit = measurementUnit;
  std::string text;
  // The unit is copied into a local first, so formatDistance works on the copy and not on
  // measurementUnit.
  formatDistance(metres, unit, &text, true);
  return text;
}
