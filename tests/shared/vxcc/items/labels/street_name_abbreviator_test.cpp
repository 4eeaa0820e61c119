/*
 * Tests a street-name abbreviator that rewrites a label's display text from its name. The tests
 * cover word lookups in several languages, a whole-phrase rule, word endings and letter case, and
 * check that a label already marked abbreviated is left alone. Each case builds a fresh label
 * whose text equals its name and calls abbreviate with a mode. It then checks the returned flag,
 * the new text, the abbreviated mark and that the name is untouched.
 */
#include <gtest/gtest.h>

#include <string>

#include "shared/vxcc/items/labels/StreetNameAbbreviator.h"
#include "shared/vxcc/items/labels/TextLabel.h"

// Street names shortened for pop-up labels.
namespace {

// Text starts as a copy of the name, so a row that replaces nothing can expect the text to come
// back equal to the name.
TextLabel named(const std::string& name) {
  TextLabel label;
  label.name = name;
  label.text = name;
  return label;
}

// Every row runs in mode 1, where the phrase rule can fire, so "Strada Statale 36" becomes "SS 36"
// rather than the word-by-word "Str. Statale 36". The expected flag is false exactly where the
// text is unchanged.
TEST(StreetNameAbbreviatorTest, ShortensKnownWordsOfEveryLanguage) {
  struct Case {
    const char* name;
    const char* text;
    bool replaced;
  };
  const Case cases[] = {
      {"Strada Statale 36", "SS 36", true},
      {"Gran V\xc3\xad"
       "a",
       "G.V.", true},
      // English wins over French.
      {"Avenue des Champs", "Ave des Champs", true},
      {"North Main Street", "N Main ST", true},
      {"Calle Mayor", "Cl. Mayor", true},
      {"Bahnhofstrasse", "Bahnhofstr.", true},
      {"Hauptstra\xc3\x9f"
       "e",
       "Hauptstr.", true},
      // Not longer than the ending: looked up as a word.
      {"Stra\xc3\x9f"
       "e",
       "Str.", true},
      {"HAUPTSTRASSE", "HAUPTSTRASSE", false},
      {"Hauptbahnhof", "Hbf", true},
      {"Boulevard Princesse Charlotte", "Blvd Princesse Charlotte", true},
      {"strada Nuova", "str. Nuova", true},
      {"Strada Nuova", "Str. Nuova", true},
      {"Road", "RD", true},
      {"pia\xc8\x9b"
       "a Unirii",
       "p\xc5\xa3"
       "a. Unirii",
       true},
      // Only ASCII letters are lower-cased: a non-ASCII capital is not found.
      {"\xc5\x9eoseaua", "\xc5\x9eoseaua", false},
      // A leading blank is lost, two blanks inside stay two.
      {" Avenue Foch", "Ave Foch", true},
      {"Rue  de la Paix", "Rue  de la Paix", false},
      {"Quai Antoine", "Quai Antoine", false},
      {"", "", false},
  };
  const StreetNameAbbreviator abbreviator;
  for (const Case& c : cases) {
    TextLabel label = named(c.name);
    EXPECT_EQ(abbreviator.abbreviate(label, 1), c.replaced) << c.name;
    EXPECT_EQ(label.text, c.text) << c.name;
    // The mark is set even when nothing was replaced, including for the empty name; that mark is
    // what stops a second call in the test below.
    EXPECT_TRUE(label.abbreviated) << c.name;
    EXPECT_EQ(label.name, c.name);
  }
}

// Mode 0 applies only word lookups, so "Strada" becomes "Str." and "Statale 36" stays. A leading
// blank also keeps mode 1 from using the phrase rule, giving the same word-by-word text with the
// blank dropped.
TEST(StreetNameAbbreviatorTest, PhraseRuleOnlyInModeOneAndAfterANonEmptyFirstWord) {
  const StreetNameAbbreviator abbreviator;
  TextLabel wordByWord = named("Strada Statale 36");
  EXPECT_TRUE(abbreviator.abbreviate(wordByWord, 0));
  EXPECT_EQ(wordByWord.text, "Str. Statale 36");
  TextLabel leadingBlank = named(" Strada Statale");
  EXPECT_TRUE(abbreviator.abbreviate(leadingBlank, 1));
  EXPECT_EQ(leadingBlank.text, "Str. Statale");
}

TEST(StreetNameAbbreviatorTest, AnAbbreviatedLabelIsNotProcessedAgain) {
  const StreetNameAbbreviator abbreviator;
  TextLabel label = named("Avenue Foch");
  ASSERT_TRUE(abbreviator.abbreviate(label, 1));
  label.name = "Boulevard Foch";
  // The new name is ignored: the mark from the first call makes abbreviate return false and keep
  // "Ave Foch".
  EXPECT_FALSE(abbreviator.abbreviate(label, 1));
  EXPECT_EQ(label.text, "Ave Foch");
}

// The dictionary holds 40 distinct words. A capitalised word such as "Street" or "Paseo" finds its
// lower-case entry. On a miss, lookupWord returns false and leaves the input word itself in
// output.
TEST(StreetNameAbbreviatorTest, DictionaryKeepsTheEarliestGroupPerWord) {
  const StreetNameAbbreviator abbreviator;
  EXPECT_EQ(abbreviator.streetWordCount(), 40u);
  struct Case {
    const char* word;
    const char* output;
  };
  const Case cases[] = {{"avenue", "Ave"},     {"boulevard", "Blvd"},  {"expressway", "Expy"},
                        {"freeway", "Frwy"},   {"highway", "Hwy"},     {"street", "ST"},
                        {"Street", "ST"},      {"autopista", "Auto."}, {"paseo", "P\xc2\xba"},
                        {"Paseo", "P\xc2\xba"}};
  for (const Case& c : cases) {
    std::string output;
    EXPECT_TRUE(abbreviator.lookupWord(c.word, output)) << c.word;
    EXPECT_EQ(output, c.output) << c.word;
  }
  std::string output;
  EXPECT_FALSE(abbreviator.lookupWord("Rue", output));
  EXPECT_EQ(output, "Rue");
}

}  // namespace
