/*
 * Tests mapc::WorldLand, which answers whether a longitude and latitude are on land. It uses
 * shoreline bins that are either read from a GSHHG binned netCDF file or built from a hand-made
 * mapc::ShorelineBins. Each resolution letter's file is read once and cached for the rest of the
 * process, so every test shares the same parsed data. The checks cover known places at each
 * resolution, a whole parallel read in one call, a two-bin grid whose coordinates are traced by
 * hand, and broken bins and files that build or read must refuse with an error message.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tools/mapc/shoreline/ShorelineBins.h"
#include "tools/mapc/shoreline/WorldLand.h"

namespace {

std::string shorelineFile(char resolution) {
  return std::string(GSHHG_FOLDER) + "/binned_GSHHS_" + resolution + ".nc";
}

// Reads each resolution once and keeps it for the rest of the process. A failed read is reported
// on the first call only, and the unread WorldLand stays cached for later calls.
const mapc::WorldLand& worldLand(char resolution) {
  static std::map<char, mapc::WorldLand> lands;
  auto [entry, added] = lands.try_emplace(resolution);
  if (added) {
    std::string error;
    EXPECT_TRUE(entry->second.read(shorelineFile(resolution), error)) << error;
  }
  return entry->second;
}

TEST(WorldLand, KnownPlacesAtEveryLevelOfDetail) {
  const struct {
    const char* place;
    double longitude;
    double latitude;
    bool land;
    // Each letter of this string picks the file binned_GSHHS_<letter>.nc in which the place is
    // checked.
    const char* resolutions;
  } places[] = {
      {"the Sahara", 10.0, 25.0, true, "clih"},
      {"the middle of the Mediterranean", 18.0, 35.0, false, "clih"},
      {"the middle of the Atlantic", -30.0, 30.0, false, "clih"},
      {"Siberia east of 180 degrees, on the bins' eastern edge", 179.5, 67.0, true, "clih"},
      {"Alaska's Seward Peninsula west of Greenwich by more than 160 degrees", -164.0, 65.3, true,
       "clih"},
      {"Antarctica inland of its ice front", 0.0, -80.0, true, "clih"},
      {"the Ross Ice Shelf, inside the ice front", -175.0, -82.0, true, "clih"},
      {"the North Pole's sea", 0.0, 89.9, false, "clih"},
      {"the Caspian Sea, a lake", 51.0, 42.0, false, "clih"},
      {"Corsica", 9.1, 42.1, true, "lih"},
      {"Lake Geneva", 6.6, 46.45, false, "ih"},
      {"Manitoulin Island in Lake Huron", -82.0, 45.75, true, "ih"},
      {"Lake Huron beside it", -82.3, 45.3, false, "ih"},
      {"Italy east of Menton", 7.6, 43.85, true, "ih"},
      {"the open sea 5 km south of Monaco", 7.42, 43.685, false, "h"},
  };
  for (const auto& place : places) {
    for (const char* resolution = place.resolutions; *resolution != '\0'; ++resolution) {
      EXPECT_EQ(worldLand(*resolution).isLand(place.longitude, place.latitude), place.land)
          << place.place << " at resolution " << *resolution;
    }
  }
}

TEST(WorldLand, AParallelIsReadInOneCallWhateverTheOrderAndWrapOfItsLongitudes) {
  const mapc::WorldLand& land = worldLand('l');
  // Along 25 degrees north: the Atlantic, the Sahara, the Gulf of Mexico, India, the Pacific;
  // then points given a turn of the world away.
  const std::vector<double> longitudes{-40.0, 10.0, -90.0, 78.0, -150.0, 320.0, 370.0, -282.0};
  std::vector<uint8_t> along;
  land.landAlongParallel(25.0, longitudes, along);
  EXPECT_EQ(along, (std::vector<uint8_t>{0, 1, 0, 1, 0, 0, 1, 1}));
  // Latitudes beyond ±90 are accepted: 95 reads as the north polar sea and -95 as Antarctica. Each
  // call replaces the contents of along rather than appending to it.
  land.landAlongParallel(95.0, {0.0}, along);
  EXPECT_EQ(along, std::vector<uint8_t>{0}) << "past the pole: the pole's sea";
  land.landAlongParallel(-95.0, {0.0}, along);
  EXPECT_EQ(along, std::vector<uint8_t>{1}) << "past the pole: Antarctica";
}

// Two bins of 180 degrees, the first east of Greenwich: it holds an island and a coast that
// enters and leaves it through its west edge; the second is all land.
mapc::ShorelineBins twoBins() {
  mapc::ShorelineBins bins;
  // Each bin spans 180 by 180 degrees, so two bins across and one down cover the world.
  bins.binSizeMinutes = 180 * 60;
  bins.binsPerLongitude = 2;
  bins.binsPerLatitude = 1;
  // Packs a segment's point count from bit 9 upward and its level from bit 6 upward.
  const auto segmentInfo = [](int32_t points, int32_t level) { return points << 9 | level << 6; };
  // The first bin's corners are sea; the second's all land.
  bins.cornerLevelsOfBin = {0, 1 << 9 | 1 << 6 | 1 << 3 | 1};
  // Bin 0 owns segments 0 and 1, and bin 1 owns none. Segment 0 is points 0 to 3, and segment 1 is
  // points 4 to 6.
  bins.firstSegmentOfBin = {0, 2};
  bins.segmentsInBin = {2, 0};
  bins.segmentInfo = {segmentInfo(4, 1), segmentInfo(3, 1)};
  bins.firstPointOfSegment = {0, 4};
  // An island (a closed triangle) and a coast that enters at the west edge and leaves
  // through it higher up: land between.
  bins.relativeLongitude = {10000, 20000, 15000, 10000, 0, 30000, 0};
  bins.relativeLatitude = {10000, 10000, 20000, 10000, 40000, 45000, 50000};
  return bins;
}

TEST(WorldLand, HandMadeBinsCountTheirCornersEdgesAndRings) {
  mapc::WorldLand land;
  std::string error;
  ASSERT_TRUE(land.build(twoBins(), error)) << error;
  const struct {
    const char* what;
    double longitude;
    double latitude;
    bool land;
  } points[] = {
      {"the sea in the first bin", 90.0, -60.0, false},
      {"inside the island", 15000.0 / 65535 * 180 + 0.5, 12000.0 / 65535 * 180 - 90, true},
      {"beside the island", 25000.0 / 65535 * 180, 12000.0 / 65535 * 180 - 90, false},
      {"inside the coast from the west edge", 5.0, 45000.0 / 65535 * 180 - 90, true},
      {"above that coast's exit", 5.0, 60000.0 / 65535 * 180 - 90, false},
      {"the second bin", 270.0, 0.0, true},
      {"the second bin given west of Greenwich", -45.0, 0.0, true},
  };
  // Worked example: 15000/65535*180 + 0.5 is about 41.7 degrees east and 12000/65535*180 - 90 is
  // about -57.0, which lies just above the island's base and between its sides. Longitude -45
  // wraps to 315 and so lands in the second bin.
  for (const auto& point : points) {
    EXPECT_EQ(land.isLand(point.longitude, point.latitude), point.land) << point.what;
  }
}

TEST(WorldLand, BrokenBinsAndFilesAreRefusedWithAReason) {
  const struct {
    const char* what;
    void (*breakIt)(mapc::ShorelineBins&);
  } cases[] = {
      {"bins that do not cover the world", [](mapc::ShorelineBins& b) { b.binsPerLatitude = 2; }},
      {"a zero bin size", [](mapc::ShorelineBins& b) { b.binSizeMinutes = 0; }},
      {"a bin array shorter than the grid",
       [](mapc::ShorelineBins& b) { b.segmentsInBin.pop_back(); }},
      {"a bin's segments past the segment array",
       [](mapc::ShorelineBins& b) { b.segmentsInBin[0] = 3; }},
      {"a negative first segment", [](mapc::ShorelineBins& b) { b.firstSegmentOfBin[1] = -1; }},
      {"a segment's points past the point array",
       [](mapc::ShorelineBins& b) { b.firstPointOfSegment[1] = 5; }},
      {"a point count past the point array",
       [](mapc::ShorelineBins& b) { b.segmentInfo[0] = 400 << 9 | 1 << 6; }},
      {"a negative segment info", [](mapc::ShorelineBins& b) { b.segmentInfo[0] = -1; }},
      {"segment arrays of different lengths",
       [](mapc::ShorelineBins& b) { b.firstPointOfSegment.pop_back(); }},
      {"point arrays of different lengths",
       [](mapc::ShorelineBins& b) { b.relativeLatitude.pop_back(); }},
  };
  // Each case breaks one size or array of the valid two-bin set. For instance, segmentsInBin[0] =
  // 3 asks for a third segment when only two exist, and firstPointOfSegment[1] = 5 puts segment
  // 1's three points at 5 to 7, past the seven points. Build must then fail and leave a non-empty
  // reason.
  for (const auto& c : cases) {
    mapc::ShorelineBins bins = twoBins();
    c.breakIt(bins);
    mapc::WorldLand land;
    std::string error;
    EXPECT_FALSE(land.build(bins, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }

  ScratchFolder scratch;
  const std::string notNetcdf = scratch / "binned_GSHHS_x.nc";
  std::ofstream(notNetcdf) << "CDF\x01 but nothing after it";
  const std::string borders = std::string(GSHHG_FOLDER) + "/binned_border_c.nc";
  const std::string missing = scratch / "missing.nc";
  // Read must refuse a file with only a netCDF-like prefix, a GSHHG border file instead of a
  // shoreline file, and a path that does not exist, and each error must name the path.
  for (const std::string& path : {notNetcdf, borders, missing}) {
    mapc::WorldLand land;
    std::string error;
    EXPECT_FALSE(land.read(path, error)) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
}

}  // namespace
