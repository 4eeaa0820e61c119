/*
 * Checks how preferredLanguages derives language codes from LANGUAGE, LC_ALL, LC_MESSAGES and
 * LANG, and the override that replaces that lookup; SetUp unsets all four, so each test starts
 * from the en fallback.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/locale/PreferredLanguages.h"

namespace platform {
namespace {

class PreferredLanguagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
      ::unsetenv(variable);
    }
  }
};

TEST_F(PreferredLanguagesTest, TheEnvironmentInItsOrderOfPrecedence) {
  EXPECT_EQ(preferredLanguages(), std::vector<std::string>{"en"});
  ::setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(preferredLanguages(), std::vector<std::string>{"de"});
  ::setenv("LC_MESSAGES", "fr_FR", 1);
  EXPECT_EQ(preferredLanguages(), std::vector<std::string>{"fr"});
  ::setenv("LC_ALL", "C", 1);
  // LC_ALL=C outranks LC_MESSAGES but names no language, so the result falls back to en.
  EXPECT_EQ(preferredLanguages(), std::vector<std::string>{"en"});
  ::setenv("LANGUAGE", "pt-BR:C:it", 1);
  // LANGUAGE is a colon-separated list whose C entries are dropped and whose region parts are cut
  // off, so pt-BR:C:it gives pt and it.
  EXPECT_EQ(preferredLanguages(), (std::vector<std::string>{"pt", "it"}));
}

TEST_F(PreferredLanguagesTest, LanguagePartsAndTheTestSeam) {
  EXPECT_EQ(languageOfLocaleName("de_DE.UTF-8"), "de");
  EXPECT_EQ(languageOfLocaleName("sr@latin"), "sr");
  EXPECT_EQ(languageOfLocaleName(""), "");
  // An empty override yields an empty list rather than the en fallback.
  setPreferredLanguagesForTesting(std::vector<std::string>{});
  EXPECT_TRUE(preferredLanguages().empty());
  setPreferredLanguagesForTesting(std::nullopt);
  EXPECT_EQ(preferredLanguages(), std::vector<std::string>{"en"});
  EXPECT_FALSE(currentLocaleIdentifier().empty());
}

}  // namespace
}  // namespace platform
