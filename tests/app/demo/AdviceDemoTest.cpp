// The advice of the demo route the executable prints: the list in sound files, its crossing
// pictures, and the same list spoken in American English and German.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/image/PNGReader.h"
#include "shared/vxcc/advice/config/AdviceType.h"
#include "tests/app/RunYonderpicks.h"
#include "tests/tools/mapc/MonacoManifest.h"

namespace {

using YonderpicksAdviceDemo = YonderpicksRunTest;

struct PrintedAdvice {
  int number = 0;
  std::string type;
  int metres = 0;
  std::string words;
};

// The numbered lines under the heading that starts with `heading`, up to the next heading.
std::vector<PrintedAdvice> section(const std::string& out, const std::string& heading) {
  std::vector<PrintedAdvice> lines;
  const auto start = out.find("\n" + heading);
  if (start == std::string::npos) {
    return lines;
  }
  std::istringstream text(out.substr(start + 1));
  std::string line;
  std::getline(text, line);
  const std::regex advice(R"(^  ([0-9]{2})  (\S+) +(-?[0-9]+) m  (.*)$)");
  while (std::getline(text, line)) {
    std::smatch found;
    if (!std::regex_match(line, found, advice)) {
      break;
    }
    lines.push_back({std::stoi(found[1]), found[2], std::stoi(found[3]), found[4]});
  }
  return lines;
}

bool isTypeWord(const std::string& word) {
  return std::find(kAdviceTypeWords.begin(), kAdviceTypeWords.end(), word) !=
         kAdviceTypeWords.end();
}

bool isDestinationType(const std::string& word) {
  for (const int32_t type :
       {kAdviceDestination, kAdviceDestinationStreet, kAdviceLast, kAdviceDestinationRoundabout}) {
    if (word == adviceTypeName(type)) {
      return true;
    }
  }
  return false;
}

// Whether the picture holds more than its background: the crossing's roads are drawn.
bool showsMoreThanOneColour(const platform::RGBAImage& picture) {
  const auto first = picture.pixel(0, 0);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (picture.pixel(x, y) != first) {
        return true;
      }
    }
  }
  return false;
}

TEST_F(YonderpicksAdviceDemo, PrintsTheDemoRoutesAdviceInSoundFilesAndInBothSpokenVoices) {
  Json::Value manifest;
  ASSERT_TRUE(monaco_manifest::read(manifest));
  const std::filesystem::path out = folder_ / "out";
  const auto finished = runYonderpicks(
      {"--advice-demo", monaco_manifest::versionFolder(manifest).string(), "--out", out.string()},
      folder_);
  ASSERT_EQ(finished.status, 0) << finished.out << finished.err;

  // The sound-file list: numbered from 1 in route order, each with a type word and tokens,
  // a roundabout on the way and the destination last.
  const std::vector<PrintedAdvice> tokens = section(finished.out, "Its advice");
  ASSERT_GE(tokens.size(), 3u) << finished.out;
  std::set<std::string> types;
  for (std::size_t index = 0; index < tokens.size(); ++index) {
    const PrintedAdvice& advice = tokens[index];
    EXPECT_EQ(advice.number, static_cast<int>(index) + 1);
    EXPECT_TRUE(isTypeWord(advice.type)) << advice.type;
    EXPECT_GE(advice.metres, 0) << advice.number;
    EXPECT_FALSE(advice.words.empty()) << advice.number;
    types.insert(advice.type);
  }
  EXPECT_TRUE(types.contains(std::string(adviceTypeName(kAdviceRoundabout)))) << finished.out;
  EXPECT_TRUE(isDestinationType(tokens.back().type)) << tokens.back().type;

  // Both spoken lists say the same advice, each in words of its own.
  const std::map<std::string, std::vector<PrintedAdvice>> spoken{
      {"American English", section(finished.out, "The same advice spoken in American English")},
      {"German", section(finished.out, "The same advice spoken in German")}};
  for (const auto& [voice, lines] : spoken) {
    SCOPED_TRACE(voice);
    ASSERT_EQ(lines.size(), tokens.size()) << finished.out;
    for (std::size_t index = 0; index < lines.size(); ++index) {
      EXPECT_EQ(lines[index].number, tokens[index].number);
      EXPECT_EQ(lines[index].type, tokens[index].type);
      EXPECT_EQ(lines[index].metres, tokens[index].metres);
      EXPECT_FALSE(lines[index].words.empty()) << lines[index].number;
      EXPECT_EQ(lines[index].words.find_first_of("$|_@"), std::string::npos) << lines[index].words;
    }
  }
  const auto& english = spoken.at("American English");
  const auto& german = spoken.at("German");
  for (std::size_t index = 0; index < english.size(); ++index) {
    EXPECT_NE(english[index].words, german[index].words) << english[index].words;
  }

  // The crossing pictures: at least the roundabout's, each a PNG with the crossing drawn,
  // named by the advice it belongs to.
  const std::vector<PrintedAdvice> pictures = section(finished.out, "Their crossing pictures");
  ASSERT_FALSE(pictures.empty()) << finished.out;
  bool roundaboutShown = false;
  for (const PrintedAdvice& line : pictures) {
    ASSERT_GE(line.number, 1);
    ASSERT_LE(line.number, static_cast<int>(tokens.size()));
    EXPECT_EQ(line.type, tokens[line.number - 1].type);
    roundaboutShown |= line.type == adviceTypeName(kAdviceRoundabout);
    char name[32];
    std::snprintf(name, sizeof name, "advice-%02d.png", line.number);
    const std::filesystem::path file = out / name;
    EXPECT_EQ(line.words.rfind(file.string() + " (", 0), 0u) << line.words;
    const auto picture = platform::readPNGFile(file);
    ASSERT_TRUE(picture.ok()) << file << ": " << picture.error();
    EXPECT_TRUE(showsMoreThanOneColour(picture.value())) << file;
  }
  EXPECT_TRUE(roundaboutShown) << finished.out;
}

}  // namespace
