// The replayed drives of the map frames run: the pictures it writes, the matched line where it
// says the matched positions are, and how near the raw fixes and the matched positions it
// prints lie to the drive's path.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "platform/image/PNGReader.h"
#include "tests/app/RunYonderpicks.h"
#include "tests/tools/mapc/MonacoManifest.h"

namespace {

using YonderpicksDriveDemo = YonderpicksRunTest;

constexpr int kWidth = 640;
constexpr int kHeight = 960;
// The matched line's colour, with room for its blending over the map.
constexpr int kMatchedRed = 26;
constexpr int kMatchedGreen = 77;
constexpr int kMatchedBlue = 242;
constexpr int kColourTolerance = 40;
constexpr double kMatchedP95Metres = 2.0;
constexpr double kRawP95Metres = 5.0;

// The text of one drive's report, from its "Drive NAME:" line to the next drive's.
std::string driveReport(const std::string& out, const std::string& name) {
  const auto start = out.find("Drive " + name + ":");
  if (start == std::string::npos) {
    return {};
  }
  const auto end = out.find("\nDrive ", start + 1);
  return out.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST_F(YonderpicksDriveDemo, DrawsTheMatchedHarbourDriveOnItsStreetsAndTheTunnelDrive) {
  Json::Value manifest;
  ASSERT_TRUE(monaco_manifest::read(manifest));
  const std::filesystem::path version =
      monaco_manifest::dataFolder() / "maps" / "v1" / manifest["version"].asString();
  const std::filesystem::path out = folder_ / "out";
  const auto finished =
      runYonderpicks({"--map-frames", version.string(), "--out", out.string()}, folder_);
  ASSERT_EQ(finished.status, 0) << finished.out << finished.err;

  for (const char* file : {"map-monaco-drive.png", "map-monaco-drive-tunnel.png"}) {
    auto picture = platform::readPNGFile(out / file);
    ASSERT_TRUE(picture.ok()) << file << ": " << picture.error();
    EXPECT_EQ(picture.value().width, kWidth) << file;
    EXPECT_EQ(picture.value().height, kHeight) << file;
  }

  const std::string harbour = driveReport(finished.out, "harbour");
  ASSERT_FALSE(harbour.empty()) << finished.out;
  std::smatch found;
  const std::regex raw(R"(raw fixes to the path: p50 ([0-9.]+) m, p95 ([0-9.]+) m)");
  const std::regex matched(R"(matched positions to the path: p50 ([0-9.]+) m, p95 ([0-9.]+) m)");
  ASSERT_TRUE(std::regex_search(harbour, found, raw)) << harbour;
  EXPECT_GE(std::stod(found[2].str()), kRawP95Metres) << harbour;
  ASSERT_TRUE(std::regex_search(harbour, found, matched)) << harbour;
  EXPECT_LE(std::stod(found[2].str()), kMatchedP95Metres) << harbour;

  auto picture = platform::readPNGFile(out / "map-monaco-drive.png");
  ASSERT_TRUE(picture.ok()) << picture.error();
  const std::regex position(R"(matched position (\S+) (\S+) at pixel (-?[0-9]+) (-?[0-9]+))");
  int checked = 0;
  for (auto it = std::sregex_iterator(harbour.begin(), harbour.end(), position);
       it != std::sregex_iterator(); ++it) {
    const int x = std::stoi((*it)[3].str());
    const int y = std::stoi((*it)[4].str());
    ASSERT_TRUE(x >= 0 && y >= 0 && x < kWidth && y < kHeight) << it->str();
    const auto pixel = picture.value().pixel(x, y);
    EXPECT_NEAR(pixel[0], kMatchedRed, kColourTolerance) << it->str();
    EXPECT_NEAR(pixel[1], kMatchedGreen, kColourTolerance) << it->str();
    EXPECT_NEAR(pixel[2], kMatchedBlue, kColourTolerance) << it->str();
    ++checked;
  }
  EXPECT_EQ(checked, 10) << harbour;
}

}  // namespace
