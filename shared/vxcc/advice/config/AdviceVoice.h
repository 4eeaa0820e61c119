#pragma once

#include <memory>

#include "shared/vxcc/advice/config/SpellForAudio.h"
#include "shared/vxcc/advice/config/TsAdvisorConfiguration.h"

// What building the words of an advice reads of the advisor, taken once when an advance,
// a warning or a list starts: the configuration handle published then and the modes that
// choose among its words. A later switch of the advisor never changes a running expansion.
struct AdviceVoice {
  // Never null: without a configuration there is nothing to say.
  std::shared_ptr<const TsAdvisorConfiguration> configuration;
  bool textToSpeech = false;
  // American English says a zero of a road or exit number as the letter 'O'.
  bool englishUS = false;
  // False while a whole advice list is generated for export.
  bool adviceListComplete = true;
  // Set while the advisor advances on a location update or generates a whole list.
  bool locationMode = false;

  // The spelling settings of this voice; valid while `configuration` lives.
  SpellingVoice spelling() const {
    return SpellingVoice{configuration->numberPatterns(), configuration->notClosedSufix(),
                         configuration->closedSufix(), textToSpeech, englishUS};
  }
};
