/*
 * Tests parseHexNumber and GLColorString, including texts with non-hex characters, embedded NULs
 * and too few digits. colourOf starts from kUntouched, so a rejected text can be told apart from
 * one that was read. The last test sends a short text through EngineLog into a temporary folder
 * and checks the Styler module's file.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/text/GLColorString.h"
#include "shared/vxcc/base/text/HexNumber.h"

using namespace std::string_literals;

namespace {

constexpr GLColor kUntouched{0.25f, 0.5f, 0.75f, 0.125f};

GLColor colourOf(const std::string& text) {
  GLColor colour = kUntouched;
  GLColorString(text, colour);
  return colour;
}

}  // namespace

TEST(ParseHexNumber, ReadsDigitsFromTheEnd) {
  struct Case {
    std::string text;
    std::int32_t expected;
  };
  // Digits are read from the end into 32 bits, so only the last eight count ("123456789" gives
  // 0x23456789). A non-hex character or a NUL counts as a zero digit in its place, as "1G" giving
  // 0x10 shows.
  const std::vector<Case> cases = {
      {"", 0},
      {"0", 0},
      {"fF", 255},
      {"Ab", 0xAB},
      {"7fffffff", 0x7FFFFFFF},
      {"FFFFFFFF", -1},
      {"80000000", static_cast<std::int32_t>(0x80000000u)},
      {"123456789", 0x23456789},
      {std::string(100, 'f'), -1},
      {"G1", 0x01},
      {"1G", 0x10},
      {"#1", 0x01},
      {"\xFF\x80z", 0},
      {"1\0"s, 0x10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseHexNumber(c.text), c.expected) << c.text;
  }
}

TEST(GLColorString, ReadsSixAndEightDigitTexts) {
  struct Case {
    std::string text;
    GLColor expected;
  };
  // Channels come from fixed character pairs at 0-1, 2-3 and 4-5, so "#FF8000" reads "#F", "F8"
  // and "00", giving 15 and 248. Alpha is read only from an 8-character text; any other length of
  // 6 or more keeps alpha at 1.
  const std::vector<Case> cases = {
      {"FF8000", {1.0f, 128 / 255.0f, 0.0f, 1.0f}},
      {"ff800080", {1.0f, 128 / 255.0f, 0.0f, 128 / 255.0f}},
      {"#FF8000", {15 / 255.0f, 248 / 255.0f, 0.0f, 1.0f}},
      {"GG0000", {0.0f, 0.0f, 0.0f, 1.0f}},
      {"00000000", {0.0f, 0.0f, 0.0f, 0.0f}},
      {"102030405", {16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1.0f}},
      {"102030" + std::string(94, '4'), {16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1.0f}},
      {"\x80\xFF\x80\xFF\x80\xFF", {0.0f, 0.0f, 0.0f, 1.0f}},
      {"FF\0\0FF"s, {1.0f, 0.0f, 1.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(colourOf(c.text), c.expected) << c.text;
  }
}

TEST(GLColorString, ShortTextsLeaveTheColourUntouched) {
  // Texts under six characters and a null pointer leave every channel as it was.
  for (const std::string text : {"", "F", "FF800"}) {
    EXPECT_EQ(colourOf(text), kUntouched) << text;
  }
  GLColor colour = kUntouched;
  GLColorString(static_cast<const char*>(nullptr), colour);
  EXPECT_EQ(colour, kUntouched);
}

TEST(GLColorString, ShortTextIsLoggedUnderStyler) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("colour_log_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  EngineLog& log = EngineLog::instance();
  ASSERT_TRUE(log.setLogFolder(folder.string(), 0));
  log.setOutputBits(EngineLog::kAppendToFile);
  log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Styler), true);

  GLColor colour = kUntouched;
  GLColorString("FF800", colour);

  // Logging is switched off before the file is read, so later tests write nothing into the removed
  // folder.
  log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Styler), false);
  log.setOutputBits(0);
  std::ifstream file(folder / "Styler.appLog");
  std::stringstream content;
  content << file.rdbuf();
  log.deleteLogFiles(EngineLog::kAllModules);
  std::filesystem::remove_all(folder);

  const std::string line = content.str();
  EXPECT_NE(line.find("\t\t\t"), std::string::npos) << line;
  EXPECT_NE(line.find("\tGLColorString = FF800, length = 5\n"), std::string::npos) << line;
  EXPECT_EQ(colour, kUntouched);
}
