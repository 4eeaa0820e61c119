/*
 * Turns an advice sentence template into display or speech text. Each "$name" or "$(name)"
 * placeholder is replaced with a value drawn from the maneuver info and the voice's configuration.
 * expandTemplate scans the sentence and sends known placeholders to expandPlaceholder and other
 * names to otherNameTokens. A skipping flag shared between them lets a has-placeholder drop the
 * text after it until a placeholder clears the flag. Names and references end with a '|' separator
 * and, for speech, pass through the configuration's word rules.
 */
#include "shared/vxcc/advice/AdviceExpansion.h"

#include "shared/vxcc/advice/config/AdviceDirection.h"
#include "shared/vxcc/advice/config/AdvicePlaceholders.h"
#include "shared/vxcc/advice/config/AdviceType.h"
#include "shared/vxcc/advice/config/AdviceUnits.h"
#include "shared/vxcc/advice/config/AdviceWords.h"
#include "shared/vxcc/advice/config/AudioSentence.h"
#include "shared/vxcc/advice/config/SpellForAudio.h"

namespace {

// expandPlaceholder switches on these codes from placeholderCode; expandTemplate treats a negative
// code as no placeholder.
enum PlaceholderCode : int32_t {
  kDistance = 0,
  kUnit = 1,
  kDirection = 2,
  kDirection2 = 3,
  kDirectionWeb = 4,
  kHasRef = 5,
  kRef = 6,
  kHasNameOrRef = 7,
  kNameOrRef = 8,
  kStopIgnore = 9,
  kRoundaboutExit = 10,
  kHasHwayExitNumber = 11,
  kHwayExitNumber = 12,
  kSide = 13,
  kSide2 = 14,
  kSideNoExit = 15,
  kOrientation = 16,
  kHasName = 17,
  kName = 18,
  kDistanceNb = 19,
};

// A text counts only when it is set and non-empty, so an empty street name counts as missing.
bool present(const AdviceText& text) {
  return text != nullptr && !text->empty();
}

// A missing key gives an empty string, so the placeholder adds nothing.
std::string valueOf(const AdviceVoice& voice, std::string_view key) {
  const std::string* value = voice.configuration->getValue(key);
  return value == nullptr ? std::string() : *value;
}

// The key is the word plus the suffix, such as a direction's name followed by "_2". An empty word
// gives nothing, without a lookup.
std::string variantOf(const AdviceVoice& voice, std::string_view word, std::string_view suffix) {
  if (word.empty()) {
    return {};
  }
  std::string key(word);
  key += suffix;
  return valueOf(voice, key);
}

// For speech the word rules of the placeholder fit a name or number into its sentence; the
// closing '|' stays outside what they see.
std::string withWordRules(const AdviceVoice& voice, int32_t code, std::string tokens) {
  // Display text is returned unchanged.
  if (!voice.textToSpeech) {
    return tokens;
  }
  if (!tokens.empty() && tokens.back() == '|') {
    tokens.pop_back();
  }
  voice.configuration->syntaxRules().apply(code, tokens);
  tokens += '|';
  return tokens;
}

// The separator is added so that names end the same way spelled references do.
std::string nameTokens(const AdviceVoice& voice, int32_t code, const std::string& name) {
  return withWordRules(voice, code, name + '|');
}

std::string referenceTokens(const AdviceVoice& voice, int32_t code, const std::string& reference) {
  return withWordRules(voice, code, spellReference(voice, reference));
}

// Exit 3 looks up "3" plus the exit key ending; without a configured value the bare digits are
// spoken.
std::string roundaboutExitTokens(const AdviceVoice& voice, int32_t exit) {
  const std::string number = std::to_string(exit);
  const std::string* value = voice.configuration->getValue(number + std::string(kExitKeyEnding));
  return value == nullptr ? number : *value;
}

// What the running expansion gives for a name that is no placeholder: a key whose value
// names a side placeholder stands for its side variant; every other key gives nothing.
std::string otherNameTokens(const AdviceVoice& voice, const std::string& name,
                            const AdviceInfo& info) {
  const std::string* value = voice.configuration->getValue(name);
  if (value == nullptr) {
    return {};
  }
  // Such a key is looked up again as the key, then '_', then the side name.
  const int32_t code = placeholderCode(*value);
  if (code != kSide && code != kSideNoExit) {
    return {};
  }
  return variantOf(voice, name + '_', sideName(info.onRight ? 1 : 0));
}

}  // namespace

// The spelled form always ends in '|', added here when the speller did not add one.
std::string spellReference(const AdviceVoice& voice, std::string_view reference) {
  std::string tokens;
  spellForAudio(reference, kSpellReference, voice.spelling(), tokens);
  if (tokens.empty() || tokens.back() != '|') {
    tokens += '|';
  }
  return tokens;
}

// Metric distances under 1000 m use the short unit word, plural above 1 m, and from 1000 m the
// long word, plural from 2000 m. Other settings switch to the long word at one mile (1609.344 m)
// and make it plural at two (3218.688 m), so 2000 m gives the singular long word.
std::string unitToken(const AdviceVoice& voice, const AdviceInfo& info) {
  const TsAdvisorConfiguration& configuration = *voice.configuration;
  const int32_t metres = info.distanceToManeuver;
  if (configuration.measurementUnit() == kMeasurementMetric) {
    return metres >= 1000 ? longUnitWord(configuration, metres >= 2000)
                          : unitWord(configuration, metres > 1);
  }
  return metres < 1609.344 ? unitWord(configuration, metres > 1)
                           : longUnitWord(configuration, metres >= 3218.688);
}

std::string expandPlaceholder(const AdviceVoice& voice, int32_t code, const AdviceInfo& info,
                              bool& skipping) {
  // While skipping, only the placeholders that can end the skip are evaluated; all others answer
  // nothing and leave skipping set.
  if (skipping && code != kRef && code != kNameOrRef && code != kStopIgnore && code != kName) {
    return {};
  }
  const std::string_view side = sideName(info.onRight ? 1 : 0);
  switch (code) {
    case kDistance:
      return distanceText(voice, info.distanceToManeuver);
    case kUnit:
      return unitToken(voice, info);
    case kDirection:
      return variantOf(voice, directionName(info.direction), "");
    case kDirection2:
      return variantOf(voice, directionName(info.direction), "_2");
    case kDirectionWeb:
      return variantOf(voice, directionName(info.direction), "_web");
    case kHasRef:
      // Has-placeholders output nothing; they only decide whether the text after them is kept.
      skipping = !present(info.nextReference);
      return {};
    case kRef:
      skipping = false;
      return present(info.nextReference) ? referenceTokens(voice, code, *info.nextReference)
                                         : std::string();
    case kHasNameOrRef:
      skipping = !present(info.nextStreetName) && !present(info.nextReference);
      return {};
    case kNameOrRef:
      skipping = false;
      if (present(info.nextStreetName)) {
        return nameTokens(voice, code, *info.nextStreetName);
      }
      return present(info.nextReference) ? referenceTokens(voice, code, *info.nextReference)
                                         : std::string();
    case kStopIgnore:
      skipping = false;
      return {};
    case kRoundaboutExit:
      return roundaboutExitTokens(voice, info.roundaboutExit);
    case kSide:
      // For a motorway exit that has a number, the side placeholder speaks that number, spelled as
      // a reference.
      if (info.type == kAdviceMotorwayExit && present(info.exitNumber)) {
        skipping = false;
        return referenceTokens(voice, code, *info.exitNumber);
      }
      return variantOf(voice, side, "");
    case kSide2:
      return variantOf(voice, side, "_2");
    case kSideNoExit:
      return variantOf(voice, side, "");
    case kOrientation:
      // A zero orientation drops the text after it until a placeholder clears skipping.
      if (info.orientation == 0) {
        skipping = true;
        return {};
      }
      if (const AdviceText word = orientationWord(*voice.configuration, info.orientation)) {
        return *word;
      }
      return {};
    case kHasName:
      skipping = !present(info.nextStreetName);
      return {};
    case kName:
      skipping = false;
      return present(info.nextStreetName) ? nameTokens(voice, code, *info.nextStreetName)
                                          : std::string();
    case kDistanceNb:
      return distanceKey(*voice.configuration, info.distanceToManeuver);
    default:
      // The motorway exit number placeholders say nothing and never stop.
      return {};
  }
}

// '@' characters never reach the output, and text outside placeholders is kept only while not
// skipping.
std::string expandTemplate(const AdviceVoice& voice, std::string_view sentence,
                           const AdviceInfo& info) {
  std::string out;
  bool skipping = false;
  std::size_t at = 0;
  while (at < sentence.size()) {
    const char c = sentence[at];
    if (c != '$') {
      if (!skipping && c != '@') {
        out += c;
      }
      ++at;
      continue;
    }
    std::size_t begin = at + 1;
    if (begin < sentence.size() && sentence[begin] == '(') {
      ++begin;
    }
    // In "$(X)|a" the name is "$X", the ')' is consumed and the '|' is then copied as plain text.
    // With no closing mark the name runs to the end of the sentence.
    std::size_t end = sentence.find_first_of("|)", begin);
    if (end == std::string_view::npos) {
      end = sentence.size();
    }
    std::string name("$");
    name += sentence.substr(begin, end - begin);
    // A closing ')' belongs to the name; a '|' separates its value from what follows.
    at = end < sentence.size() && sentence[end] == ')' ? end + 1 : end;
    const int32_t code = placeholderCode(name);
    if (code >= 0) {
      // The value is appended only if skipping is off after the call, so a placeholder that clears
      // skipping keeps its own value.
      const std::string value = expandPlaceholder(voice, code, info, skipping);
      if (!skipping) {
        out += value;
      }
    } else if (!skipping) {
      out += otherNameTokens(voice, name, info);
    }
  }
  return out;
}
