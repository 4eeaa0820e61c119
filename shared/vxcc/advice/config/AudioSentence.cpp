/*
 * Builds the configurable pieces of spoken advice. It assembles dictionary keys from advice-type
 * words, stage numbers, unit names, combine modes and road categories, then looks them up in
 * TsAdvisorConfiguration; an absent key gives null or an empty string. A distance takes one path:
 * spokenDistance rounds it with formatDistance in spoken mode, saidCount picks the count that
 * decides the word form, pluralWord or wordForm picks the unit word, numberText writes the number,
 * and distanceText looks that text up or falls back to the raw text or spelled tokens.
 * adviceSentence is the one function here that writes to its AdviceInfo.
 */
#include "shared/vxcc/advice/config/AudioSentence.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "shared/vxcc/advice/config/AdviceType.h"
#include "shared/vxcc/advice/config/AdviceUnits.h"
#include "shared/vxcc/advice/config/AdviceWords.h"
#include "shared/vxcc/advice/config/DistanceFormat.h"
#include "shared/vxcc/advice/config/SpellForAudio.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/base/text/DecimalNumber.h"
#include "shared/vxcc/base/text/TextUtils.h"
#include "shared/vxcc/router/route/RouteSegment.h"

namespace {

constexpr std::string_view kCarryStraightWord = "carry_straight";
// Counts this close to a plural rule's bound count as the bound.
constexpr double kPluralTolerance = 0.01;
// From this much above one a count takes the plural form.
constexpr double kPluralFrom = 0.1;
// Text-to-speech says kilometres below this with a decimal.
constexpr float kDecimalKilometresBelow = 3.0f;

// The index of each name is the code messagePlaceholderCode returns, so this order has to match
// kMessageDistance through kMessageSpeedLimit (0 to 4).
constexpr std::array<std::string_view, 5> kMessagePlaceholders{
    "$distance", "$time_to_dest", "$hour_at_dest", "$speed", "$speed_limit"};

// Copies the configured value into a new shared string, or gives null when the key is absent.
AdviceText valueOf(const TsAdvisorConfiguration& configuration, std::string_view key) {
  const std::string* value = configuration.getValue(key);
  return value != nullptr ? std::make_shared<const std::string>(*value) : nullptr;
}

// Stage keys end in "_P" and the stage number, e.g. stage 2 appends "_P2".
std::string stageKey(std::string_view typeWord, int32_t stage) {
  return std::string(typeWord) + "_P" + std::to_string(stage);
}

bool pluralRuleMatches(const PluralRule& rule, double count) {
  const double lower = rule.lower;
  if (rule.upper == PluralRule::kSingleValue) {
    return std::abs(count - lower) < kPluralTolerance;
  }
  const double upper = rule.upper;
  if (count < lower) {
    return lower - count < kPluralTolerance;
  }
  return count < upper && upper - count >= kPluralTolerance;
}

// The configured unit's rounding of a spoken distance; `unit` becomes the number's unit.
float spokenDistance(const TsAdvisorConfiguration& configuration, int32_t metres, int32_t& unit) {
  // formatDistance reads `unit` as the measurement system and overwrites it with the distance
  // unit, so it must be set first; a null text with display off gives the coarser spoken rounding.
  unit = configuration.measurementUnit();
  return formatDistance(metres, unit, nullptr, false);
}

std::string wholeNumberText(float number, std::string_view word) {
  std::array<char, 64> digits{};
  // Flooring before "%.0f" keeps printf from rounding up: 2.7 gives "2_" followed by the word, not
  // "3_".
  std::snprintf(digits.data(), digits.size(), "%.0f", std::floor(static_cast<double>(number)));
  std::string text(digits.data());
  text += '_';
  text += word;
  return text;
}

// The count numberText says a distance's number as; its word form follows that count, so
// that 1.05 km is said "1 kilometer" and 3.1 miles "3 miles".
float saidCount(const AdviceVoice& voice, int32_t unit, float number) {
  // Same test as numberText's decimal branch, so the word agrees with what is said: 2.46 km gives
  // 2.5, while 1.05 km (only 0.05 above one) and 3.1 mi fall back to the floor, 1 and 3.
  const bool decimal = voice.textToSpeech && !voice.configuration->imperial() &&
                       unit == kUnitKilometres && number < kDecimalKilometresBelow &&
                       static_cast<double>(number) - 1.0 >= kPluralFrom;
  return decimal ? std::round(number * 10.0f) / 10.0f : std::floor(number);
}

}  // namespace

AdviceText adviceSentence(const AdviceVoice& voice, AdviceInfo& info) {
  // Cleared on every call, whatever branch follows.
  info.sentenceFlag = false;
  const TsAdvisorConfiguration& configuration = *voice.configuration;
  const int32_t distance = info.distanceToManeuver;
  std::string key;
  if (distance > info.farDistance && voice.adviceListComplete) {
    // Read before the type is overwritten, since afterwards the name would be that of carrying
    // straight.
    const std::string_view formerWord = adviceTypeName(info.type);
    info.type = kAdviceCarryStraight;
    // Compared unsigned, so a negative maxDistance is never exceeded by a non-negative distance.
    const bool beyondMaxDistance =
        static_cast<uint32_t>(distance) > static_cast<uint32_t>(configuration.maxDistance());
    if (beyondMaxDistance || !voice.locationMode) {
      key = kCarryStraightWord;
    } else if (!formerWord.empty()) {
      // A former type with no name leaves the key empty and the result null.
      key = stageKey(formerWord, 1);
    }
  } else if (info.type == kAdviceCarryStraight) {
    key = kCarryStraightWord;
  } else if (const std::string_view word = adviceTypeName(info.type); !word.empty()) {
    // Near is tested first, so with near 200 and middle 800 a distance of 150 takes stage 3, 500
    // stage 2 and 1200 stage 1.
    const int32_t stage = distance <= info.nearDistance     ? 3
                          : distance <= info.middleDistance ? 2
                                                            : 1;
    key = stageKey(word, stage);
  }
  // An empty key skips the lookup and gives null.
  return key.empty() ? nullptr : valueOf(configuration, key);
}

AdviceText webSentence(const TsAdvisorConfiguration& configuration, const AdviceInfo& info) {
  const std::string_view word = adviceTypeName(info.type);
  // A type without a name gives null without a lookup.
  return word.empty() ? nullptr : valueOf(configuration, std::string(word) + "_pweb");
}

AdviceText typeSentence(const TsAdvisorConfiguration& configuration, int32_t type) {
  const std::string_view word = adviceTypeName(type);
  return word.empty() ? nullptr : valueOf(configuration, word);
}

AdviceText combineSentence(const TsAdvisorConfiguration& configuration, const AdviceInfo& first,
                           const AdviceInfo& following) {
  // Combine mode 0 means the advice is said alone.
  if (first.combineMode == 0) {
    return nullptr;
  }
  // The join key is kCombineWord followed by the mode's digits, e.g. mode 2 appends "2".
  const std::string* join =
      configuration.getValue(std::string(kCombineWord) + std::to_string(first.combineMode));
  const std::string_view followingWord = adviceTypeName(following.type);
  if (join == nullptr || followingWord.empty()) {
    return nullptr;
  }
  const std::string* piece =
      configuration.getValue(std::string(followingWord) + '_' + std::string(kCombineWord));
  if (piece == nullptr) {
    return nullptr;
  }
  // Each part is preceded by '|', giving "|join|piece".
  return std::make_shared<const std::string>('|' + *join + '|' + *piece);
}

std::optional<CombineThresholds> combineThresholds(
    const TsAdvisorConfiguration& configuration, std::span<const std::shared_ptr<RouteItem>> items,
    std::size_t index) {
  // The size test comes after index < size, so the unsigned subtraction cannot wrap; two items are
  // needed from index on.
  if (index >= items.size() || items.size() - index < 2 || items[index] == nullptr ||
      items[index + 1] == nullptr) {
    return std::nullopt;
  }
  const RouteItem& item = *items[index];
  const RouteItem& next = *items[index + 1];
  // Keys are the two category letters joined by '_', then "_Combine", the threshold number 1 or 2
  // and the area word of the first item.
  const std::string stem = std::string(roadCategoryLetter(item.getOsmType())) + '_' +
                           std::string(roadCategoryLetter(next.getOsmType())) + "_Combine";
  const std::string area = '_' + std::string(item.isUrban() ? kCityWord : kOutsideWord);
  const std::string* first = configuration.getValue(stem + '1' + area);
  const std::string* second = configuration.getValue(stem + '2' + area);
  if (first == nullptr || second == nullptr) {
    return std::nullopt;
  }
  const auto as16Bits = [](const std::string& value) {
    // Out-of-range values saturate instead of wrapping: 40000 becomes 32767.
    return static_cast<int16_t>(std::clamp<int32_t>(parseLeadingInteger(value),
                                                    std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
  };
  const CombineThresholds thresholds{as16Bits(*first), as16Bits(*second)};
  // A zero in either value disables combining for the pair.
  if (thresholds.first == 0 || thresholds.second == 0) {
    return std::nullopt;
  }
  return thresholds;
}

std::string wordForm(const TsAdvisorConfiguration& configuration, std::string_view key, bool rest) {
  const std::string* value = configuration.getValue(key);
  if (value == nullptr) {
    return {};
  }
  const std::string_view forms = *value;
  // Runs of blanks and bars after the first separator are skipped: a value "mile | miles" gives
  // "mile" without rest and "miles" with it.
  const std::size_t separator = forms.find_first_of(" |");
  if (!rest) {
    return std::string(forms.substr(0, separator));
  }
  // With rest but no separator the value has only one form, so the rest is empty.
  if (separator == std::string_view::npos) {
    return {};
  }
  const std::size_t plural = forms.find_first_not_of(" |", separator);
  return plural == std::string_view::npos ? std::string() : std::string(forms.substr(plural));
}

std::string unitWord(const TsAdvisorConfiguration& configuration, bool rest) {
  return wordForm(configuration, unitName(configuration.measurementUnit()), rest);
}

std::string longUnitWord(const TsAdvisorConfiguration& configuration, bool rest) {
  return wordForm(configuration, unitName(configuration.imperial() ? kUnitMiles : kUnitKilometres),
                  rest);
}

std::string pluralWord(const TsAdvisorConfiguration& configuration, float count,
                       std::string_view key) {
  const auto rules = configuration.plurals().find(key);
  if (rules == configuration.plurals().end()) {
    // Without rules the plural starts 0.1 above one: 1.05 is singular, 1.5 plural.
    return wordForm(configuration, key, static_cast<double>(count) - 1.0 >= kPluralFrom);
  }
  // Rules are tried in configured order and the first match wins; when none matches the word is
  // empty.
  for (const PluralRule& rule : rules->second) {
    if (pluralRuleMatches(rule, count)) {
      return rule.text;
    }
  }
  return {};
}

AdviceText orientationWord(const TsAdvisorConfiguration& configuration, int32_t orientation) {
  const std::string_view name = orientationName(orientation);
  // An orientation without a name gives null without a lookup; a found word gets closedSufix
  // appended.
  const std::string* word = name.empty() ? nullptr : configuration.getValue(name);
  return word != nullptr ? std::make_shared<const std::string>(*word + configuration.closedSufix())
                         : nullptr;
}

std::string numberText(const AdviceVoice& voice, int32_t unit, float number,
                       std::string_view word) {
  const TsAdvisorConfiguration& configuration = *voice.configuration;
  // Only text-to-speech with metric kilometres below 3 says a decimal; everything else is the
  // floored whole number.
  if (!voice.textToSpeech || configuration.imperial() || unit != kUnitKilometres ||
      number >= kDecimalKilometresBelow) {
    return wholeNumberText(number, word);
  }
  std::string text;
  // Counts less than 0.1 above one are said as a whole number: 1.05 gives "1".
  if (static_cast<double>(number) - 1.0 < kPluralFrom) {
    text = std::to_string(saturatingTruncate(number));
  } else {
    std::array<char, 64> digits{};
    // One decimal, e.g. 2.46 gives "2.5". It becomes "2,5" when the comma key is present at all,
    // whatever its value.
    std::snprintf(digits.data(), digits.size(), "%.1f", static_cast<double>(number));
    text = digits.data();
    if (configuration.getValue(kUseCommaSeparatorKey) != nullptr) {
      if (const std::size_t point = text.find('.'); point != std::string::npos) {
        text[point] = ',';
      }
    }
  }
  text += '_';
  text += word;
  return text;
}

std::string distanceText(const AdviceVoice& voice, int32_t metres) {
  const TsAdvisorConfiguration& configuration = *voice.configuration;
  int32_t unit = 0;
  const float number = spokenDistance(configuration, metres, unit);
  const std::string_view unitKey = unitName(unit);
  // The word form follows the count actually said, not the rounded distance.
  const float said = saidCount(voice, unit, number);
  // Sound files take the plural from 2 on; text-to-speech uses the key's plural rules.
  const std::string word = voice.textToSpeech ? pluralWord(configuration, said, unitKey)
                                              : wordForm(configuration, unitKey, said >= 2.0f);
  // numberText gets the unrounded number and applies the same rounding as saidCount.
  std::string text = numberText(voice, unit, number, word);
  // The number-and-word text is itself a dictionary key, and a value found there replaces it.
  if (const std::string* value = configuration.getValue(text)) {
    return *value;
  }
  if (voice.textToSpeech) {
    return text;
  }
  std::string tokens;
  // Only the number before the first '_' is spelled into tokens; the word is appended after them
  // unchanged.
  spellForAudio(std::string_view(text).substr(0, text.find('_')), kSpellQuantity, voice.spelling(),
                tokens);
  tokens += word;
  return tokens;
}

std::string distanceKey(const TsAdvisorConfiguration& configuration, int32_t metres) {
  int32_t unit = 0;
  const float number = spokenDistance(configuration, metres, unit);
  // Always a whole number, plural from 2 on, with no text-to-speech decimals; the key text is also
  // the fallback when the dictionary lacks it.
  const std::string text =
      wholeNumberText(number, wordForm(configuration, unitName(unit), number >= 2.0f));
  const std::string* value = configuration.getValue(text);
  return value != nullptr ? *value : text;
}

// "Go $(dist) now" gives "Go ", "$dist" and " now". In "x$a|y" the '|' is not consumed and starts
// the literal "|y". A template starting with '$' begins with an empty literal.
std::vector<std::string> splitTemplate(std::string_view sentence) {
  std::vector<std::string> pieces;
  std::string literal;
  std::size_t i = 0;
  while (i < sentence.size()) {
    if (sentence[i] != '$') {
      literal += sentence[i++];
      continue;
    }
    pieces.push_back(std::move(literal));
    literal.clear();
    ++i;
    if (i < sentence.size() && sentence[i] == '(') {
      ++i;
    }
    // find_first_of gives npos when neither stop character follows, and min turns that into the
    // end of the sentence.
    const std::size_t end = std::min(sentence.find_first_of("|)", i), sentence.size());
    pieces.push_back('$' + std::string(sentence.substr(i, end - i)));
    i = end;
    if (i < sentence.size() && sentence[i] == ')') {
      ++i;
    }
  }
  if (!literal.empty()) {
    pieces.push_back(std::move(literal));
  }
  return pieces;
}

int32_t messagePlaceholderCode(std::string_view name) {
  for (std::size_t code = 0; code < kMessagePlaceholders.size(); ++code) {
    // Names are compared with their '$', as splitTemplate keeps it on each placeholder.
    if (equalIgnoringCase(name, kMessagePlaceholders[code])) {
      return static_cast<int32_t>(code);
    }
  }
  return -1;
}

std::string_view messageName(int32_t message) {
  // Message numbers are 1-based: message 1 is kMessageWords[0].
  if (message < 1 || static_cast<std::size_t>(message) > kMessageWords.size()) {
    return {};
  }
  return kMessageWords[static_cast<std::size_t>(message) - 1];
}

std::string replaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement) {
  std::string result(text);
  if (pattern.empty()) {
    return result;
  }
  std::size_t from = result.find(pattern);
  while (from != std::string::npos) {
    result.replace(from, pattern.size(), replacement);
    // Searching resumes after the inserted text, so a replacement that contains the pattern is not
    // replaced again and the loop ends: replacing "a" by "aa" in "aa" gives "aaaa".
    from = result.find(pattern, from + replacement.size());
  }
  return result;
}
