// The elevation tiles that the build compiles from the Monaco extract, with their index and
// the service tree's copy.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/elevation/ElevationIndex.h"
#include "tests/tools/mapc/ElevationTileSamples.h"
#include "tests/tools/mapc/MonacoManifest.h"

namespace {

namespace fs = std::filesystem;

// Checks the elevation output of the build's Monaco compile, read from the folder that
// monaco_manifest::dataFolder names. SetUpTestSuite reads the manifest and both level-1 tiles once
// into static members, and metresAt maps a Mercator sample to the tile that holds it. The tests
// compare the tiles with their service copies and the index, spot heights with their samples, and
// the sea inside and east of the extract box with sea level. readAll returns a file's bytes, or an
// empty string when the file cannot be opened.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MonacoElevationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = monaco_manifest::dataFolder();
    ASSERT_TRUE(monaco_manifest::read(manifest_));
    // The box covers columns 532 and 533 of row 373. A missing or unreadable tile fails the
    // suite's setup.
    for (const int x : {532, 533}) {
      const std::string name = "x0" + std::to_string(x) + "y0373l1.hgt";
      auto tile = ElevationTileSamples::read(readAll(data_ / "maps/v1/world" / name));
      ASSERT_TRUE(tile.has_value()) << name;
      tiles_.emplace(x, std::move(*tile));
    }
  }

  // Height in metres of the level-1 sample at Mercator (x, y), a multiple of 64.
  static int metresAt(int64_t x, int64_t y) {
    const int64_t column = x / 64;
    // The tile is chosen from the sample column, and columns past 533 use tile 533.
    const int tileX = std::min<int>(static_cast<int>(column / 512), 533);
    return tiles_.at(tileX).metresAt(static_cast<int>(y / 64 - 373 * 512),
                                     static_cast<int>(column - tileX * 512));
  }

  static fs::path data_;
  static Json::Value manifest_;
  static std::map<int, ElevationTileSamples> tiles_;
};

fs::path MonacoElevationTest::data_;
Json::Value MonacoElevationTest::manifest_;
std::map<int, ElevationTileSamples> MonacoElevationTest::tiles_;

TEST_F(MonacoElevationTest, TwoTilesTheirTwoIndexBitsAndTheServedCopies) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(data_ / "maps/v1/world")) {
    names.insert(entry.path().filename().string());
    // This size is an upper bound only.
    EXPECT_LE(entry.file_size(), 526338u) << entry.path();
    // The service tree's copy must be byte-identical.
    EXPECT_EQ(readAll(data_ / "mapservice/v1/world" / entry.path().filename()),
              readAll(entry.path()))
        << entry.path();
  }
  EXPECT_EQ(names, (std::set<std::string>{"x0532y0373l1.hgt", "x0533y0373l1.hgt"}));
  ASSERT_EQ(manifest_["elevation"]["tiles"].size(), 2u);

  ElevationIndex index;
  ASSERT_TRUE(index.load((data_ / "maps/v1/20150413/meta/elevations").string()));
  const LevelBitmap* level = index.levelBitmap(1);
  ASSERT_NE(level, nullptr);
  int bits = 0;
  for (const uint32_t word : level->bits) {
    bits += __builtin_popcount(word);
  }
  // Exactly two marked tiles across the whole level-1 bitmap.
  EXPECT_EQ(bits, 2);
  EXPECT_TRUE(level->hasTile(532, 373));
  EXPECT_TRUE(level->hasTile(533, 373));
}

TEST_F(MonacoElevationTest, EverySpotHeightStandsAtItsNearestSample) {
  const Json::Value& spots = manifest_["elevation"]["spotHeights"];
  EXPECT_EQ(spots.size(), 35u);
  // Heights that share a sample give it their mean.
  std::map<std::pair<int64_t, int64_t>, std::pair<double, int>> samples;
  std::map<std::string, double> named;
  for (const Json::Value& spot : spots) {
    // Spots are grouped by sample, summing heights and counting them, so each sample's mean can be
    // compared.
    auto& [sum, count] = samples[{spot["sampleX"].asInt64(), spot["sampleY"].asInt64()}];
    sum += spot["ele"].asDouble();
    ++count;
    // Names that repeat keep only their last height.
    named[spot["name"].asString()] = spot["ele"].asDouble();
    // Half the 64-unit spacing, 32, is the farthest a rounded sample can lie from its position.
    EXPECT_LE(std::abs(spot["sampleX"].asInt64() - spot["x"].asInt64()), 32) << spot;
    EXPECT_LE(std::abs(spot["sampleY"].asInt64() - spot["y"].asInt64()), 32) << spot;
  }
  EXPECT_EQ(named["Mont Gros"], 688);
  EXPECT_EQ(named["Tête de Chien"], 550);
  EXPECT_EQ(named["Cime de la Forna"], 621);
  for (const auto& [sample, heights] : samples) {
    const double mean = heights.first / heights.second;
    // Stored heights round to 4 m. For example, a mean of 690 gives 4 * lround(172.5) = 692.
    EXPECT_EQ(metresAt(sample.first, sample.second), 4 * std::lround(mean / 4))
        << sample.first << "," << sample.second;
  }
}

TEST_F(MonacoElevationTest, TheSeaInsideTheBoxIsAtSeaLevel) {
  for (const auto& [lon, lat] :
       {std::pair{7.44, 43.72}, {7.47, 43.73}, {7.42, 43.715}, {7.40, 43.71}, {7.45, 43.73}}) {
    const vec2<double> p = gpsToMercator(lon, lat);
    // The position is snapped to the nearest 64-unit sample before lookup.
    EXPECT_EQ(metresAt(std::llround(p.x / 64) * 64, std::llround(p.y / 64) * 64), 0)
        << lon << "," << lat;
  }
}

TEST_F(MonacoElevationTest, TheSeaEastOfTheBoxIsAtSeaLevel) {
  // The extract ends at 7.491 degrees; the bay of Menton beyond it is the world shoreline's
  // sea, within reach of the spot heights of Cap Martin.
  for (double lon = 7.495; lon <= 7.56; lon += 0.005) {
    // This grid of probes steps 0.005 degrees in longitude and 0.004 degrees in latitude over the
    // bay.
    for (double lat = 43.712; lat <= 43.755; lat += 0.004) {
      const vec2<double> p = gpsToMercator(lon, lat);
      EXPECT_EQ(metresAt(std::llround(p.x / 64) * 64, std::llround(p.y / 64) * 64), 0)
          << lon << "," << lat;
    }
  }
}

}  // namespace
