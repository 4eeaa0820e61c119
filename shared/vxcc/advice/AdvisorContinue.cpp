/*
 * Builds a spoken continue advice for a stretch of road and queues it in pendingReports for the
 * advisor to send later. It does this only when the voice's englishUS flag is set and a
 * configuration is loaded.
 */
#include <cmath>

#include "shared/vxcc/advice/AdviceExpansion.h"
#include "shared/vxcc/advice/PlainTextOfTokens.h"
#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/advice/config/AdviceType.h"
#include "shared/vxcc/advice/config/AudioSentence.h"
#include "shared/vxcc/advice/crossings/AdviceTokens.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"

bool TsAdvisor::announceContinue(const AdviceVoice& voice, const std::string& reference,
                                 double distanceMetres) {
  if (!voice.englishUS || voice.configuration == nullptr) {
    return false;
  }
  // The sentence type that names a street is chosen only when a reference is given.
  const AdviceText sentence =
      typeSentence(*voice.configuration,
                   reference.empty() ? kAdviceContinueDistance : kAdviceContinueDistanceStreet);
  if (sentence == nullptr) {
    return false;
  }
  // The sentence says only the distance and the reference; every other placeholder of a
  // maneuver finds nothing in this description.
  AdviceInfo stretch;
  stretch.distanceToManeuver = saturatingTruncate(distanceMetres);
  if (!reference.empty()) {
    stretch.nextReference = std::make_shared<const std::string>(reference);
  }
  const std::string tokens = expandTemplate(voice, *sentence, stretch);
  AdviceReport report;
  // The tokens go to the report split, and into its text as spoken text. Nothing is sent here; the
  // report waits in pendingReports.
  splitAdviceTokens(report.tokens, tokens, false);
  report.text = spokenTextOfTokens(*voice.configuration, tokens);
  pendingReports.push_back(std::move(report));
  return true;
}
