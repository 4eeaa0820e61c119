#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/vxcc/advice/AdviceInfo.h"
#include "shared/vxcc/advice/config/AdviceVoice.h"
#include "shared/vxcc/advice/config/TsAdvisorConfiguration.h"

class RouteItem;

// The pieces of spoken sentences the configuration supplies: which template an advice says
// at its distance, the piece that joins two maneuvers close together, word forms, number and
// distance texts and compass words. Absent entries give none (or an empty word), and the
// caller leaves the piece out.

// The template of the advice's stage, none when the configuration lacks it. Clears the
// info's sentenceFlag. Beyond the far distance during guidance the advice becomes one of
// carrying straight on: said as such when the maneuver is beyond "maxDistance" or the advance
// is no location update, else with the first-stage template of its former type.
AdviceText adviceSentence(const AdviceVoice& voice, AdviceInfo& info);
// The value of the advice type's word with "_pweb".
AdviceText webSentence(const TsAdvisorConfiguration& configuration, const AdviceInfo& info);
// The value of the bare word of an advice type.
AdviceText typeSentence(const TsAdvisorConfiguration& configuration, int32_t type);
// The piece that joins an advice to the following one: '|', the value of "combine" and the
// first advice's combine mode, '|', the value of the following type's word with "_combine".
// None without a combine mode or when either value is absent.
AdviceText combineSentence(const TsAdvisorConfiguration& configuration, const AdviceInfo& first,
                           const AdviceInfo& following);

// How close two maneuvers must be to be said in one sentence, by the road categories of
// items `index` and `index + 1` and the area of the first.
struct CombineThresholds {
  int16_t first = 0;
  int16_t second = 0;
};
// None when either item is missing, either key is absent or either value is 0.
std::optional<CombineThresholds> combineThresholds(
    const TsAdvisorConfiguration& configuration, std::span<const std::shared_ptr<RouteItem>> items,
    std::size_t index);

// A value holds a singular and a plural form, split at the first blank or '|': without
// `rest` the first form (the whole value without separator), with it what follows the
// separators (empty without separator). Empty when the key is absent.
std::string wordForm(const TsAdvisorConfiguration& configuration, std::string_view key, bool rest);
// The word form of the configured measurement unit's short unit key.
std::string unitWord(const TsAdvisorConfiguration& configuration, bool rest);
// The word form of kilometres, or of miles when the unit is imperial.
std::string longUnitWord(const TsAdvisorConfiguration& configuration, bool rest);
// The word for `count` of the key: by the key's plural rules when it has any (empty when none
// matches), else its plural form from 1.1 on.
std::string pluralWord(const TsAdvisorConfiguration& configuration, float count,
                       std::string_view key);
// The compass word of orientation 1 to 4 with the closed suffix.
AdviceText orientationWord(const TsAdvisorConfiguration& configuration, int32_t orientation);

// The number of a distance in `unit` (a DistanceUnit), '_' and the word.
std::string numberText(const AdviceVoice& voice, int32_t unit, float number, std::string_view word);
// The spoken text of a distance in metres in the configured unit: the dictionary's value for
// the number and its word when it has one, else the number and word as text for speech, or
// the number's tokens followed by the word for sound files.
std::string distanceText(const AdviceVoice& voice, int32_t metres);
// The dictionary text of a distance: the whole number, '_' and the unit word, or the
// dictionary's value for that key.
std::string distanceKey(const TsAdvisorConfiguration& configuration, int32_t metres);

// A template cut into literal pieces and placeholders: each '$' ends a literal piece, kept
// even when empty, and starts a placeholder that runs to the next '|', ')' or the end; a
// bracket right after '$' and its closing one are dropped. A non-empty literal rest ends it.
std::vector<std::string> splitTemplate(std::string_view sentence);

// The placeholders of message templates and their codes.
inline constexpr int32_t kMessageDistance = 0;
inline constexpr int32_t kMessageTimeToDestination = 1;
inline constexpr int32_t kMessageHourAtDestination = 2;
inline constexpr int32_t kMessageSpeed = 3;
inline constexpr int32_t kMessageSpeedLimit = 4;
// The code of a message placeholder, its letter case ignored; -1 for other names.
int32_t messagePlaceholderCode(std::string_view name);
// The template key of message 1 to 12; empty for other numbers.
std::string_view messageName(int32_t message);

// Every occurrence of the pattern replaced, searching on after each replacement; an empty
// pattern changes nothing.
std::string replaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement);
