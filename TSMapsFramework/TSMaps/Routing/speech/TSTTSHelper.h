#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/speech/SpeechVoice.h"

// The language spoken advice is in: 0 da, 1 de, 2 en (British), 3 en_US (the default),
// 4 es, 5 fr, 6 hu, 7 it, 8 nl, 9 pl, 10 pt, 11 ro, 12 ru, 13 sv, 14 tr.
using TSTTSLanguage = std::int32_t;

// The tables between the kit's advisor languages, their code strings and the speech
// synthesizer's voice locales.
class TSTTSHelper {
 public:
  // The synthesizer's voice for the language's locale, or its default voice when it has
  // none.
  static platform::SpeechVoice voiceForLanguage(TSTTSLanguage language);
  // The voice locale ("de-DE"); "en-GB" for 2 and for any number outside the table.
  static std::string advisorLanguageForTSTTSLanguage(TSTTSLanguage language);
  // The language of a code string, matched exactly ("de", "en_US"); 3 when none matches.
  static TSTTSLanguage ttsAdvisorLanguageFromString(std::string_view code);
};
