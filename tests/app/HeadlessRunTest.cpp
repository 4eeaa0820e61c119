// The built executable without a display: what it refuses, and the headless install of a
// city against the stand-in services.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/json/JsonValue.h"
#include "tests/app/RunYonderpicks.h"
#include "tests/tools/standin/program_process.h"

namespace {

using YonderpicksHeadless = YonderpicksRunTest;

// Status 2 is expected for no display and for an unknown argument, 1 for a bare --window, and 0
// for --help, whose usage goes to stdout.
TEST_F(YonderpicksHeadless, NeedsADisplayWithoutAScriptAndRefusesUnknownArguments) {
  const auto plain = runYonderpicks({}, folder_);
  EXPECT_EQ(plain.status, 2);
  EXPECT_NE(plain.err.find("no display: use --script FILE --screenshots DIR"), std::string::npos);
  const auto demanded = runYonderpicks({"--window"}, folder_);
  EXPECT_EQ(demanded.status, 1);

  const auto usage = runYonderpicks({"--help"}, folder_);
  EXPECT_EQ(usage.status, 0);
  EXPECT_NE(usage.out.find("yonderpicks --demo --out DIR"), std::string::npos);

  const auto refused = runYonderpicks({"--frames"}, folder_);
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("unknown argument"), std::string::npos) << refused.err;
}

// What scripts/demo runs: both stand-in programs, then the headless install of Monaco
// with their printed addresses, twice.
TEST_F(YonderpicksHeadless, TheGuideRoadInstallsMonacoAndASecondRunFindsItUpToDate) {
  const char* data = std::getenv("YPK_DATA_DIR");
  // Skipped rather than failed when YPK_DATA_DIR is unset or holds no guide data.
  if (data == nullptr || !std::filesystem::exists(std::filesystem::path(data) / "guide")) {
    GTEST_SKIP() << "run monaco_guide first";
  }
  standin::testing::ProgramProcess maps(YPK_MAPDATA_SERVICE_EXECUTABLE,
                                        {"--root", std::string(data) + "/mapservice"});
  standin::testing::ProgramProcess guide(YPK_GUIDE_SERVICE_EXECUTABLE,
                                         {"--data", std::string(data) + "/guide"});
  // Keeps what follows the first space and drops the line's last character. A 12-character line
  // with its first space at index 4 gives the 6 characters at indices 5 to 10.
  const auto value = [](const std::string& line) {
    return line.substr(line.find(' ') + 1, line.size() - line.find(' ') - 2);
  };
  const std::string port = value(maps.readLine());
  const std::string guideRoot = value(guide.readLine());
  const std::string upload = value(guide.readLine());
  const std::string media = value(guide.readLine());
  const auto summaryPath = folder_ / "summary.json";
  const std::vector<std::string> arguments = {"--headless",
                                              "install",
                                              "monaco",
                                              "--guide",
                                              guideRoot,
                                              "--upload",
                                              upload,
                                              "--media",
                                              media,
                                              "--map-host",
                                              "127.0.0.1:" + port,
                                              "--summary",
                                              summaryPath.string()};
  const auto home = (folder_ / "home").string();

  const auto first = runYonderpicks(arguments, folder_, home);
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_NE(first.out.find("] 100%  Installing info\n"), std::string::npos) << first.out;
  // Progress must reach 100% on its last step and be written as whole lines, never rewritten in
  // place with a carriage return.
  EXPECT_EQ(first.out.find('\r'), std::string::npos);
  const auto json = platform::parseJson(readFile(summaryPath));
  ASSERT_TRUE(json && json->get<platform::PlistDictionary>());
  const auto& summary = *json->get<platform::PlistDictionary>();
  // Gives -1 when the value is not an integer, so the comparisons fail instead of dereferencing an
  // empty result.
  const auto number = [](const platform::PlistDictionary& d, const char* key) {
    return d.at(key).get<std::int64_t>() ? *d.at(key).get<std::int64_t>() : -1;
  };
  EXPECT_EQ(*summary.at("outcome").get<std::string>(), "complete");
  const auto& images = *summary.at("images").get<platform::PlistDictionary>();
  EXPECT_GT(number(summary, "spots"), 70);
  EXPECT_EQ(number(images, "present"), number(images, "expected"));
  const auto& map = *summary.at("map").get<platform::PlistDictionary>();
  EXPECT_EQ(*map.at("code").get<std::string>(), "monaco");
  EXPECT_EQ(*map.at("version").get<std::string>(), "20150413");
  for (const auto& file : *map.at("files").get<platform::PlistArray>()) {
    EXPECT_GT(number(*file.get<platform::PlistDictionary>(), "catalogSize"), 0);
  }
  EXPECT_GT(number(summary, "htmlPages"), 0);

  // Same arguments and same home: the second install must report up to date and still list the
  // spots.
  const auto second = runYonderpicks(arguments, folder_, home);
  EXPECT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_NE(second.out.find("Outcome: up to date"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("Spot: "), std::string::npos) << second.out;

  // An unknown city key ends with status 1.
  const auto unknown =
      runYonderpicks({"--headless", "install", "atlantis", "--guide", guideRoot}, folder_, home);
  EXPECT_EQ(unknown.status, 1) << unknown.err;
  EXPECT_EQ(maps.stopWith(SIGTERM), 0);
  EXPECT_EQ(guide.stopWith(SIGTERM), 0);
}

}  // namespace
