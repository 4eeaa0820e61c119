/*
 * Maps advisor languages to synthesizer locales and code strings to languages by a linear search
 * of one table, and picks a voice for a language with the synthesizer's default voice as fallback.
 */
#include "TSMapsFramework/TSMaps/Routing/speech/TSTTSHelper.h"

#include <array>

namespace {

struct LanguageRow {
  TSTTSLanguage language;
  const char* code;
  const char* locale;
};

// British English (2) has no row: it is what any number outside the table speaks.
constexpr std::array<LanguageRow, 14> kLanguages{{
    {0, "da", "da-DK"},
    {1, "de", "de-DE"},
    {3, "en_US", "en-US"},
    {4, "es", "es-ES"},
    {5, "fr", "fr-FR"},
    {6, "hu", "hu-HU"},
    {7, "it", "it-IT"},
    {8, "nl", "nl-NL"},
    {9, "pl", "pl-PL"},
    {10, "pt", "pt-PT"},
    {11, "ro", "ro-RO"},
    {12, "ru", "ru-RU"},
    {13, "sv", "sv-SE"},
    {14, "tr", "tr-TR"},
}};

// The fallback for a code string, unlike the fallback for a number, which is British English: an
// unknown code such as "en" gives 3, while language 2 or 99 gives "en-GB".
constexpr TSTTSLanguage kAmericanEnglish = 3;

}  // namespace

platform::SpeechVoice TSTTSHelper::voiceForLanguage(TSTTSLanguage language) {
  return platform::SpeechVoice::withLanguage(advisorLanguageForTSTTSLanguage(language))
      .value_or(platform::SpeechVoice());
}

std::string TSTTSHelper::advisorLanguageForTSTTSLanguage(TSTTSLanguage language) {
  for (const LanguageRow& row : kLanguages) {
    if (row.language == language) {
      return row.locale;
    }
  }
  return "en-GB";
}

TSTTSLanguage TSTTSHelper::ttsAdvisorLanguageFromString(std::string_view code) {
  for (const LanguageRow& row : kLanguages) {
    // The match is exact and case sensitive: "DE" finds no row and gives 3.
    if (code == row.code) {
      return row.language;
    }
  }
  return kAmericanEnglish;
}
