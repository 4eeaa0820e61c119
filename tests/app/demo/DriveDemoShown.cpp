/*
 * Shared checks that the map frames test calls after one run, each given the output folder and the
 * run's printed text. expectDrivesDrawn reads both drive pictures, the harbour drive's printed
 * distances to its path, and the colour under each shown matched position.
 * expectHarbourDriveLogged compares the text and GPX logs the run wrote with the harbour drive's
 * source log minus the paused fixes, and checks the replay of the text log. Both cut one drive's
 * report out of the output with driveReport, so a match cannot come from another drive.
 */
#include "tests/app/demo/DriveDemoShown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/demo/DriveDemo.h"
#include "platform/image/PNGReader.h"
#include "tests/support/PositionLogFiles.h"
#include "tests/tools/mapc/MonacoManifest.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 960;
// The raw fixes' 95th percentile must be at least 5 m from the path and the matched positions' at
// most 2 m, so matching must pull the drive onto the path.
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
  // Searching from start + 1 skips the report's own heading. With no later drive the report runs
  // to the end of the output, and an unknown name gives an empty string.
  const auto end = out.find("\nDrive ", start + 1);
  return out.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Latitude and longitude of each line of a position log.
std::vector<std::pair<double, double>> loggedPlaces(const std::filesystem::path& log) {
  std::vector<std::pair<double, double>> places;
  std::ifstream text(log);
  for (std::string line; std::getline(text, line);) {
    double latitude = 0.0;
    double longitude = 0.0;
    // Lines that do not begin with two numbers are skipped, and a missing log gives an empty list.
    if (std::sscanf(line.c_str(), "%lf %lf", &latitude, &longitude) == 2) {
      places.emplace_back(latitude, longitude);
    }
  }
  return places;
}

}  // namespace

// Both drives' pictures, and the harbour drive's matched positions near its path and on its
// blue line.
void expectDrivesDrawn(const std::filesystem::path& out, const std::string& printed) {
  for (const char* file : {"map-monaco-drive.png", "map-monaco-drive-tunnel.png"}) {
    auto picture = platform::readPNGFile(out / file);
    ASSERT_TRUE(picture.ok()) << file << ": " << picture.error();
    EXPECT_EQ(picture.value().width, kWidth) << file;
    EXPECT_EQ(picture.value().height, kHeight) << file;
  }

  const std::string harbour = driveReport(printed, "harbour");
  ASSERT_FALSE(harbour.empty()) << printed;
  std::smatch found;
  const std::regex raw(R"(raw fixes to the path: p50 ([0-9.]+) m, p95 ([0-9.]+) m)");
  const std::regex matched(R"(matched positions to the path: p50 ([0-9.]+) m, p95 ([0-9.]+) m)");
  ASSERT_TRUE(std::regex_search(harbour, found, raw)) << harbour;
  // Capture 2 is the p95 value, while p50 is matched but not checked.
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
    // The captures are unsigned digits, so only the upper bounds need checking before the pixel is
    // read.
    ASSERT_TRUE(x < kWidth && y < kHeight) << line->str();
    const auto pixel = picture.value().pixel(x, y);
    for (int channel = 0; channel < 3; ++channel) {
      // Each colour channel, from 0 to 1, is scaled to 0-255 and rounded; for example 0.2 becomes
      // 51, which accepts 27 to 75. The fourth channel is not compared.
      EXPECT_NEAR(pixel[channel], std::lround(kDriveMatchedLineColour[channel] * 255.0f),
                  kColourTolerance)
          << line->str() << ", channel " << channel;
    }
  }
  EXPECT_EQ(positions, kShownPositions) << harbour;
}

// The harbour drive's logs, each without the fixes reported while paused, and the replay of the
// text log.
void expectHarbourDriveLogged(const std::filesystem::path& out, const std::string& printed) {
  // Fixes 1 to 20 and 26 to 60 of the drive, in order; the waypoint at the 30th.
  const auto drive = loggedPlaces(monaco_manifest::dataFolder() / "drives" / "harbour.log");
  // Indices 0 to 19 and 25 to 59 are kept, giving 20 + 35 = 55 fixes and leaving out the five at
  // indices 20 to 24. At least 60 lines are needed before slicing.
  ASSERT_GE(drive.size(), 60u);
  std::vector<std::pair<double, double>> expected(drive.begin(), drive.begin() + 20);
  expected.insert(expected.end(), drive.begin() + 25, drive.begin() + 60);

  std::vector<position_log_files::TextLine> lines;
  ASSERT_TRUE(position_log_files::readTextLog((out / "drive-logged.log").string(), lines))
      << "every line whole";
  std::vector<std::pair<double, double>> logged;
  for (const position_log_files::TextLine& entry : lines) {
    logged.emplace_back(entry.latitude, entry.longitude);
  }
  EXPECT_EQ(logged, expected);

  position_log_files::GpxLog gpx;
  ASSERT_TRUE(position_log_files::readGpxLog((out / "drive-logged.gpx").string(), gpx));
  // The pause splits the GPX track into a segment of 20 points and one of 35, and the single
  // waypoint must sit on index 29.
  EXPECT_EQ(gpx.segmentSizes, (std::vector<std::size_t>{20, 35}));
  ASSERT_EQ(gpx.waypoints.size(), 1u);
  EXPECT_EQ(std::make_pair(gpx.waypoints[0].latitude, gpx.waypoints[0].longitude), drive[29]);

  EXPECT_NE(printed.find("drive-logged.log: 55 lines\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("drive-logged.gpx: 55 points in 2 track segments, 1 waypoint\n"),
            std::string::npos)
      << printed;
  const std::string replayed = driveReport(printed, "logged");
  std::smatch found;
  // The start anchor holds because driveReport begins the text at its Drive heading. At least one
  // matched position and one shown position line must follow it.
  ASSERT_TRUE(std::regex_search(replayed, found,
                                std::regex(R"(^Drive logged: 55 fixes, (\d+) matched positions)")))
      << printed;
  EXPECT_GT(std::stoi(found[1].str()), 0) << replayed;
  EXPECT_NE(replayed.find("\n  matched position "), std::string::npos) << replayed;
}
