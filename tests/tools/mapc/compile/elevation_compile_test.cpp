// mapc compile's elevation tiles on a small hand-made extract: three spot heights and a
// coastline way along a parallel, the sea south of it.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/elevation/ElevationIndex.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/tools/mapc/ElevationTileSamples.h"

namespace {

namespace fs = std::filesystem;

// Runs the mapc binary on a small OSM extract, then checks the elevation tile, the index and the
// manifest it writes. SetUp writes the extract into a scratch folder and compiles it with a
// service tree, so each test reads fresh output in F and S. weightingPoints and weighted recompute
// the expected interpolation on their own, so stored samples can be compared with an independent
// value. kCoastLatitude is the parallel the coastline way follows, and it also sets where the
// expected weighting places its sea-level points.
constexpr double kCoastLatitude = 43.72;

// Node 11's "501 m" is a valid height with a unit, while node 13's "about 90" is not and is the
// one ele value the manifest counts as dropped. Node 12 is a survey point, not a peak, and still
// counts, which gives three spot heights.
constexpr const char* kCoastAndPeaks = R"(<?xml version="1.0" encoding="UTF-8"?>
<osm version="0.6">
 <bounds minlat="43.70" minlon="7.40" maxlat="43.76" maxlon="7.46"/>
 <node id="1" lat="43.72" lon="7.40"/>
 <node id="2" lat="43.72" lon="7.43"/>
 <node id="3" lat="43.72" lon="7.46"/>
 <node id="10" lat="43.74" lon="7.41"><tag k="natural" v="peak"/><tag k="ele" v="300"/></node>
 <node id="11" lat="43.75" lon="7.44">
  <tag k="natural" v="peak"/><tag k="ele" v="501 m"/><tag k="name" v="Mont Test"/>
 </node>
 <node id="12" lat="43.73" lon="7.45"><tag k="man_made" v="survey_point"/><tag k="ele" v="122"/></node>
 <node id="13" lat="43.73" lon="7.42"><tag k="natural" v="peak"/><tag k="ele" v="about 90"/></node>
 <way id="20">
  <nd ref="1"/><nd ref="2"/><nd ref="3"/>
  <tag k="natural" v="coastline"/>
 </way>
</osm>
)";

std::string readAll(const fs::path& path) {
  // A file that cannot be opened yields an empty string, which the byte comparisons then report as
  // a mismatch.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int compile(const fs::path& input, const fs::path& output, const std::string& extra) {
  // Paths are single-quoted for the shell, and output is discarded, so only the exit status
  // reports the outcome.
  const std::string command = std::string(MAPC_PATH) + " compile --input '" + input.string() +
                              "' --output '" + output.string() + "' " + extra + " > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  // A normal exit yields its code, while a signal or other abnormal end becomes -1, which no check
  // for 0 accepts.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One weighting input in Mercator units, with its height in metres. Coastline points carry 0.
struct Point {
  double x;
  double y;
  double metres;
};

// The weighting's inputs as the compiler is meant to take them: the spot heights where they
// stand, and sea level every 500 m along the coastline from its west end.
std::vector<Point> weightingPoints() {
  std::vector<Point> points;
  for (const auto& [lon, lat, metres] :
       {std::tuple{7.41, 43.74, 300.0}, {7.44, 43.75, 501.0}, {7.45, 43.73, 122.0}}) {
    const vec2<double> p = gpsToMercator(lon, lat);
    points.push_back({p.x, p.y, metres});
  }
  const vec2<double> west = gpsToMercator(7.40, kCoastLatitude);
  const vec2<double> east = gpsToMercator(7.46, kCoastLatitude);
  // Metres per Mercator unit at the coast: the equator's length divided by the world size, scaled
  // by cos(latitude). A 500 m step is then 500 / metresPerUnit units.
  const double metresPerUnit =
      40075016.686 / kMercatorWorldSize * std::cos(kCoastLatitude * M_PI / 180);
  // The loop steps east while x stays at or before the east end, so the last point can fall short
  // of it by less than 500 m.
  for (double x = west.x; x <= east.x; x += 500 / metresPerUnit) {
    points.push_back({x, west.y, 0});
  }
  return points;
}

// The weighting at a sample, its relief full within 1 km of the nearest spot height and
// fading smoothly to none at 2 km.
double weighted(const std::vector<Point>& points, double x, double y) {
  double sum = 0;
  double weights = 0;
  double nearest = 1e300;
  for (const Point& p : points) {
    // Weights are inverse squared distances, so the result is sum(h / d^2) / sum(1 / d^2).
    const double squared = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
    sum += p.metres / squared;
    weights += 1 / squared;
    // Only spot heights set the fade distance, so the sea-level coast points never move it.
    if (p.metres != 0) {
      nearest = std::min(nearest, std::sqrt(squared));
    }
  }
  const double latitude = mercatorToGPS(x, y).y * M_PI / 180;
  // The Mercator distance is converted to metres using the scale at the sample's own latitude.
  const double metres = nearest * 40075016.686 / kMercatorWorldSize * std::cos(latitude);
  // t is 0 up to 1000 m and 1 from 2000 m. For example, 1500 m gives t = 0.5 and a factor of 1 -
  // 0.25 * (3 - 1) = 0.5.
  const double t = std::clamp((metres - 1000) / 1000, 0.0, 1.0);
  return sum / weights * (1 - t * t * (3 - 2 * t));
}

class ElevationCompileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input_ = scratch_ / "coast.osm";
    std::ofstream(input_) << kCoastAndPeaks;
    // Each test compiles afresh. A nonzero exit fails SetUp, and the test body is then skipped.
    ASSERT_EQ(compile(input_, scratch_ / "F", "--service-tree '" + scratch_ / "S" + "'"), 0);
    std::ifstream in(scratch_ / "F/mapc-manifest.json");
    Json::CharReaderBuilder builder;
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(builder, in, &manifest_, &errors)) << errors;
  }

  // Height in metres of the level-1 sample nearest to the position.
  int metresNear(const ElevationTileSamples& tile, double lon, double lat) const {
    const vec2<double> p = gpsToMercator(lon, lat);
    // Samples are 64 Mercator units apart and a tile spans 512 of them. Subtracting the first
    // sample of tile 533,373 gives the column and row inside that tile.
    const auto column = static_cast<int>(std::lround(p.x / 64)) - 533 * 512;
    const auto row = static_cast<int>(std::lround(p.y / 64)) - 373 * 512;
    return tile.metresAt(row, column);
  }

  ScratchFolder scratch_;
  fs::path input_;
  Json::Value manifest_;
};

TEST_F(ElevationCompileTest, OneTileOverTheBoxAndItsIndexBit) {
  const fs::path world = fs::path(scratch_.path()) / "F/v1/world";
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(world)) {
    names.push_back(entry.path().filename().string());
  }
  // The extract's box lies within the single level-1 tile x533 y373.
  EXPECT_EQ(names, std::vector<std::string>{"x0533y0373l1.hgt"});
  const std::string tile = readAll(world / "x0533y0373l1.hgt");
  // This size is an upper bound, not an exact value.
  EXPECT_LE(tile.size(), 526338u);
  // The service tree holds a byte-identical copy of the tile.
  EXPECT_EQ(readAll(scratch_ / "S/v1/world/x0533y0373l1.hgt"), tile);

  ElevationIndex index;
  ASSERT_TRUE(index.load(scratch_ / "F/v1/20150413/meta/elevations"));
  const LevelBitmap* level = index.levelBitmap(1);
  ASSERT_NE(level, nullptr);
  int bits = 0;
  // Bits are counted across the whole level-1 bitmap, so the check below also proves no other tile
  // is marked.
  for (const uint32_t word : level->bits) {
    bits += __builtin_popcount(word);
  }
  EXPECT_EQ(bits, 1);
  EXPECT_TRUE(level->hasTile(533, 373));

  const Json::Value& elevation = manifest_["elevation"];
  ASSERT_EQ(elevation["tiles"].size(), 1u);
  EXPECT_EQ(elevation["tiles"][0]["file"].asString(), "world/x0533y0373l1.hgt");
  // The id packs the level from bit 20, x from bit 10 and y in the low bits: 1048576 + 545792 +
  // 373 = 1594741.
  EXPECT_EQ(elevation["tiles"][0]["id"].asUInt(), (1u << 20) | (533u << 10) | 373u);
  EXPECT_EQ(elevation["tiles"][0]["bytes"].asUInt64(), tile.size());
  // Only node 13's "about 90" is dropped.
  EXPECT_EQ(manifest_["dropped"]["ele values that are no height in metres"].asUInt(), 1u);
}

TEST_F(ElevationCompileTest, SpotHeightsSeaAndTheWeightingBetween) {
  const auto tile = ElevationTileSamples::read(readAll(scratch_ / "F/v1/world/x0533y0373l1.hgt"));
  ASSERT_TRUE(tile.has_value());
  // Each spot height at its nearest sample, rounded to 4 m, as the manifest says.
  const Json::Value& spots = manifest_["elevation"]["spotHeights"];
  ASSERT_EQ(spots.size(), 3u);
  EXPECT_EQ(spots[1]["name"].asString(), "Mont Test");
  EXPECT_DOUBLE_EQ(spots[1]["ele"].asDouble(), 501);
  for (const Json::Value& spot : spots) {
    // sampleX and sampleY are Mercator positions of samples, so dividing by 64 gives the global
    // sample index before the tile offset is removed.
    const int row = spot["sampleY"].asInt() / 64 - 373 * 512;
    const int column = spot["sampleX"].asInt() / 64 - 533 * 512;
    // For example, 501 m is stored as 4 * lround(125.25) = 500.
    EXPECT_EQ(tile->metresAt(row, column),
              4 * static_cast<int>(std::lround(spot["ele"].asDouble() / 4)))
        << spot["name"];
  }
  // The sea inside the box is at sea level, however near the peaks.
  for (const auto& [lon, lat] : {std::pair{7.43, 43.71}, {7.405, 43.7005}, {7.45, 43.7195}}) {
    EXPECT_EQ(metresNear(*tile, lon, lat), 0) << lon << "," << lat;
  }
  // Elsewhere, on land and outside the box over land and sea alike, the weighting near the
  // spot heights, fading away from them.
  const std::vector<Point> points = weightingPoints();
  // The points include places on land near the peaks, two far outside the box, and one just west
  // of it.
  for (const auto& [lon, lat] : {std::pair{7.42, 43.745},
                                 {7.435, 43.725},
                                 {7.455, 43.758},
                                 {7.50, 43.80},
                                 {7.60, 43.65},
                                 {7.385, 43.74}}) {
    const vec2<double> p = gpsToMercator(lon, lat);
    // Both sides use the snapped sample position, so weighted sees exactly the position the
    // compiler sampled.
    const double x = std::lround(p.x / 64) * 64.0;
    const double y = std::lround(p.y / 64) * 64.0;
    // The 2 m tolerance covers rounding the stored heights to 4 m steps.
    EXPECT_NEAR(metresNear(*tile, lon, lat), weighted(points, x, y), 2) << lon << "," << lat;
  }
}

TEST_F(ElevationCompileTest, TheSameBytesOnEveryRun) {
  // A second compile with a single job and no service tree must reproduce the tile and the index
  // byte for byte, so the output cannot depend on the thread count.
  ASSERT_EQ(compile(input_, scratch_ / "again", "--jobs 1"), 0);
  for (const char* file : {"v1/world/x0533y0373l1.hgt", "v1/20150413/meta/elevations"}) {
    EXPECT_EQ(readAll(fs::path(scratch_ / "again") / file),
              readAll(fs::path(scratch_ / "F") / file))
        << file;
  }
}

TEST_F(ElevationCompileTest, AnExtractWithoutSpotHeightsHasNoTiles) {
  std::string flat = kCoastAndPeaks;
  // Every ele key is renamed so no node carries a height. The replacement has the same 7-character
  // length, and the search resumes at the spot it just changed, which no longer matches.
  for (std::size_t at = flat.find("k=\"ele\""); at != std::string::npos;
       at = flat.find("k=\"ele\"", at)) {
    flat.replace(at, 7, "k=\"eln\"");
  }
  std::ofstream(scratch_ / "flat.osm") << flat;
  ASSERT_EQ(compile(scratch_ / "flat.osm", scratch_ / "flat", ""), 0);
  // The world folder is still created but holds no tile.
  EXPECT_TRUE(fs::is_empty(scratch_ / "flat/v1/world"));
  ElevationIndex index;
  ASSERT_TRUE(index.load(scratch_ / "flat/v1/20150413/meta/elevations"));
  // The index file is still written and loads, but it marks no tile.
  EXPECT_TRUE(index.isEmpty());
}

}  // namespace
