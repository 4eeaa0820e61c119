/*
 * Tests the map compiler's borders command. It reads GSHHG border bins from a NetCDF file, keeps
 * national-level segments, joins them into polylines and writes a globe border file that
 * GlobeBorders parses. Helpers turn globe points back into degrees and measure distances from
 * known border points. twoBins builds a tiny two-bin set whose fields are damaged one at a time,
 * and writeNetcdf writes such bins with one variable optionally left out. Runs on the real file
 * check that the output is repeatable and holds the right borders, and failing runs must not
 * create the output.
 */
#include <gtest/gtest.h>
#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "shared/vxcc/render/passes/GlobeBorders.h"
#include "shared/vxcc/render/world/EarthSphere.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tools/mapc/BordersCommand.h"
#include "tools/mapc/borders/BorderPolylines.h"
#include "tools/mapc/borders/BordersFile.h"
#include "tools/mapc/borders/GshhgBins.h"

namespace {

namespace fs = std::filesystem;

int runBorders(const std::string& input, const std::string& output) {
  // argv starts directly with the options. The strings array owns the characters the pointers
  // refer to, so it stays alive through the call.
  std::string arguments[] = {"--gshhg", input, "--output", output};
  char* argv[] = {arguments[0].data(), arguments[1].data(), arguments[2].data(),
                  arguments[3].data()};
  return mapc::runBordersCommand(4, argv);
}

std::vector<uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Back from the globe's model space to degrees, the inverse of the engine's conversion.
mapc::LonLat lonLatOf(const GlobeBorders::Point& point) {
  // The radius comes from the point itself, so the conversion does not depend on the globe's
  // scale.
  const double radius = std::sqrt(static_cast<double>(point[0]) * point[0] +
                                  static_cast<double>(point[1]) * point[1] +
                                  static_cast<double>(point[2]) * point[2]);
  // The negated arcsine means the model's z axis points south; z = -radius gives latitude 90.
  const double latitude = -std::asin(point[2] / radius) * 180.0 / std::numbers::pi;
  // The engine's longitude is offset by 180 degrees. atan2 gives -180..180, and the subtraction
  // can fall below -180, which the wrap brings back: atan2 at 0 gives -180, and at -90 gives -270,
  // then 90.
  double longitude = std::atan2(point[1], point[0]) * 180.0 / std::numbers::pi - 180.0;
  if (longitude < -180.0) {
    longitude += 360.0;
  }
  return {longitude, latitude};
}

// Gives the planar distance in degrees from p to segment ab. t is p's projection as a fraction of
// the segment, clamped to its ends, and a zero-length segment measures to a. For example, a=(0,0),
// b=(2,0) and p=(3,1) give t=1.5, clamped to 1, so the distance is 1.
double distanceToSegment(const mapc::LonLat& p, const mapc::LonLat& a, const mapc::LonLat& b) {
  const double dx = b.longitude - a.longitude;
  const double dy = b.latitude - a.latitude;
  const double length = dx * dx + dy * dy;
  double t = length > 0.0
                 ? ((p.longitude - a.longitude) * dx + (p.latitude - a.latitude) * dy) / length
                 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.longitude - (a.longitude + t * dx), p.latitude - (a.latitude + t * dy));
}

double distanceToBorders(const std::vector<std::vector<mapc::LonLat>>& lines,
                         const mapc::LonLat& p) {
  // 1e9 stands for "no segment"; the checks compare against thresholds under one degree.
  double best = 1e9;
  for (const auto& line : lines) {
    for (std::size_t i = 1; i < line.size(); ++i) {
      // Pieces across the date line are not near any of the test points.
      if (std::abs(line[i].longitude - line[i - 1].longitude) < 180.0) {
        best = std::min(best, distanceToSegment(p, line[i - 1], line[i]));
      }
    }
  }
  return best;
}

TEST(MapcBordersTest, GlobePointsMatchTheEngine) {
  for (const auto& [longitude, latitude] :
       {std::pair{0.0, 0.0}, {-1.78, 43.37}, {-180.0, 89.9}, {179.99, -60.5}, {-106.49, 31.77}}) {
    const auto tool = mapc::globePoint(longitude, latitude);
    const auto engine = EarthSphere::lonLatToSpherePoint(longitude, latitude);
    for (int axis = 0; axis < 3; ++axis) {
      // The tool and the engine must agree within one unit per axis, at the date line and near a
      // pole too.
      EXPECT_NEAR(tool[axis], engine[axis], 1.0) << longitude << "," << latitude;
    }
  }
}

TEST(MapcBordersTest, CrudeFileHoldsNationalBordersOnly) {
  ScratchFolder folder;
  const std::string first = folder / "first/borders.p3d";
  const std::string second = folder / "borders.p3d";
  // Two runs, one into a folder that does not exist yet, must produce identical bytes.
  ASSERT_EQ(runBorders(GSHHG_BORDER_FILE, first), 0);
  ASSERT_EQ(runBorders(GSHHG_BORDER_FILE, second), 0);
  const std::vector<uint8_t> bytes = readBytes(first);
  EXPECT_EQ(bytes, readBytes(second));

  const auto polylines = GlobeBorders::parse(bytes.data(), bytes.size());
  // A lower bound on the count makes an empty or cut-short file fail.
  ASSERT_GT(polylines.size(), 50u);
  std::vector<std::vector<mapc::LonLat>> lines;
  for (const auto& polyline : polylines) {
    auto& line = lines.emplace_back();
    for (const auto& point : polyline) {
      line.push_back(lonLatOf(point));
      // Every point must convert back into valid degree ranges, which also exercises the longitude
      // wrap.
      ASSERT_GE(line.back().longitude, -180.0);
      ASSERT_LE(line.back().longitude, 180.0);
      ASSERT_GE(line.back().latitude, -90.0);
      ASSERT_LE(line.back().latitude, 90.0);
    }
  }
  // The 49th parallel, France-Spain and United States-Mexico.
  EXPECT_LT(distanceToBorders(lines, {-110.0, 49.0}), 0.5);
  EXPECT_LT(distanceToBorders(lines, {-1.78, 43.37}), 0.5);
  EXPECT_LT(distanceToBorders(lines, {-106.49, 31.77}), 0.5);
  // Utah-Colorado is an internal border (level 2).
  EXPECT_GT(distanceToBorders(lines, {-109.05, 39.0}), 0.1);
}

// Two bins of 180 degrees; bin 1 holds a segment continuing bin 0's, written backwards,
// and one of level 2.
mapc::GshhgBins twoBins() {
  mapc::GshhgBins bins;
  // With 180 × 60 minutes per bin, two bins span 360 degrees of longitude and one spans 180 of
  // latitude.
  bins.binSizeMinutes = 180 * 60;
  bins.binsPerLongitude = 2;
  bins.binsPerLatitude = 1;
  // Bin 0 holds segment 0, and bin 1 holds segments 1 and 2. Each segment has two points, stored
  // from index 0, 2 and 4.
  bins.firstSegmentOfBin = {0, 1};
  bins.segmentsInBin = {1, 2};
  bins.pointsInSegment = {2, 2, 2};
  bins.firstPointOfSegment = {0, 2, 4};
  bins.levelOfSegment = {1, 1, 2};
  // Coordinates are fractions of the bin from its south-west corner, with 65535 as the far edge.
  // Segment 0 runs from longitude 0 to 180 at mid latitude. Segment 1 ends at relative 0 in bin 1,
  // which is also longitude 180, so it meets segment 0's end point backwards.
  bins.relativeLongitude = {0, 65535, 30000, 0, 0, 100};
  bins.relativeLatitude = {32767, 32767, 40000, 32767, 0, 100};
  return bins;
}

TEST(MapcBordersTest, SegmentsAcrossBinEdgesAreJoined) {
  std::vector<mapc::LonLatPolyline> polylines;
  std::string error;
  // Only level-1 segments are kept, so segment 2 drops out and the other two join at their shared
  // point into one three-point line.
  ASSERT_TRUE(mapc::borderPolylines(twoBins(), mapc::kNationalBorderLevel, polylines, error));
  ASSERT_EQ(polylines.size(), 1u);
  ASSERT_EQ(polylines[0].size(), 3u);
  EXPECT_DOUBLE_EQ(polylines[0][0].longitude, 0.0);
  EXPECT_DOUBLE_EQ(polylines[0][1].longitude, 180.0);
  // Bin 1 starts at 180 degrees. 30000/65535 × 180 ≈ 82.4, and wrapping by 360 gives about -97.6.
  EXPECT_NEAR(polylines[0][2].longitude, 180.0 + 30000 / 65535.0 * 180.0 - 360.0, 1e-9);
  // Latitude starts at the bin's south edge, -90, so 32767 of 65535 lands just below the equator.
  EXPECT_NEAR(polylines[0][0].latitude, -90.0 + 32767 / 65535.0 * 180.0, 1e-9);
}

TEST(MapcBordersTest, OffsetsPastTheArraysAreRefused) {
  struct Case {
    const char* name;
    void (*damage)(mapc::GshhgBins&);
  };
  // Each case damages one field of a valid set, and each must make borderPolylines return false
  // with a message. A first point of 2147483647 plus a point count exceeds int, and 60-minute bins
  // times the 2 per longitude cover 2 degrees rather than 360.
  const Case cases[] = {
      {"segment run past the end", [](mapc::GshhgBins& b) { b.segmentsInBin[1] = 3; }},
      {"negative first segment", [](mapc::GshhgBins& b) { b.firstSegmentOfBin[0] = -1; }},
      {"point run past the end", [](mapc::GshhgBins& b) { b.firstPointOfSegment[2] = 5; }},
      {"negative point count", [](mapc::GshhgBins& b) { b.pointsInSegment[0] = -2; }},
      {"huge first point", [](mapc::GshhgBins& b) { b.firstPointOfSegment[1] = 2147483647; }},
      {"latitudes shorter", [](mapc::GshhgBins& b) { b.relativeLatitude.pop_back(); }},
      {"more bins than the grid",
       [](mapc::GshhgBins& b) {
         b.firstSegmentOfBin.push_back(0);
         b.segmentsInBin.push_back(0);
       }},
      {"bins not covering the world", [](mapc::GshhgBins& b) { b.binSizeMinutes = 60; }},
      {"no bin size", [](mapc::GshhgBins& b) { b.binSizeMinutes = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets a fresh copy, so no damage carries over into the next.
    mapc::GshhgBins bins = twoBins();
    c.damage(bins);
    std::vector<mapc::LonLatPolyline> polylines;
    std::string error;
    EXPECT_FALSE(mapc::borderPolylines(bins, mapc::kNationalBorderLevel, polylines, error));
    EXPECT_FALSE(error.empty());
  }
}

// A NetCDF file holding the scalars and arrays of `bins`, leaving out `skipped`.
void writeNetcdf(const std::string& path, const mapc::GshhgBins& bins, const std::string& skipped) {
  int id = 0;
  // NC_CLOBBER overwrites an existing file, so the loop below can reuse one path.
  ASSERT_EQ(nc_create(path.c_str(), NC_CLOBBER | NC_NETCDF4, &id), NC_NOERR);
  // Each variable gets a one-dimensional dimension of the same name and length. An ASSERT in this
  // lambda returns only from the lambda, so a failure is recorded and the remaining variables are
  // still written.
  const auto put = [&](const char* name, nc_type type, const std::vector<int>& values) {
    if (skipped == name) {
      return;
    }
    int dimension = 0;
    int variable = 0;
    ASSERT_EQ(nc_def_dim(id, name, values.size(), &dimension), NC_NOERR);
    ASSERT_EQ(nc_def_var(id, name, type, 1, &dimension, &variable), NC_NOERR);
    ASSERT_EQ(nc_put_var_int(id, variable, values.data()), NC_NOERR);
  };
  put("Bin_size_in_minutes", NC_INT, {bins.binSizeMinutes});
  put("N_bins_in_360_longitude_range", NC_INT, {bins.binsPerLongitude});
  put("N_bins_in_180_degree_latitude_range", NC_INT, {bins.binsPerLatitude});
  put("Id_of_first_segment_in_a_bin", NC_INT, bins.firstSegmentOfBin);
  put("N_segments_in_a_bin", NC_SHORT, bins.segmentsInBin);
  put("N_points_for_a_segment", NC_SHORT, bins.pointsInSegment);
  put("Hierarchial_level_of_a_segment", NC_SHORT, bins.levelOfSegment);
  put("Id_of_first_point_in_a_segment", NC_INT, bins.firstPointOfSegment);
  // The unsigned coordinates are stored as signed shorts, so values above 32767 become negative;
  // 65535 is stored as -1.
  const auto widen = [](const std::vector<uint16_t>& values) {
    std::vector<int> wide;
    for (const uint16_t value : values) {
      wide.push_back(static_cast<int16_t>(value));
    }
    return wide;
  };
  put("Relative_longitude_from_SW_corner_of_bin", NC_SHORT, widen(bins.relativeLongitude));
  put("Relative_latitude_from_SW_corner_of_bin", NC_SHORT, widen(bins.relativeLatitude));
  ASSERT_EQ(nc_close(id), NC_NOERR);
}

TEST(MapcBordersTest, BrokenInputsWriteNothing) {
  ScratchFolder folder;
  const std::string output = folder / "out/borders.p3d";

  std::string error;
  mapc::GshhgBins bins;
  EXPECT_FALSE(mapc::readGshhgBins(folder / "missing.nc", bins, error));
  // A missing input fails both the reader and the command, which returns 1.
  EXPECT_EQ(runBorders(folder / "missing.nc", output), 1);

  const std::string whole = folder / "whole.nc";
  writeNetcdf(whole, twoBins(), "");
  ASSERT_TRUE(mapc::readGshhgBins(whole, bins, error)) << error;
  // Reading back restores the unsigned coordinates, including 65535 stored as -1.
  EXPECT_EQ(bins.relativeLongitude, twoBins().relativeLongitude);
  EXPECT_EQ(bins.segmentsInBin, twoBins().segmentsInBin);

  // A scalar, a short array and a coordinate array are each left out in turn, and the error must
  // name the missing one.
  for (const char* variable : {"Bin_size_in_minutes", "N_points_for_a_segment",
                               "Relative_latitude_from_SW_corner_of_bin"}) {
    const std::string lacking = folder / "lacking.nc";
    writeNetcdf(lacking, twoBins(), variable);
    EXPECT_FALSE(mapc::readGshhgBins(lacking, bins, error));
    EXPECT_NE(error.find(variable), std::string::npos) << error;
    EXPECT_EQ(runBorders(lacking, output), 1);
  }

  mapc::GshhgBins damaged = twoBins();
  // A first point of 40 lies past the six stored points. The command must fail, and since nothing
  // has been written to this path yet, no output may exist.
  damaged.firstPointOfSegment[1] = 40;
  const std::string pastEnd = folder / "past.nc";
  writeNetcdf(pastEnd, damaged, "");
  EXPECT_EQ(runBorders(pastEnd, output), 1);
  EXPECT_FALSE(fs::exists(output));

  // The same output path succeeds with valid input, so the folder the output needs is created when
  // a run succeeds.
  EXPECT_EQ(runBorders(whole, output), 0);
  EXPECT_TRUE(fs::exists(output));
}

}  // namespace
