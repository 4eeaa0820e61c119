// The replayed drives of the map frames run: the pictures it writes, and how near the raw fixes
// and the matched positions it prints lie to the drive's path.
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

TEST_F(YonderpicksDriveDemo, DrawsBothDrivesAndPrintsTheMatchedPositionsNearTheHarbourPath) {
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
}

}  // namespace
