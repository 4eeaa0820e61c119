/*
 * Checks that ScriptParser::parse turns script text into ScriptAction values or a ScriptError.
 * Results come back as a variant holding either the action list or the error. Each action keeps
 * its kind, its 1-based source line and its normalised text with any trailing comment dropped,
 * plus its parsed fields. The refusal cases show that one bad line rejects the whole script, and
 * that the error names the first such line.
 */
#include "app/driver/ScriptParser.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace {

TEST(ScriptParserTest, ReadsEveryActionWithItsArguments) {
  // Comment-only and blank lines yield no action but still count toward line numbers.
  const auto parsed = ScriptParser::parse(
      "# the main road\n"
      "\n"
      "tap-row 1 1   # Monaco\n"
      "tap \"Install now\"\n"
      "tap-at 10.5 20\n"
      "select-tab 0\n"
      "back\n"
      "swipe left\n"
      "open-url \"yonderpicks://listofcities\"\n"
      "wait INSTALLED_ALL 600\n"
      "wait CITY_DIDCHANGE\n"
      "settle\n"
      "screenshot cities.png\n");
  ASSERT_TRUE(std::holds_alternative<std::vector<ScriptAction>>(parsed));
  const auto& actions = std::get<std::vector<ScriptAction>>(parsed);
  ASSERT_EQ(actions.size(), 11u);
  EXPECT_EQ(actions[0].kind, ScriptAction::Kind::TapRow);
  EXPECT_EQ(actions[0].line, 3u);
  // The trailing "# Monaco" comment and its spaces are left out of the stored text.
  EXPECT_EQ(actions[0].text, "tap-row 1 1");
  EXPECT_EQ(actions[0].first, 1);
  EXPECT_EQ(actions[1].arguments, (std::vector<std::string>{"Install now"}));
  EXPECT_EQ(actions[1].text, "tap \"Install now\"");
  // tap-at keeps a fractional coordinate in first.
  EXPECT_EQ(actions[2].first, 10.5);
  EXPECT_TRUE(actions[5].leftward);
  EXPECT_EQ(actions[7].seconds, 600);
  // wait without seconds, and settle below, take the parser's defaults.
  EXPECT_EQ(actions[8].seconds, ScriptParser::kDefaultWaitSeconds);
  EXPECT_EQ(actions[9].seconds, ScriptParser::kDefaultSettleSeconds);
  EXPECT_EQ(actions[10].arguments[0], "cities.png");
}

TEST(ScriptParserTest, ReadsTheSpotScreensActions) {
  const auto parsed = ScriptParser::parse(
      "tap-link \"profile://karlo.html\"\n"
      "type \"p&ss=+ word\"\n"
      "type \"\"\n"
      "return\n"
      "fix 43.7329221 -7.4257905\n"
      "units imperial\n"
      "reachable yes\n");
  ASSERT_TRUE(std::holds_alternative<std::vector<ScriptAction>>(parsed));
  const auto& actions = std::get<std::vector<ScriptAction>>(parsed);
  ASSERT_EQ(actions.size(), 7u);
  EXPECT_EQ(actions[0].kind, ScriptAction::Kind::TapLink);
  EXPECT_EQ(actions[1].text, "type \"p&ss=+ word\"");
  // An empty quoted string is allowed for type and gives one empty argument.
  EXPECT_EQ(actions[2].arguments, (std::vector<std::string>{""}));
  EXPECT_EQ(actions[3].kind, ScriptAction::Kind::Return);
  // fix puts latitude in first and longitude in second, keeping negatives.
  EXPECT_EQ(actions[4].first, 43.7329221);
  EXPECT_EQ(actions[4].second, -7.4257905);
  // units imperial sets yes to false; reachable yes sets it to true.
  EXPECT_FALSE(actions[5].yes);
  EXPECT_TRUE(actions[6].yes);
}

TEST(ScriptParserTest, ReadsTheMapActions) {
  const auto parsed = ScriptParser::parse(
      "tap-id callout\n"
      "tap-pin \"Stars n Bars\"   # its pin\n"
      "tap-pin Casino\n");
  ASSERT_TRUE(std::holds_alternative<std::vector<ScriptAction>>(parsed));
  const auto& actions = std::get<std::vector<ScriptAction>>(parsed);
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(actions[0].kind, ScriptAction::Kind::TapId);
  EXPECT_EQ(actions[0].text, "tap-id callout");
  EXPECT_EQ(actions[1].kind, ScriptAction::Kind::TapPin);
  EXPECT_EQ(actions[1].arguments, (std::vector<std::string>{"Stars n Bars"}));
  EXPECT_EQ(actions[1].text, "tap-pin \"Stars n Bars\"");
  // An unquoted tap-pin argument is stored back in quoted form, like the quoted one above.
  EXPECT_EQ(actions[2].text, "tap-pin \"Casino\"");
}

TEST(ScriptParserTest, RefusesTheWholeScriptNamingTheBadLine) {
  struct Case {
    std::string script;
    std::size_t line;
  };
  // A 5000-character argument makes an overlong line that must be refused.
  const std::string longLine = "tap \"" + std::string(5000, 'a') + "\"\n";
  std::string manyLines;
  for (int i = 0; i < 10001; ++i) {
    manyLines += "back\n";
  }
  // Cases cover unknown verbs, wrong argument counts, unclosed quotes, invalid UTF-8 and an
  // embedded NUL, waits above 3600 or negative, screenshot names with paths or not ending in .png,
  // non-numeric or out-of-range fix values, and empty or extra tap-id and tap-pin arguments.
  const Case cases[] = {
      {"back\nback\nfly away\n", 3},
      {"tap-row 1\n", 1},
      {"back now\n", 1},
      {"tap \"Install\n", 1},
      {"back\n" + longLine, 2},
      {manyLines, 10001},
      {"tap \"\xff\xfe\"\n", 1},
      {std::string("tap \"a\0b\"\n", 10), 1},
      {"wait INSTALLED_ALL 3601\n", 1},
      {"wait INSTALLED_ALL -1\n", 1},
      {"settle forever\n", 1},
      {"swipe up\n", 1},
      {"tap-row -1 0\n", 1},
      {"tap-row 0 1.5\n", 1},
      {"select-tab x\n", 1},
      {"screenshot ../up.png\n", 1},
      {"screenshot a/b.png\n", 1},
      {"screenshot a\\b.png\n", 1},
      {"screenshot picture.jpg\n", 1},
      {"screenshot .png\n", 1},
      {"tap-at nan 3\n", 1},
      {"fix 90.1 7\n", 1},
      {"fix 43 -180.5\n", 1},
      {"fix north 7\n", 1},
      {"fix 43\n", 1},
      {"units metres\n", 1},
      {"reachable maybe\n", 1},
      {"return now\n", 1},
      {"tap-link \"\"\n", 1},
      {"settle\ntap-pin\n", 2},
      {"tap-pin \"\"\n", 1},
      {"tap-id callout closeCallout\n", 1},
      {"tap-id\n", 1},
      {"tap-id \"\"\n", 1},
  };
  for (const auto& c : cases) {
    const auto parsed = ScriptParser::parse(c.script);
    // Only the first 40 characters are shown so the 10001-line case does not flood the failure
    // output.
    ASSERT_TRUE(std::holds_alternative<ScriptError>(parsed)) << c.script.substr(0, 40);
    EXPECT_EQ(std::get<ScriptError>(parsed).line, c.line) << c.script.substr(0, 40);
    EXPECT_FALSE(std::get<ScriptError>(parsed).message.empty());
  }
}

}  // namespace
