/*
 * Checks how bilingual map labels are built from '#'-separated name fields under the global label
 * settings, and how the setters store and report those settings. The fixture resets the settings
 * before and after each test, so every test starts from the defaults. SettersReportOnlyChanges
 * shows those defaults: setLabelLanguageOptions(3, 1, false, false) reports no change right after
 * a reset, and so does setMapLabelLanguage(1).
 */
#include "shared/vxcc/base/text/LabelLanguages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class LabelLanguagesTest : public ::testing::Test {
 protected:
  void SetUp() override { resetLabelLanguageSettings(); }
  void TearDown() override { resetLabelLanguageSettings(); }

  // Seeds the output with "stale", so each expectation also shows that composeBilingualLabel
  // replaces the text rather than appending to it.
  static std::string compose(const std::string& multiName) {
    std::string out = "stale";
    composeBilingualLabel(out, multiName);
    return out;
  }
};

TEST_F(LabelLanguagesTest, DefaultsShowInternationalNameAndShowBothAddsLocal) {
  EXPECT_EQ(compose("Londres#London"), "London");
  ASSERT_TRUE(setLabelLanguageOptions(3, 1, true, false));
  // With show-both on, the second name follows in parentheses with a trailing space, so
  // "Londres#London" gives "London (Londres) ".
  EXPECT_EQ(compose("Londres#London"), "London (Londres) ");
  // Main and second that differ only in case or accents show once.
  EXPECT_EQ(compose("LONDON#London"), "London");
  EXPECT_EQ(compose("Kraków#Krakow"), "Krakow");
}

TEST_F(LabelLanguagesTest, SettersReportOnlyChanges) {
  EXPECT_FALSE(setLabelLanguageOptions(3, 1, false, false));
  EXPECT_TRUE(setLabelLanguageOptions(2, 1, false, false));
  EXPECT_FALSE(setMapLabelLanguage(1));
  EXPECT_TRUE(setMapLabelLanguage(5));
  EXPECT_FALSE(setMapLabelLanguage(5));
  EXPECT_TRUE(setMapFallbackLabelLanguage(2));
  EXPECT_FALSE(setMapFallbackLabelLanguage(2));
}

TEST_F(LabelLanguagesTest, InternationalNameFallsBackThroughLanguages) {
  setMapLabelLanguage(5);
  setMapFallbackLabelLanguage(2);
  // Map language 5 takes field 5, counting from 0, which is "Mónaco" here. When that field is
  // empty, as in the next case, fallback language 2 gives "Deutsch".
  EXPECT_EQ(compose("Monaco#Monaco EN#Monaco DE#FR#IT#Mónaco"), "Mónaco");
  EXPECT_EQ(compose("Lokal#Eng#Deutsch#FR#IT#"), "Deutsch");
  // Both label languages present but empty: field 1, unless the language is Russian.
  EXPECT_EQ(compose("Lokal#Eng##FR#IT#"), "Eng");
  // The tests treat language 6 as Russian. With fields 6 and 2 both empty, the label falls back to
  // field 0, "Lokal", and not to field 1.
  setMapLabelLanguage(6);
  EXPECT_EQ(compose("Lokal#Eng######"), "Lokal");
}

TEST_F(LabelLanguagesTest, LocalOnlyTextServesEveryChoice) {
  // A text without '#' has only field 0, and the test expects that field for every primary choice
  // and from transliteratedName as well.
  EXPECT_EQ(compose("Monaco"), "Monaco");
  setLabelLanguageOptions(2, 0, false, false);
  EXPECT_EQ(compose("Monaco"), "Monaco");
  std::string name;
  transliteratedName(name, "Monaco");
  EXPECT_EQ(name, "Monaco");
}

TEST_F(LabelLanguagesTest, NoneAsPrimaryBecomesLocalForGood) {
  setLabelLanguageOptions(0, 3, false, false);
  EXPECT_EQ(compose("Londres#London"), "Londres");
  // The stored option itself is rewritten from 0 to 1, not just the label it produces.
  EXPECT_EQ(labelLanguageSnapshot().primaryOption, 1);
}

TEST_F(LabelLanguagesTest, NoFallbackClearsShowBothForGood) {
  setLabelLanguageOptions(3, 0, true, false);
  EXPECT_EQ(compose("Londres#London"), "London");
  // A fallback of 0 switches off the stored show-both flag, not only its effect on this one label.
  EXPECT_FALSE(labelLanguageSnapshot().showBothOptions);
}

TEST_F(LabelLanguagesTest, TransliteratedNameIsFieldTenAndCyrillicForRussian) {
  const std::string text = "Lokal#########Zhukov";
  std::string name;
  transliteratedName(name, text);
  EXPECT_EQ(name, "Zhukov");
  setMapLabelLanguage(6);
  transliteratedName(name, text);
  EXPECT_EQ(name, "Жуков");
  // The international name, when empty, is replaced by it only with the backup flag.
  setMapLabelLanguage(1);
  EXPECT_EQ(compose("Lokal##########Translit"), "Lokal");
  setLabelLanguageOptions(3, 0, false, true);
  EXPECT_EQ(compose("Lokal##########Translit"), "Translit");
}

TEST_F(LabelLanguagesTest, HostileTextsStayInBounds) {
  // Turns every option on, so the longest composition paths meet the malformed texts.
  setLabelLanguageOptions(3, 1, true, true);
  for (const std::string& text :
       {std::string(), std::string("####//##"), std::string(10240, 'x'), std::string("\xC5"),
        std::string("Ab#\xE2\x82"), std::string("#\xF0")}) {
    std::string out;
    composeBilingualLabel(out, text);
    // The label stays within twice the input plus four bytes. This holds for empty text,
    // separators alone, a 10240-byte run, and texts cut inside a multibyte character.
    EXPECT_LE(out.size(), 2 * text.size() + 4) << text.size();
  }
}

}  // namespace
