// The heat map of the map's places over Monaco through the flat interface: the places of the
// most frequent category collected in the box around the view, the strip blended over the
// plain frame, the legend with its bar and labels, the zooms and switches that show nothing,
// and a place tile that arrives from the map data stand-in while frames keep coming.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/image/PNGReader.h"
#include "platform/image/PNGWriter.h"
#include "shared/vxcc/base/http/HttpConnection.h"
#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/interface/data/VXNetworkInterface.h"
#include "shared/vxcc/interface/engine/VXCallbackInterface.h"
#include "shared/vxcc/interface/overlays/VXObjectInterface.h"
#include "shared/vxcc/items/tiles/HeatMapGeometry.h"
#include "shared/vxcc/overlays/heatmap/HeatMapLegend.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"
#include "tests/shared/vxcc/interface/overlays/HeatMapLegendRects.h"
#include "tools/mapdata_service/MapDataService.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr uint8_t kAllComponents = 255;

std::atomic<int> frameRequests{0};
void onRequestRender(int /*changed*/) {
  ++frameRequests;
}

struct Place {
  int32_t x;
  int32_t y;
  uint32_t tileId;
  friend bool operator<(const Place& a, const Place& b) {
    return std::pair(a.x, a.y) < std::pair(b.x, b.y);
  }
};

MonacoEngineOptions heatMapOptions() {
  MonacoEngineOptions options;
  // Frames compared pixel by pixel outside the heat map: no names placed differently.
  options.labels = false;
  return options;
}

// A legend bar in five heat colours, bottom to top, and a grey unit square with a rim.
void writeLegendImages(const fs::path& folder) {
  platform::RGBAImage bar{16, 64, std::vector<uint8_t>(16 * 64 * 4)};
  const uint8_t bands[5][3] = {
      {153, 209, 0}, {255, 221, 18}, {255, 114, 0}, {255, 60, 0}, {255, 0, 0}};
  for (int y = 0; y < bar.height; ++y) {
    const uint8_t* band = bands[std::min(4, (bar.height - 1 - y) * 5 / bar.height)];
    for (int x = 0; x < bar.width; ++x) {
      uint8_t* pixel = &bar.pixels[static_cast<std::size_t>((y * bar.width + x) * 4)];
      pixel[0] = band[0];
      pixel[1] = band[1];
      pixel[2] = band[2];
      pixel[3] = 255;
    }
  }
  ASSERT_TRUE(platform::writePNG(folder / "heatmap_legend", bar));
  platform::RGBAImage square{16, 16, std::vector<uint8_t>(16 * 16 * 4)};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool rim = x == 0 || y == 0 || x == 15 || y == 15;
      uint8_t* pixel = &square.pixels[static_cast<std::size_t>((y * 16 + x) * 4)];
      pixel[0] = pixel[1] = pixel[2] = rim ? 60 : 160;
      pixel[3] = 255;
    }
  }
  ASSERT_TRUE(platform::writePNG(folder / "heatmap_unitsurface", square));
}

std::string legendTexture(int id, const std::string& name, int width, int height) {
  const auto six = [](const std::string& value) {
    std::string list = "[";
    for (int i = 0; i < 6; ++i) {
      list += (i == 0 ? "" : ", ") + value;
    }
    return list + "]";
  };
  return "{\"class\" : \"default\", \"colortype\" : \"rgba\", \"columns\" : 1, \"filename\" : " +
         six("\"" + name + "\"") + ", \"repeating\" : false, \"rows\" : 1, \"textureatlas\" : " +
         "[{\"textureheight\" : " + six(std::to_string(height)) +
         ", \"textureid\" : " + std::to_string(id) +
         ", \"texturelocation\" : [0, 0], \"texturename\" : \"" + name +
         "\", \"texturewidth\" : " + six(std::to_string(width)) + "}]},\n";
}

class HeatMapGLTest : public MonacoEngineGLTest {
 protected:
  HeatMapGLTest() : MonacoEngineGLTest(heatMapOptions()) {}

  // The built day style in a folder of its own, with the legend images its style file names
  // (added to a copy of the file when the kit's style lacks them).
  std::string styleFile(const std::string& builtStyles) override {
    const fs::path built = builtStyles + "DayStyle/";
    const fs::path folder = monaco.scratch() / "style";
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(built)) {
      fs::create_symlink(entry.path(), folder / entry.path().filename());
    }
    std::string text = readWholeFile(built / "daystyle.json");
    if (text.find("heatmap_legend") == std::string::npos) {
      writeLegendImages(folder);
      const std::size_t list = text.find('[', text.find("\"textures\""));
      text.insert(list + 1, legendTexture(81, "heatmap_legend", 16, 64) +
                                legendTexture(88, "heatmap_unitsurface", 16, 16));
    }
    fs::remove(folder / "daystyle.json");
    std::ofstream(folder / "daystyle.json") << text;
    monaco.parameters.styleFolderPath = folder.string() + "/";
    styleFolder = folder;
    return (folder / "daystyle.json").string();
  }

  DriveHullOverlay& overlay() { return renderer().driveHull(); }

  platform::RGBAImage frame() {
    return gl->run([this] { return target.value().readPixels().value(); }).value();
  }

  // Frames until the tiles are complete and the heat map's update has seen the view.
  platform::RGBAImage settledFrame() {
    renderUntilComplete();
    // The layer update takes the switch beside the frames, later on a busy machine.
    const auto start = std::chrono::steady_clock::now();
    while (!overlay().heatMapSettled() && std::chrono::steady_clock::now() - start < 60s) {
      render();
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(overlay().heatMapSettled());
    for (int i = 0; i < 4; ++i) {
      render();
      std::this_thread::sleep_for(20ms);
    }
    render();
    return frame();
  }

  void look(double x, double y, float zoom) {
    const vec2<double> gps = mercatorToGPS(x, y);
    VX_SetViewPosition(gps.x, gps.y, 0, 0);
    VX_SetZoom(zoom, 0, 0);
  }

  // Every place of the copy, from its decoded place tiles, by category.
  std::map<uint16_t, std::vector<Place>> placesByCategory() {
    std::map<uint16_t, std::vector<Place>> places;
    for (const auto& entry : fs::directory_iterator(monaco.cacheFolder())) {
      if (entry.path().extension() != ".spt") {
        continue;
      }
      const auto id = static_cast<uint32_t>(std::strtoul(entry.path().stem().c_str(), nullptr, 10));
      const auto tile = MapAccess::getInstance()->getPOITile(0, id, kAllComponents, 0);
      EXPECT_NE(tile, nullptr) << id;
      if (tile == nullptr) {
        continue;
      }
      for (const POIRecord& place : tile->pois) {
        places[place.category].push_back({place.x, place.y, id});
      }
    }
    return places;
  }

  // The category with the most places, and the place of it with the most others within
  // half a zoom-15 view.
  void chooseCategory() {
    const auto places = placesByCategory();
    std::size_t most = 0;
    for (const auto& [code, list] : places) {
      if (list.size() > most) {
        most = list.size();
        category = code;
      }
    }
    categoryPlaces = places.at(category);
    std::size_t bestCount = 0;
    for (const Place& a : categoryPlaces) {
      const auto near = static_cast<std::size_t>(std::count_if(
          categoryPlaces.begin(), categoryPlaces.end(),
          [&a](const Place& b) { return std::abs(a.x - b.x) < 800 && std::abs(a.y - b.y) < 800; }));
      if (near > bestCount) {
        bestCount = near;
        centre = a;
      }
    }
    ASSERT_GT(bestCount, 3u);
  }

  // The view box widened by a tenth of its half sizes on each side.
  static HeatMapBox expectedBox(const VXViewState& view) {
    const MercatorBox& box = view.visibleAreas[0];
    const double hx = std::trunc(view.centerX - box.minX);
    const double hy = std::trunc(view.centerY - box.minY);
    return {static_cast<int32_t>(box.minX - 0.1 * hx), static_cast<int32_t>(box.minY - 0.1 * hy),
            static_cast<int32_t>(box.maxX + 0.1 * hx), static_cast<int32_t>(box.maxY + 0.1 * hy)};
  }

  std::vector<Place> placesIn(const HeatMapBox& box) const {
    std::vector<Place> inside;
    for (const Place& place : categoryPlaces) {
      if (place.x >= box.minX && place.x <= box.maxX && place.y >= box.minY &&
          place.y <= box.maxY) {
        inside.push_back(place);
      }
    }
    std::sort(inside.begin(), inside.end());
    return inside;
  }

  std::vector<Place> heatPoints() {
    std::vector<Place> points;
    for (const HeatPoint& point : overlay().heatPoints()) {
      EXPECT_EQ(point.weight, 1);
      points.push_back({point.x, point.y, 0});
    }
    std::sort(points.begin(), points.end());
    return points;
  }

  static bool samePositions(const std::vector<Place>& a, const std::vector<Place>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](const Place& p, const Place& q) { return p.x == q.x && p.y == q.y; });
  }

  static HeatMapLegendRects legendRects() { return heatMapLegendRects(kSide, kSide); }
  static bool inLegend(int x, int y) {
    const HeatMapLegendRects r = legendRects();
    // The unit square lies under the bar, within a bar width.
    return x >= r.barLeft - 1 && x <= r.labelsRight && y >= r.barTop - 1 &&
           y <= r.barBottom + r.length / 11.0f + 8.0f;
  }

  static int channelDistance(const std::array<uint8_t, 4>& a, const std::array<uint8_t, 4>& b) {
    int largest = 0;
    for (int c = 0; c < 3; ++c) {
      largest = std::max(largest,
                         std::abs(a[static_cast<std::size_t>(c)] - b[static_cast<std::size_t>(c)]));
    }
    return largest;
  }

  uint16_t category = 0;
  std::vector<Place> categoryPlaces;
  Place centre{};
  fs::path styleFolder;
};

TEST_F(HeatMapGLTest, ThePlacesOfTheCategoryBlendOverThePlainFrameWithTheirLegend) {
  chooseCategory();
  look(centre.x, centre.y, 15.0f);
  const platform::RGBAImage plain = settledFrame();

  VX_HeatMapSwitch(true, 1, {category}, true);
  const platform::RGBAImage heat = settledFrame();
  const VXViewState& view = renderer().frameView();

  // The first update rebuilt although the view stayed: exactly the category's places in the
  // widened view box.
  const HeatMapBox box = overlay().heatMapBox();
  const HeatMapBox expected = expectedBox(view);
  EXPECT_EQ(box.minX, expected.minX);
  EXPECT_EQ(box.minY, expected.minY);
  EXPECT_EQ(box.maxX, expected.maxX);
  EXPECT_EQ(box.maxY, expected.maxY);
  const std::vector<Place> points = heatPoints();
  EXPECT_TRUE(samePositions(points, placesIn(box)))
      << points.size() << " points, " << placesIn(box).size() << " places";
  ASSERT_FALSE(points.empty());

  // Where the grid is 0 the frame is the plain one; at the grid's maximum the heat colour is
  // blended over it.
  const HeatMapGrid& grid = overlay().heatGrid();
  ASSERT_TRUE(grid.hasData);
  const auto screenOf = [&view](vec2<int32_t> position) {
    double x = 0.0;
    double y = 0.0;
    view.mercatorToScreen(position.x, position.y, x, y);
    return std::pair{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
  };
  std::size_t largest = 0;
  int zeroCompared = 0;
  for (std::size_t i = 0; i < grid.values.size(); ++i) {
    if (grid.values[i] > grid.values[largest]) {
      largest = i;
    }
  }
  // Pixels in the middle of a 3 × 3 block of zero nodes see no colour from the strip.
  for (int32_t row = 1; row + 1 < grid.rows; ++row) {
    for (int32_t column = 1; column + 2 < grid.columns; ++column) {
      bool zero = true;
      for (int dr = -1; dr <= 1 && zero; ++dr) {
        for (int dc = -1; dc <= 1 && zero; ++dc) {
          zero = grid.values[static_cast<std::size_t>((row + dr) * grid.columns + column + dc)] ==
                 0.0f;
        }
      }
      const auto [x, y] =
          screenOf(grid.positions[static_cast<std::size_t>(row * grid.columns + column)]);
      if (!zero || x < 0 || y < 0 || x >= kSide || y >= kSide || inLegend(x, y)) {
        continue;
      }
      ++zeroCompared;
      EXPECT_LE(channelDistance(heat.pixel(x, y), plain.pixel(x, y)), 2) << x << "," << y;
    }
  }
  EXPECT_GT(zeroCompared, 100);
  const auto [mx, my] = screenOf(grid.positions[largest]);
  ASSERT_TRUE(mx >= 0 && my >= 0 && mx < kSide && my < kSide);
  const HeatMapVertex colour = heatMapColour(grid.values[largest]);
  const auto under = plain.pixel(mx, my);
  const auto drawn = heat.pixel(mx, my);
  const uint8_t source[3] = {colour.red, colour.green, colour.blue};
  for (std::size_t c = 0; c < 3; ++c) {
    const double blended =
        source[c] * colour.alpha / 255.0 + under[c] * (1.0 - colour.alpha / 255.0);
    EXPECT_NEAR(drawn[c], blended, 3.0) << "channel " << c << " at " << mx << "," << my;
  }

  // The legend: the bar's image at its place, four labels beside it, the last the maximum.
  const HeatMapLegendRects legend = legendRects();
  const platform::RGBAImage barImage =
      platform::readPNGFile(styleFolder / "heatmap_legend").value();
  const int midX = (legend.barLeft + legend.barRight) / 2;
  for (const float share : {0.1f, 0.5f, 0.9f}) {
    const int y = legend.barBottom - static_cast<int>(share * (legend.barBottom - legend.barTop));
    const auto expectedColour =
        barImage.pixel(barImage.width / 2, static_cast<int>((1.0f - share) * barImage.height));
    EXPECT_LE(channelDistance(heat.pixel(midX, y), expectedColour), 8) << "bar at " << share;
  }
  const auto labels = heatMapLegendLabels(overlay().legendValue());
  char maximum[64];
  std::snprintf(maximum, sizeof maximum, "%.0f",
                static_cast<double>(overlay().heatDensity().maxValue));
  EXPECT_EQ(labels[3], maximum);
  ASSERT_NE(overlay().legendFont(), nullptr);
  int labelPixels = 0;
  for (int y = legend.barTop; y < legend.barBottom; ++y) {
    for (int x = legend.barRight + 1; x <= legend.labelsRight; ++x) {
      labelPixels += channelDistance(heat.pixel(x, y), plain.pixel(x, y)) > 40 ? 1 : 0;
    }
  }
  EXPECT_GT(labelPixels, 20);
}

TEST_F(HeatMapGLTest, OutsideItsZoomsWithAnEmptyFilterOrSwitchedOffNothingIsDrawn) {
  chooseCategory();
  for (const float zoom : {10.0f, 18.0f}) {
    SCOPED_TRACE(zoom);
    VX_HeatMapSwitch(false, 1, {category}, true);
    look(centre.x, centre.y, zoom);
    const platform::RGBAImage plain = settledFrame();
    VX_HeatMapSwitch(true, 1, {category}, true);
    const platform::RGBAImage heat = settledFrame();
    EXPECT_EQ(heat.pixels, plain.pixels);
  }

  look(centre.x, centre.y, 15.0f);
  VX_HeatMapSwitch(false, 1, {category}, true);
  const platform::RGBAImage plain = settledFrame();
  // Categories outside 16 bits match no place.
  VX_HeatMapSwitch(true, 1, {}, true);
  EXPECT_EQ(settledFrame().pixels, plain.pixels);
  EXPECT_TRUE(overlay().heatPoints().empty());
  VX_HeatMapSwitch(true, 1, {-1, 70000}, true);
  EXPECT_EQ(settledFrame().pixels, plain.pixels);
  EXPECT_TRUE(overlay().heatPoints().empty());

  VX_HeatMapSwitch(true, 1, {category}, true);
  EXPECT_NE(settledFrame().pixels, plain.pixels);
  VX_HeatMapSwitch(false, 1, {category}, true);
  EXPECT_EQ(settledFrame().pixels, plain.pixels);
  EXPECT_EQ(overlay().legendFont(), nullptr);
  std::lock_guard guard(overlay().heatMapTile().lock);
  EXPECT_FALSE(overlay().heatMapTile().vertices.empty());
}

// A place tile of the heat-map box is not on disk: the stand-in holds its answer, frames keep
// coming, one GET is made, and once it is served the points include its places.
class HeatMapDownloadGLTest : public HeatMapGLTest {
 protected:
  void SetUp() override {
    standin::Options options;
    options.waitLimit = 60s;
    service.start(options);
    HttpConnection::setReceiveTimeoutForTesting(60s);
    monaco.parameters.mapServerUrl = service.mapServerUrl();
    HeatMapGLTest::SetUp();
    // The fixture's own address stands in for the service's; put the service's back.
    ServerSettings::setMapServerUrl(service.mapServerUrl());
    VXEngineState::instance().mapAccess->setServerBase(service.mapServerUrl() + "v1/");
    VX_SetOnLine(1);
  }
  void TearDown() override {
    service.releaseHeld();
    VX_SetOnLine(0);
    HeatMapGLTest::TearDown();
    HttpConnection::setReceiveTimeoutForTesting(HttpConnection::kReceiveTimeout);
  }

  standin::MapDataService service;
};

TEST_F(HeatMapDownloadGLTest, AMissingPlaceTileIsAskedForOnceAndItsPlacesJoinWhenServed) {
  chooseCategory();
  look(centre.x, centre.y, 15.0f);
  settledFrame();
  // The tile of the category's place nearest the centre, other than the centre's own tile.
  uint32_t removed = centre.tileId;
  const std::string file = std::to_string(removed) + ".spt";
  const std::string name = std::to_string(MonacoMapCopy::kVersion) + "/cache/" + file;
  // The service's form of the tile (the cache keeps it with a flag byte before it).
  const std::string served = std::string(std::getenv("YPK_DATA_DIR")) + "/mapservice/v1/" + name;
  service.putFile("v1/" + name, readWholeFile(served));
  ASSERT_TRUE(fs::remove(monaco.cacheFolder() + file));
  service.script("v1/*/cache/" + file, standin::MapDataScript().held());

  VX_HeatMapSwitch(true, 1, {category}, true);
  // The next frame's layer update applies the switch and asks for the tile.
  bool held = false;
  for (int i = 0; i < 100 && !held; ++i) {
    render();
    held = service.waitForHeld(1, 200ms);
  }
  for (const auto& request : service.requests()) {
    if (!held) {
      ADD_FAILURE() << standin::MapDataService::target(request);
    }
  }
  ASSERT_TRUE(held);
  // While the tile is missing every update asks for another frame. Updates run on the tile
  // thread, which a busy machine may starve: wait for the requests, not for a count of frames.
  VX_SetRequestRenderCallback(&onRequestRender);
  const int before = frameRequests.load();
  const auto askingLimit = std::chrono::steady_clock::now() + 60s;
  while (frameRequests.load() - before < 5 && std::chrono::steady_clock::now() < askingLimit) {
    render();
    std::this_thread::sleep_for(60ms);
  }
  EXPECT_GE(frameRequests.load() - before, 5);
  VX_SetRequestRenderCallback(nullptr);
  EXPECT_EQ(service.hits("v1/" + name, "GET"), 1u);
  const auto fromTile = [&](const std::vector<Place>& points) {
    return std::count_if(categoryPlaces.begin(), categoryPlaces.end(), [&](const Place& place) {
      return place.tileId == removed && std::binary_search(points.begin(), points.end(), place);
    });
  };

  service.releaseHeld();
  bool joined = false;
  const auto joinLimit = std::chrono::steady_clock::now() + 60s;
  while (!joined && std::chrono::steady_clock::now() < joinLimit) {
    render();
    std::this_thread::sleep_for(20ms);
    joined = fs::exists(monaco.cacheFolder() + file) && fromTile(heatPoints()) > 0;
  }
  EXPECT_TRUE(joined);
  settledFrame();
  EXPECT_TRUE(samePositions(heatPoints(), placesIn(overlay().heatMapBox())));
  EXPECT_EQ(service.hits("v1/" + name, "GET"), 1u);
}

}  // namespace
