#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/vxcc/advice/config/TsAdvisorConfiguration.h"

// What spelling reads of the advisor and its configuration.
struct SpellingVoice {
  // The patterns of the numbers file, keyed by lead digit, digit count, mode letter and '*'
  // when more digits follow.
  const TsAdvisorConfiguration::Dictionary& numberPatterns;
  std::string_view notClosedSufix;
  std::string_view closedSufix;
  bool textToSpeech = false;
  // American English says a zero of a road or exit number as the letter 'O'.
  bool englishUS = false;
};

// Mode of spelling: numbers of distances, speeds and times, or road and exit numbers.
inline constexpr int32_t kSpellQuantity = 0;
inline constexpr int32_t kSpellReference = 1;

// Turns a text into audio tokens, each followed by '|'. For speech the text is appended to
// `out` as it is (with a '|' for a quantity). For sound files `out` is replaced: a letter
// becomes its capital, a number of up to four significant digits the tokens its patterns
// compose, a longer one a token per digit; other characters are skipped. The token that ends
// a letter or number takes the closed suffix when the text ends there, the other one when
// more follows; a final '|' closes the tokens.
void spellForAudio(std::string_view text, int32_t mode, const SpellingVoice& voice,
                   std::string& out);
