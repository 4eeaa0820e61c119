/*
 * Tests AdviceSyntaxRules, which reads rule lines from a folder with load or from a string with
 * loadText, and through apply changes a word in place for a placeholder code and reports whether
 * any rule fired. A rule line has five bar-separated fields: placeholder, test, operand, action
 * and argument. Lines such as "$vowels = a" set a character class for the rules read after them.
 * Each test loads a fresh object and runs a table of Application cases through expectApplications,
 * which checks both the returned flag and the word left afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "shared/vxcc/advice/config/AdvicePlaceholders.h"
#include "shared/vxcc/advice/config/AdviceSyntaxRules.h"

namespace {

const std::string kFixtures = YPK_ADVICE_CONFIG_FIXTURES;

// One call of apply: the placeholder and the starting word, whether apply should report a change,
// and the word expected afterwards.
struct Application {
  std::string_view placeholder;
  std::string word;
  bool fires;
  std::string changed;
};

void expectApplications(const AdviceSyntaxRules& rules, const std::vector<Application>& cases) {
  for (const Application& c : cases) {
    // apply edits its argument, so each case works on a copy; the streamed placeholder and word
    // name the failing case.
    std::string word = c.word;
    EXPECT_EQ(rules.apply(placeholderCode(c.placeholder), word), c.fires)
        << c.placeholder << " " << c.word;
    EXPECT_EQ(word, c.changed) << c.placeholder << " " << c.word;
  }
}

TEST(AdviceSyntaxRules, RulesOfTheFileChangeTheirPlaceholdersValues) {
  AdviceSyntaxRules rules;
  ASSERT_TRUE(rules.load(kFixtures + "/words"));
  expectApplications(rules, {
                                // The negated list holds for every word but its items.
                                {"$name", "A", false, "A"},
                                {"$NAME", "B", false, "B"},
                                {"$name", "Main", true, "Main street"},
                                // An empty value is never changed.
                                {"$name", "", false, ""},
                                // The class was empty when the rule was read.
                                {"$ref", "Via", false, "Via"},
                                // A stop rule that fires is the only one; one that does not lets
                                // the others run in file order, each on what the one before left.
                                {"$side", "Rue Grande", true, "la Rue Grande"},
                                {"$side", "Route", true, "Routes x"},
                                {"$side", "Port", false, "Port"},
                                {"$distance", "Avenue", true, "an_Avenue"},
                                {"$unit", "ABC", true, "ABC!"},
                                {"$unit", "ABE", false, "ABE"},
                                {"$direction", "AEIOU", false, "AEIOU"},
                                {"$direction", "xa", true, "hit"},
                                {"$hasname", "x", false, "x"},
                                {"$orientation", "N", true, "N"},
                                // No rules for the placeholder.
                                {"$roundaboutExit", "3", false, "3"},
                            });
}

// Each rule runs on what the previous one left. "a" becomes "a x" by append, the second rule's "a
// x" then matches, and prepend makes "y a x". suffix and prefix give "bx" and "ybx" with no blank,
// and the CRLF-ended last line still reads as a rule.
TEST(AdviceSyntaxRules, ActionsInsertABlankOnlyWhenAppendingOrPrepending) {
  AdviceSyntaxRules rules;
  ASSERT_TRUE(rules.loadText(
      "$name|equals|a|append|x\n$name|equals|a x|prepend|y\n"
      "$ref|equals|b|suffix|x\n$ref|equals|bx|prefix|y\n$side|equals|c|replace|z\r\n"));
  expectApplications(
      rules,
      {{"$name", "a", true, "y a x"}, {"$ref", "b", true, "ybx"}, {"$side", "c", true, "z"}});
}

// Each rule keeps the classes as they stood on its own line. "pa" meets the first rule's class "a"
// and becomes "pa1", which then no longer ends in a vowel. "PO" is matched only by the second
// rule, read after "$vowels=o", so the ending test ignores letter case.
TEST(AdviceSyntaxRules, RulesKeepTheClassesOfTheirLine) {
  AdviceSyntaxRules rules;
  ASSERT_TRUE(
      rules.loadText("$vowels = a\n$ref|endsWith|vowel|suffix|1\n$vowels=o\n"
                     "$ref|endsWith|vowel|suffix|2\n$consonants = z\n"
                     "$name|endsWith|character|suffix|3\n$side|contains|digit|suffix|4\n"
                     "$unit|equals|character|suffix|5\n"));
  expectApplications(rules, {{"$ref", "pa", true, "pa1"},
                             {"$ref", "PO", true, "PO2"},
                             {"$name", "Z", true, "Z3"},
                             {"$side", "A7", true, "A74"},
                             {"$unit", "oz", true, "oz5"},
                             {"$unit", "o", false, "o"}});
}

TEST(AdviceSyntaxRules, AMalformedLineEndsTheReadingAndKeepsTheRulesBeforeIt) {
  struct Case {
    std::string_view text;
    bool loads;
    std::vector<Application> afterwards;
  };
  // Each text fails somewhere: a missing field, an extra field, a class line without "=", a class
  // line with two, or no rule at all; the rules before a bad line stay and those after it are not
  // read.
  const std::vector<Case> cases{
      {"$name|equals|A|append|x\n$name|equals|B|append\n$name|equals|C|append|y\n",
       false,
       {{"$name", "A", true, "A x"}, {"$name", "C", false, "C"}}},
      {"$name|equals|A|append|x\n$name|equals|B|append|y|z\n",
       false,
       {{"$name", "A", true, "A x"}, {"$name", "B", false, "B"}}},
      {"$name|equals|A|append|x\n$vowels aeiou\n$name|equals|B|append|y\n",
       false,
       {{"$name", "B", false, "B"}}},
      {"$vowels = a = e\n$name|endsWith|vowel|suffix|x\n", false, {{"$name", "a", false, "a"}}},
      {"# only a comment\n\n   \n", false, {}},
      {"", false, {}},
      // A name that is no placeholder files its rule where no placeholder looks.
      {"$nothing|equals|A|append|x\n", true, {{"$name", "A", false, "A"}}},
  };
  for (const Case& c : cases) {
    AdviceSyntaxRules rules;
    // Each case starts from a loaded "old" rule, so the check after the reload shows that loadText
    // drops earlier rules even when it fails.
    ASSERT_TRUE(rules.loadText("$name|equals|old|append|rule\n"));
    EXPECT_EQ(rules.loadText(c.text), c.loads) << c.text;
    expectApplications(rules, c.afterwards);
    std::string old = "old";
    EXPECT_FALSE(rules.apply(placeholderCode("$name"), old)) << c.text;
  }
}

TEST(AdviceSyntaxRules, AFolderWithoutTheFileDropsEveryRule) {
  AdviceSyntaxRules rules;
  ASSERT_TRUE(rules.load(kFixtures + "/words"));
  // The failed load leaves no rules behind, not even those the earlier load read.
  EXPECT_FALSE(rules.load(kFixtures + "/no-such-folder"));
  std::string word = "Main";
  EXPECT_FALSE(rules.apply(placeholderCode("$name"), word));
  EXPECT_EQ(word, "Main");
}

}  // namespace
