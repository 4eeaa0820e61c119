// The replayed drives of the map frames run: the pictures it writes, how near the raw fixes
// and the matched positions it prints lie to the drive's path, and the matched line's colour
// at the positions it shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "app/demo/DriveDemo.h"
#include "platform/image/PNGReader.h"
#include "tests/app/RunYonderpicks.h"
#include "tests/tools/mapc/MonacoManifest.h"

namespace {

using YonderpicksDriveDemo = YonderpicksRunTest;

constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr double kMatchedP95Metres = 2.0;
constexpr double kRawP95Metres = 5.0;
constexpr std::size_t kShownPositions = 10;
// Per channel, of 255.
constexpr int kColourTolerance = 24;

// The text of one drive's report, from its "Drive NAME:" line to the next drive's.
std::string driveReport(const std::string& out, const std::string& name) {
  const auto start = out.find("Drive " + name + ":");
  if (start == std::string::npos) {
    return {};
  }
  const auto end = out.find("\nDrive ", start + 1);
  return out.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST_F(YonderpicksDriveDemo, DrawsBothDrivesAndPrintsTheMatchedPositionsNearTheHarbourPath) {
  Json::Value manifest;
  ASSERT_TRUE(monaco_manifest::read(manifest));
  const std::filesystem::path out = folder_ / "out";
  const auto finished = runYonderpicks(
      {"--map-frames", monaco_manifest::versionFolder(manifest).string(), "--out", out.string()},
      folder_);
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

  // The matched line is drawn over everything but the position marker, so each shown position
  // reads its colour.
  auto picture = platform::readPNGFile(out / "map-monaco-drive.png");
  ASSERT_TRUE(picture.ok()) << picture.error();
  const std::regex shown(R"(matched position [-0-9.]+ [-0-9.]+ at pixel (\d+) (\d+))");
  std::size_t positions = 0;
  for (auto line = std::sregex_iterator(harbour.begin(), harbour.end(), shown);
       line != std::sregex_iterator(); ++line, ++positions) {
    const int x = std::stoi((*line)[1].str());
    const int y = std::stoi((*line)[2].str());
    ASSERT_TRUE(x < kWidth && y < kHeight) << line->str();
    const auto pixel = picture.value().pixel(x, y);
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_NEAR(pixel[channel], std::lround(kDriveMatchedLineColour[channel] * 255.0f),
                  kColourTolerance)
          << line->str() << ", channel " << channel;
    }
  }
  EXPECT_EQ(positions, kShownPositions) << harbour;
}

}  // namespace
