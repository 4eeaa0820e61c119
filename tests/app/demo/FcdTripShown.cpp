/*
 * Checks the floating-car-data trip that a map frames run leaves behind: the counts on the printed
 * trip line, the fcd-service part folders holding exactly the uploaded positions, and the trip
 * picture showing both the uploaded and the withheld colour over a wide area. The printed line is
 * parsed once, and its counts drive the folder checks.
 */
#include "tests/app/demo/FcdTripShown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <system_error>

#include "app/demo/FcdTripDemo.h"
#include "platform/image/PNGReader.h"
#include "tools/fcd_service/FcdPartFolder.h"

namespace {

// Each privacy zone is at least 100 m of path, and fixes lie 10 m apart.
constexpr int kLeastWithheldFixes = 10;
// Release needs at least 70 m great-circle from the start; the end is cut the same way.
constexpr int kLeastMetresFromEnds = 70;
// The tolerance is per channel, out of 255, for counting a pixel as a line's colour.
constexpr int kColourTolerance = 40;
// A line across Monaco at zoom 14 covers far more pixels than this.
constexpr int kLeastLinePixels = 300;

int positionLines(const std::filesystem::path& file) {
  std::ifstream text(file);
  int lines = 0;
  for (std::string line; std::getline(text, line);) {
    // A position line is counted only when it has exactly seven bars, so blank or other lines add
    // nothing, and a missing file gives 0.
    lines += std::count(line.begin(), line.end(), '|') == 7 ? 1 : 0;
  }
  return lines;
}

int pixelsOf(const platform::RGBAImage& picture, const std::array<float, 4>& colour) {
  int count = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const auto pixel = picture.pixel(x, y);
      bool near = true;
      for (int channel = 0; channel < 3; ++channel) {
        near = near &&
               std::abs(pixel[channel] - std::lround(colour[channel] * 255.0f)) <= kColourTolerance;
      }
      count += near ? 1 : 0;
    }
  }
  return count;
}

}  // namespace

void expectFcdTripShown(const std::filesystem::path& out, const std::string& printed) {
  std::smatch line;
  // The id is a word ending in # and 32 hexadecimal digits, and chunks? accepts one chunk as well
  // as many.
  ASSERT_TRUE(std::regex_search(
      printed, line,
      std::regex(R"(FCD trip (\S+#[0-9a-f]{32}): (\d+) fixes, (\d+) uploaded in (\d+) chunks?, )"
                 R"((\d+) withheld at the start, (\d+) at the end; nearest uploaded fix (\d+) m )"
                 R"(from the start and (\d+) m from the end\n)")))
      << printed;
  const std::string tripId = line[1].str();
  const int fixes = std::stoi(line[2].str());
  const int uploaded = std::stoi(line[3].str());
  const int chunks = std::stoi(line[4].str());
  const int atStart = std::stoi(line[5].str());
  const int atEnd = std::stoi(line[6].str());
  // Every fix must be either uploaded or withheld at one end; for example 120 fixes = 95 uploaded
  // + 12 + 13.
  EXPECT_EQ(fixes, uploaded + atStart + atEnd) << line.str();
  EXPECT_GT(uploaded, 0) << line.str();
  EXPECT_GE(atStart, kLeastWithheldFixes) << line.str();
  EXPECT_GE(atEnd, kLeastWithheldFixes) << line.str();
  EXPECT_GE(std::stoi(line[7].str()), kLeastMetresFromEnds) << line.str();
  EXPECT_GE(std::stoi(line[8].str()), kLeastMetresFromEnds) << line.str();

  // The service's parts of the trip hold exactly the uploaded positions.
  const std::filesystem::path trip = out / "fcd" / standin::fcdTripFolderName(tripId);
  int chunkFolders = 0;
  int lines = 0;
  std::error_code error;
  // With the error-code form, a missing trip folder yields no entries and sets error, so both the
  // count checks and the error check below report it.
  for (const auto& chunk : std::filesystem::directory_iterator(trip, error)) {
    ++chunkFolders;
    EXPECT_TRUE(std::filesystem::is_regular_file(chunk.path() / "init_trip.json")) << chunk.path();
    lines += positionLines(chunk.path() / "positions.txt");
  }
  EXPECT_FALSE(error) << trip << ": " << error.message();
  EXPECT_EQ(chunkFolders, chunks) << trip;
  EXPECT_EQ(lines, uploaded) << trip;

  auto picture = platform::readPNGFile(out / "fcd-trip-monaco.png");
  ASSERT_TRUE(picture.ok()) << picture.error();
  EXPECT_GT(pixelsOf(picture.value(), kFcdUploadedColour), kLeastLinePixels);
  EXPECT_GT(pixelsOf(picture.value(), kFcdWithheldColour), kLeastLinePixels);
}
