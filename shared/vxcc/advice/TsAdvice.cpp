/*
 * Builds one advice from a maneuver description. Templates chosen for the voice are expanded into
 * tokens, spoken text and display text, the crossing is measured on the route, and a priority is
 * derived from the distance to the maneuver. appendCombined extends the same tokens and spoken
 * text with a following maneuver.
 */
#include "shared/vxcc/advice/TsAdvice.h"

#include <stdexcept>
#include <string_view>

#include "shared/vxcc/advice/AdviceExpansion.h"
#include "shared/vxcc/advice/config/AudioSentence.h"
#include "shared/vxcc/advice/crossings/AdviceTokens.h"
#include "shared/vxcc/advice/crossings/TsVisualAdvice.h"

namespace {

constexpr int32_t kPriorityDistance = 500;

// Shrinks each run of blanks to one, but unlike the spoken form keeps a single blank at either
// end.
std::string collapseBlanks(std::string_view text) {
  std::string collapsed;
  collapsed.reserve(text.size());
  for (const char c : text) {
    if (c != ' ' || collapsed.empty() || collapsed.back() != ' ') {
      collapsed += c;
    }
  }
  return collapsed;
}

}  // namespace

TsAdvice::TsAdvice(const AdviceVoice& voice, const AdviceInfo& description, CRoute* adviceRoute)
    : info(description), audioAdvice(std::make_shared<TsAudioAdvice>()), route(adviceRoute) {
  const TsAdvisorConfiguration& configuration = *voice.configuration;
  const AdviceText sentence = adviceSentence(voice, info);
  const AdviceText displaySentence = webSentence(configuration, info);
  if (sentence == nullptr) {
    return;
  }
  std::string display;
  if (displaySentence != nullptr) {
    display = expandTemplate(voice, *displaySentence, info);
  }
  // isLast is set before the tokens are expanded so that their expansion sees it; the display text
  // was already expanded without it.
  if (sentence->find('@') != std::string::npos) {
    info.isLast = true;
  }
  const std::string tokens = expandTemplate(voice, *sentence, info);
  audioText = spokenTextOfTokens(configuration, tokens);
  displayText = collapseBlanks(plainTextOfTokens(configuration, display));
  splitAdviceTokens(audioAdvice->tokens, tokens, false);
  if (route != nullptr && info.maneuverIndex >= 0) {
    const TurnContext context{route, &configuration.angleIntervals()};
    // An out_of_range during measuring leaves the advice without a crossing instead of failing its
    // construction.
    try {
      visualAdvice = std::make_shared<TsVisualAdvice>(
          info, static_cast<std::size_t>(info.maneuverIndex), context);
    } catch (const std::out_of_range&) {
      visualAdvice.reset();
    }
  }
  priority = priorityAt(info.distanceToManeuver);
}

void TsAdvice::appendCombined(const AdviceVoice& voice, const AdviceInfo& following) {
  const TsAdvisorConfiguration& configuration = *voice.configuration;
  const AdviceText sentence = combineSentence(configuration, info, following);
  if (sentence == nullptr || audioAdvice == nullptr) {
    return;
  }
  const std::string tokens = expandTemplate(voice, *sentence, following);
  splitAdviceTokens(audioAdvice->tokens, tokens, true);
  // The added blank keeps the two sentences apart, and re-forming the spoken text squeezes any
  // blanks doubled at the join.
  audioText += ' ';
  audioText = spokenTextOfTokens(configuration, audioText + tokens);
}

int16_t TsAdvice::priorityAt(int32_t distanceToManeuver) {
  if (distanceToManeuver < 0) {
    return 100;
  }
  if (distanceToManeuver > kPriorityDistance) {
    return 0;
  }
  // Uses integer division: 250 m gives 100 - 50 = 50, and 3 m gives 100.
  return static_cast<int16_t>(100 - distanceToManeuver / 5);
}
