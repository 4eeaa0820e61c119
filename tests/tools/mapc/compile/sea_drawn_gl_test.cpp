// Small extracts whose coastline the box cuts on one, two and three sides, each with an island
// in its sea and a lake on its land, compiled by mapc and drawn at zoom 14: every region reads
// its colour, land the ground's, the sea and the lake their fills.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/GroundColor.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSeaCode = 1012;
constexpr int kWaterAreaCode = 1003;
constexpr int kZoom = 14;

using Points = std::vector<std::pair<double, double>>;

// The box spans 0..10 both ways on a grid of 0.003 degrees of longitude by 0.002 of latitude;
// coastline kept past the box stands for an extract cut by ways. Beyond the box the extract
// draws nothing: the ground's colour.
vec2<double> degrees(double x, double y) {
  return {3.0 + x * 0.003, 43.0 + y * 0.002};
}

struct Extract {
  const char* id;
  const char* name;
  Points coast;   // land on its left
  Points island;  // counter-clockwise, in the sea
  Points lake;    // on the land
  Points sea;
  Points land;
  Points lakeWater;
};

void PrintTo(const Extract& extract, std::ostream* out) {
  *out << extract.name;
}

// The extract as an OSM file: the box in its header, the coastline, the island's coastline
// ring and the lake.
std::string osmOf(const Extract& extract) {
  std::string nodes;
  std::string ways;
  int64_t nextNode = 1;
  int64_t nextWay = 1;
  const auto addWay = [&](const Points& points, bool closed, const std::string& tags) {
    std::string refs;
    const int64_t first = nextNode;
    for (const auto& [x, y] : points) {
      const vec2<double> at = degrees(x, y);
      nodes += " <node id=\"" + std::to_string(nextNode) + "\" lat=\"" + std::to_string(at.y) +
               "\" lon=\"" + std::to_string(at.x) + "\"/>\n";
      refs += "  <nd ref=\"" + std::to_string(nextNode++) + "\"/>\n";
    }
    if (closed) {
      refs += "  <nd ref=\"" + std::to_string(first) + "\"/>\n";
    }
    ways += " <way id=\"" + std::to_string(nextWay++) + "\">\n" + refs + tags + " </way>\n";
  };
  const std::string coastline = "  <tag k=\"natural\" v=\"coastline\"/>\n";
  addWay(extract.coast, false, coastline);
  addWay(extract.island, true, coastline);
  addWay(extract.lake, true, "  <tag k=\"natural\" v=\"water\"/>\n");
  const vec2<double> south = degrees(0, 0);
  const vec2<double> north = degrees(10, 10);
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\">\n <bounds minlat=\"" +
         std::to_string(south.y) + "\" minlon=\"" + std::to_string(south.x) + "\" maxlat=\"" +
         std::to_string(north.y) + "\" maxlon=\"" + std::to_string(north.x) + "\"/>\n" + nodes +
         ways + "</osm>\n";
}

const Extract kExtracts[] = {
    {"OneSide",
     "a headland through the south side",
     {{7, -3}, {7, 6}, {3, 6}, {3, -3}},
     {{1, 7.5}, {2.5, 7.5}, {2.5, 9}, {1, 9}},
     {{4, 2}, {6, 2}, {6, 4}, {4, 4}},
     {{1.5, 3}, {8.5, 3}, {5, 8.5}, {8.5, 8.5}, {9.5, 0.5}},
     {{3.5, 5.3}, {6.5, 1}, {1.75, 8.25}},
     {{5, 3}}},
    {"TwoSides",
     "a bay in the south-west corner, over two sides",
     {{-3, 12}, {-3, 5}, {5, 5}, {5, -3}, {12, -3}},
     {{1, 1}, {2.5, 1}, {2.5, 2.5}, {1, 2.5}},
     {{6, 6}, {8, 6}, {8, 8}, {6, 8}},
     {{3.5, 3.5}, {0.5, 4.5}, {4, 0.5}},
     {{7, 2}, {2, 7}, {9.5, 9.5}, {1.75, 1.75}, {-1.5, 7.5}, {7.5, -1.5}},
     {{7, 7}}},
    {"ThreeSides",
     "a channel to the north, over three sides",
     {{-3, 2}, {5, 2}, {5, 13}, {7, 13}, {7, 5}, {13, 5}},
     {{8, 1}, {9.5, 1}, {9.5, 2.5}, {8, 2.5}},
     {{1, 4}, {3, 4}, {3, 6}, {1, 6}},
     {{6, 8}, {6, 9.5}, {2, 1}, {9, 3.5}, {6, 3}},
     {{4, 8}, {2, 8}, {9, 8}, {8.75, 1.75}},
     {{2, 5}}},
};

class SeaDrawnTest : public MonacoEngineGLTest, public ::testing::WithParamInterface<Extract> {
 protected:
  SeaDrawnTest()
      : MonacoEngineGLTest(
            MonacoEngineOptions{.log = false, .worldTextures = false, .labels = false}) {}

  // The extract compiled in place of the scratch copy's map version.
  void SetUp() override {
    const fs::path data = fs::path(monaco.scratch().path()) / "data";
    fs::remove_all(data / "v1");
    const fs::path input = fs::path(monaco.scratch().path()) / "extract.osm";
    std::ofstream(input) << osmOf(GetParam());
    const std::string command = std::string(MAPC_PATH) + " compile --input '" + input.string() +
                                "' --output '" + data.string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    MonacoEngineGLTest::SetUp();
  }

  static RGBA fillOf(int32_t code) {
    const auto record = VXEngineState::instance().currentStyle.load()->findStyle(
        StyleCollection::StyleMap::Styles, static_cast<uint16_t>(code), kZoom);
    return rgbaOf(record != nullptr ? record->polygon.fillColor.value : GLColor{});
  }

  static RGBA rgbaOf(const GLColor& colour) {
    return RGBA{static_cast<uint8_t>(std::lround(colour.r * 255.0f)),
                static_cast<uint8_t>(std::lround(colour.g * 255.0f)),
                static_cast<uint8_t>(std::lround(colour.b * 255.0f)), 255};
  }

  // The pixel of a grid point in the last frame.
  static RGBA pixelOf(const platform::RGBAImage& image, double x, double y) {
    const vec2<double> at = degrees(x, y);
    const vec2<double> mercator = gpsToMercator(at.x, at.y);
    double sx = 0.0;
    double sy = 0.0;
    renderer().frameView().mercatorToScreen(mercator.x, mercator.y, sx, sy);
    const auto p = image.pixel(static_cast<int>(sx), static_cast<int>(sy));
    return RGBA{p[0], p[1], p[2], p[3]};
  }
};

bool near(const RGBA& a, const RGBA& b) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(a[c] - b[c]) > 3) {
      return false;
    }
  }
  return true;
}

std::string text(const RGBA& colour) {
  return std::to_string(colour[0]) + "," + std::to_string(colour[1]) + "," +
         std::to_string(colour[2]);
}

TEST_P(SeaDrawnTest, EachRegionReadsItsColourAtZoom14) {
  const vec2<double> centre = degrees(5, 5);
  VX_SetViewPosition(centre.x, centre.y, 0, 0);
  VX_SetZoom(static_cast<float>(kZoom), 0, 0);
  renderUntilComplete();
  render();
  const platform::RGBAImage frame =
      gl->run([this] { return target.value().readPixels().value(); }).value();
  const RGBA sea = fillOf(kSeaCode);
  const RGBA lake = fillOf(kWaterAreaCode);
  const RGBA land = rgbaOf(groundColor(&VXEngineState::instance().currentStyle));
  ASSERT_FALSE(near(sea, land));
  ASSERT_FALSE(near(lake, land));
  const auto expect = [&](const Points& points, const RGBA& colour, const char* what) {
    for (const auto& [x, y] : points) {
      const RGBA seen = pixelOf(frame, x, y);
      EXPECT_TRUE(near(seen, colour)) << GetParam().name << ": " << what << " at " << x << "," << y
                                      << " reads " << text(seen) << ", not " << text(colour);
    }
  };
  expect(GetParam().sea, sea, "sea");
  expect(GetParam().land, land, "land");
  expect(GetParam().lakeWater, lake, "lake");
}

INSTANTIATE_TEST_SUITE_P(BoxSides, SeaDrawnTest, ::testing::ValuesIn(kExtracts),
                         [](const ::testing::TestParamInfo<Extract>& info) {
                           return std::string(info.param.id);
                         });

}  // namespace
