/*
 * Checks spellForAudio, which turns a reference or a quantity into '|'-joined tokens. With sound
 * files it composes numbers from patterns read from a fixture file and marks each token with the
 * voice's two suffixes; with speech it appends the text unchanged. The cases cover letters,
 * hyphens and case, leading zeros, long digit runs, numbers the patterns cannot compose and the
 * American 'O' for zero.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "shared/vxcc/advice/config/KeyValueFile.h"
#include "shared/vxcc/advice/config/SpellForAudio.h"

namespace {

const std::string kFixtures = YPK_ADVICE_CONFIG_FIXTURES;

// entries() is read only after readKeyValueFile has filled the file.
TsAdvisorConfiguration::Dictionary fixturePatterns() {
  KeyValueFile file(kFixtures + "/words/numbers.adv");
  file.readKeyValueFile();
  return file.entries();
}

struct SpellCase {
  std::string_view text;
  int32_t mode;
  bool englishUS;
  std::string_view tokens;
};

TEST(AdviceSpelling, SoundFilesSpellLettersAndComposeNumbers) {
  const TsAdvisorConfiguration::Dictionary patterns = fixturePatterns();
  const std::vector<SpellCase> cases{
      {"A7", kSpellReference, false, "A_n|7_c||"},
      {"a-7", kSpellReference, false, "A_n|7_c||"},
      {"0", kSpellQuantity, false, "|"},
      {"", kSpellQuantity, false, "|"},
      {"123456", kSpellQuantity, false, "1|2|3|4|5|6||"},
      {std::string_view("000000000000000000000000000001234567890123456789012345678901", 60),
       kSpellQuantity, false, "1|2|3|4|5|6|7|8|9|0|1|2|3|4|5|6|7|8|9|0|1|2|3|4|5|6|7|8|9|0|1||"},
      {"25", kSpellQuantity, false, "20_n|5_c||"},
      {"025 m", kSpellQuantity, false, "20_n|5_n|M_c||"},
      {"205", kSpellQuantity, false, "200_n|5_c||"},
      {"200", kSpellQuantity, false, "200_c||"},
      {"105", kSpellReference, true, "1_n|O_n|5_c||"},
      {"105", kSpellReference, false, "1_n|0_n|5_c||"},
      // Numbers the patterns cannot compose: no key for 37, a pattern of 4 that says no
      // digit and one of 6 that never leaves its digit. Each digit is a token instead.
      {"37", kSpellQuantity, false, "3|7||"},
      {"4", kSpellQuantity, false, "4||"},
      {"6", kSpellQuantity, false, "6||"},
      {"6A", kSpellQuantity, false, "6|A_c||"},
  };
  for (const SpellCase& c : cases) {
    const SpellingVoice voice{patterns, "_n", "_c", false, c.englishUS};
    // out starts non-empty, and the expectations show that sound-file spelling replaces it.
    std::string out = "earlier";
    spellForAudio(c.text, c.mode, voice, out);
    EXPECT_EQ(out, c.tokens) << c.text << " mode " << c.mode;
  }
}

TEST(AdviceSpelling, SpeechAppendsTheTextAsItIs) {
  const TsAdvisorConfiguration::Dictionary patterns;
  const SpellingVoice voice{patterns, "_n", "_c", true, true};
  // Here the earlier content stays, and each text follows as it is, joined by '|'.
  std::string out = "in|";
  spellForAudio("120", kSpellQuantity, voice, out);
  spellForAudio("A8", kSpellReference, voice, out);
  EXPECT_EQ(out, "in|120|A8");
}

}  // namespace
