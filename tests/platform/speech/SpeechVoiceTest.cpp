/*
 * Checks SpeechVoice::withLanguage: each listed locale gets its own voice identifier and keeps the
 * locale as its language, unknown or malformed locales get no voice, and other English locales
 * fall back to the general English voice. A default-constructed voice has an empty identifier.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/speech/SpeechVoice.h"

using platform::SpeechVoice;

TEST(SpeechVoice, EachAdviceLocaleFindsAVoiceOfItsOwn) {
  const struct {
    const char* locale;
    const char* identifier;
  } cases[] = {{"da-DK", "da"}, {"de-DE", "de"}, {"en-GB", "en"}, {"en-US", "en-us"},
               {"es-ES", "es"}, {"fr-FR", "fr-fr"}, {"hu-HU", "hu"}, {"it-IT", "it"},
               {"nl-NL", "nl"}, {"pl-PL", "pl"},   {"pt-PT", "pt-pt"}, {"ro-RO", "ro"},
               {"ru-RU", "ru"}, {"sv-SE", "sv"},   {"tr-TR", "tr"}};
  std::set<std::string> identifiers;
  for (const auto& c : cases) {
    const auto voice = SpeechVoice::withLanguage(c.locale);
    ASSERT_TRUE(voice) << c.locale;
    EXPECT_EQ(voice->identifier(), c.identifier) << c.locale;
    EXPECT_EQ(voice->language(), c.locale);
    identifiers.insert(voice->identifier());
  }
  // Equal sizes mean no two locales share an identifier.
  EXPECT_EQ(identifiers.size(), std::size(cases));
}

TEST(SpeechVoice, UnknownLocalesFindNoneAndTheDefaultVoiceIsPlain) {
  for (const char* locale : {"xx-XX", "", "-", "\xff\xfe"}) {
    EXPECT_FALSE(SpeechVoice::withLanguage(locale)) << locale;
  }
  // Any English but American gets the general English voice.
  EXPECT_EQ(SpeechVoice::withLanguage("en_AU")->identifier(), "en");
  EXPECT_TRUE(SpeechVoice().identifier().empty());
}
