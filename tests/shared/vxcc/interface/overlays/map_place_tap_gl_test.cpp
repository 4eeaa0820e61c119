// The map's own places under a tap (VX_GetPOI) over Monaco's POI tiles, and custom places
// tapped through the flat interface. Places are found from the decoded tiles, never typed
// in. Every test starts the one engine of its process; ctest runs each in its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shared/vxcc/base/http/HttpConnection.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/text/LabelLanguages.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/downloads/TileDownloadRequests.h"
#include "shared/vxcc/interface/overlays/VXCustomPoiInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "tests/shared/vxcc/interface/MonacoEngineGL.h"
#include "tools/mapc/format/POITileWriter.h"
#include "tools/mapc/format/StoredTileWriter.h"
#include "tools/mapdata_service/MapDataService.h"

namespace {

using namespace std::chrono_literals;

// Tap coordinates built from these, with the ±1e30 pair, are the non-finite and far out-of-range
// screen points that HostileTapsAnswerNothing expects to answer nothing.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Every bit of the uint8 mask is set, so getPOITile is asked for each component of a tile,
// including the texts that the article test reads back.
constexpr uint8_t kAllComponents = 255;
constexpr uint16_t kHouseNumber = 313;
// isolatedPlace skips these codes. The house-number test checks the first of them directly.
constexpr uint16_t kNeverAnswered[] = {313, 382, 383, 393, 413, 415, 416, 417};

bool neverAnswered(uint16_t code) {
  return std::find(std::begin(kNeverAnswered), std::end(kNeverAnswered), code) !=
         std::end(kNeverAnswered);
}

// One place as a tile holds it.
struct TilePlace {
  uint32_t tileId = 0;
  POIRecord poi;
};

// Reads the file byte for byte with no text conversion. A file that fails to open gives an empty
// string, which the caller's size check then rejects.
std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MapPlaceTapTest : public MonacoEngineGLTest {
 protected:
  void SetUp() override {
    standin::Options options;
    options.waitLimit = 60s;  // held answers wait for the test
    service.start(options);
    HttpConnection::setReceiveTimeoutForTesting(60s);
    MonacoEngineGLTest::SetUp();
    // If the engine failed to start, access() would dereference engine state that is not there, so
    // setup stops here.
    if (HasFatalFailure()) {
      return;
    }
    access().setServerBase(service.mapServerUrl() + "v1/");
  }

  // Held requests are released first, so that no download is still waiting on the service while
  // the engine shuts down. Only then are the online flag and the default timeout restored.
  void TearDown() override {
    service.releaseHeld();
    MonacoEngineGLTest::TearDown();
    tessara::HTTP::HttpManager::getInstance().setOnline(false);
    HttpConnection::setReceiveTimeoutForTesting(HttpConnection::kReceiveTimeout);
  }

  // This is only valid while the engine runs, because it dereferences the engine's map access
  // without a check.
  static MapAccess& access() { return *VXEngineState::instance().mapAccess; }
  static std::shared_ptr<const StyleContent> style() {
    return VXEngineState::instance().currentStyle.load()->snapshot();
  }
  // The zoom indexes the style's per-level code lists directly. The tests call it only with 17 or
  // 18, or with 15 truncated from 15.9.
  static bool shownAt(int zoom, uint16_t code) {
    const std::vector<int32_t>& codes = style()->poiCodes[static_cast<std::size_t>(zoom)];
    return std::find(codes.begin(), codes.end(), code) != codes.end();
  }

  // Every place the style shows at the integer zoom, in the tiles a tap at that zoom reads,
  // each once (a place kept by tiles of two levels is one place).
  static std::vector<TilePlace> placesShownAt(int zoom) {
    std::vector<uint32_t> ids;
    access().getPoisTree(0).queryMode1({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, zoom, ids);
    std::vector<TilePlace> places;
    for (const uint32_t id : ids) {
      const std::shared_ptr<POITile> tile = access().getPOITile(0, id, kAllComponents, 0);
      if (tile == nullptr) {
        continue;
      }
      for (const POIRecord& poi : tile->pois) {
        const bool known = std::any_of(places.begin(), places.end(), [&](const TilePlace& p) {
          return p.poi.x == poi.x && p.poi.y == poi.y && p.poi.category == poi.category &&
                 p.poi.name == poi.name;
        });
        if (!known && shownAt(zoom, poi.category)) {
          places.push_back({id, poi});
        }
      }
    }
    return places;
  }

  // A place that may be answered with no other place shown within 60 points at `zoom`.
  static std::optional<TilePlace> isolatedPlace(float zoom) {
    const auto level = static_cast<int>(zoom);
    const double reach = 60.0 / std::exp2(zoom - 17.0f);
    const std::vector<TilePlace> places = placesShownAt(level);
    for (const TilePlace& candidate : places) {
      if (neverAnswered(candidate.poi.category)) {
        continue;
      }
      const bool alone = std::none_of(places.begin(), places.end(), [&](const TilePlace& other) {
        // Comparing addresses excludes the candidate itself while still counting another place at
        // the same spot.
        return &other != &candidate &&
               std::hypot(other.poi.x - candidate.poi.x, other.poi.y - candidate.poi.y) <= reach;
      });
      if (alone) {
        return candidate;
      }
    }
    return std::nullopt;
  }

  // The view is set in longitude and latitude, so the Mercator point is converted first.
  void centreOn(double x, double y, float zoom) {
    double longitude = 0.0;
    double latitude = 0.0;
    VX_MercatorToGPS(x, y, &longitude, &latitude);
    VX_SetViewPosition(longitude, latitude, 0, 0);
    VX_SetZoom(zoom, 0, 0);
  }
  // The result depends on the view that centreOn set.
  static void screenOf(const POIRecord& poi, double& x, double& y) {
    VX_MercatorToScreen(poi.x, poi.y, &x, &y);
  }

  standin::MapDataService service;
};

TEST_F(MapPlaceTapTest, ATapBesideAnIsolatedPlaceAnswersItWithinTheZoomsReach) {
  // The place is in view but 10 points off the tap. Because no other place lies within 60 units,
  // only it can be answered.
  const std::optional<TilePlace> place = isolatedPlace(17.0f);
  ASSERT_TRUE(place) << "no isolated place shown at zoom 17";
  const POIRecord& poi = place->poi;
  centreOn(poi.x, poi.y, 17.0f);
  renderUntilComplete();
  double sx = 0.0;
  double sy = 0.0;
  screenOf(poi, sx, sy);

  VXMapPOIInfo found;
  // This pre-filled entry checks that the answer clears parents left from an earlier call rather
  // than appending to them.
  found.parents.push_back({1, 2, "an earlier answer's"});
  ASSERT_EQ(VX_GetPOI(sx + 10.0, sy, &found), 1);
  EXPECT_EQ(found.categoryCode, poi.category);
  EXPECT_EQ(found.mercatorX, poi.x);
  EXPECT_EQ(found.mercatorY, poi.y);
  // These are the inverse Mercator formulas over a world 2^25 units wide, with the latitude
  // measured from the middle row at 2^24.
  EXPECT_DOUBLE_EQ(found.longitude, poi.x * 360.0 / 33554432.0 - 180.0);
  EXPECT_DOUBLE_EQ(found.latitude,
                   std::atan(std::sinh((1.0 - poi.y / 16777216.0) * M_PI)) * 180.0 / M_PI);
  std::string name;
  composeBilingualLabel(name, poi.name);
  EXPECT_EQ(found.name, name);
  EXPECT_TRUE(found.parents.empty());

  // At zoom 17 a point is a Mercator unit: 14 units reach, 16 do not, on either axis.
  EXPECT_EQ(VX_GetPOI(sx + 14.0, sy, &found), 1);
  EXPECT_EQ(VX_GetPOI(sx, sy - 14.0, &found), 1);
  EXPECT_EQ(VX_GetPOI(sx + 16.0, sy, &found), 0);
  EXPECT_EQ(VX_GetPOI(sx, sy + 16.0, &found), 0);
}

TEST_F(MapPlaceTapTest, BelowZoomSixteenThePlaceMustLieWithinTwentyFivePoints) {
  // At 15.9 the truncated level is 15 and the reach is about 128.6 units, so isolatedPlace still
  // rules out neighbours for the 25-point radius tested here.
  constexpr float kZoom = 15.9f;
  const std::optional<TilePlace> place = isolatedPlace(kZoom);
  ASSERT_TRUE(place) << "no isolated place shown at zoom 15";
  const POIRecord& poi = place->poi;
  centreOn(poi.x, poi.y, kZoom);
  renderUntilComplete();
  double sx = 0.0;
  double sy = 0.0;
  screenOf(poi, sx, sy);
  VXMapPOIInfo found;
  EXPECT_EQ(VX_GetPOI(sx + 26.0, sy, &found), 0);
  EXPECT_EQ(VX_GetPOI(sx, sy - 26.0, &found), 0);
  ASSERT_EQ(VX_GetPOI(sx + 24.0, sy, &found), 1);
  EXPECT_EQ(found.mercatorX, poi.x);
  EXPECT_EQ(found.mercatorY, poi.y);
  // The diagonal offset is hypot(17, 17), about 24.04 points. It falls inside a 25-point circle,
  // although each axis alone is 17.
  EXPECT_EQ(VX_GetPOI(sx - 17.0, sy + 17.0, &found), 1);
}

TEST_F(MapPlaceTapTest, AHouseNumberUnderTheTapIsNeverAnswered) {
  std::vector<TilePlace> numbers;
  for (const TilePlace& place : placesShownAt(17)) {
    if (place.poi.category == kHouseNumber) {
      numbers.push_back(place);
    }
  }
  if (numbers.empty()) {
    GTEST_SKIP() << "the style shows no house number at zoom 17";
  }
  // Printed so that a run shows how many house numbers the loop had to draw from.
  std::cout << numbers.size() << " house numbers shown at zoom 17\n";
  const POIRecord& poi = numbers.front().poi;
  centreOn(poi.x, poi.y, 17.0f);
  renderUntilComplete();
  // At most 50 taps are made, each exactly on a house number's screen point. Any answer must be a
  // different, nearby place.
  for (std::size_t i = 0; i < numbers.size() && i < 50; ++i) {
    double sx = 0.0;
    double sy = 0.0;
    screenOf(numbers[i].poi, sx, sy);
    VXMapPOIInfo found;
    if (VX_GetPOI(sx, sy, &found) == 1) {
      EXPECT_NE(found.categoryCode, kHouseNumber);
    }
  }
}

// A hand tile in place of one of Monaco's: one place of an article code, with its texts.
TEST_F(MapPlaceTapTest, APlaceWithArticlesAnswersItsArticleRecord) {
  // Zoom 17 is tried before 18, and 69 before 197. The code == 0 guard keeps the first pair the
  // style shows.
  uint16_t code = 0;
  int zoom = 0;
  for (const int level : {17, 18}) {
    for (const uint16_t candidate : {uint16_t{69}, uint16_t{197}}) {
      if (code == 0 && shownAt(level, candidate)) {
        code = candidate;
        zoom = level;
      }
    }
  }
  ASSERT_NE(code, 0) << "the style shows neither article code at zooms 17 and 18";
  std::vector<uint32_t> ids;
  std::vector<TileBox> boxes;
  std::vector<uint8_t> levels;
  access().getPoisTree(0).queryWithBoxes({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, zoom, ids,
                                         boxes, levels);
  ASSERT_FALSE(ids.empty());
  const std::shared_ptr<POITile> original = access().getPOITile(0, ids.front(), kAllComponents, 0);
  ASSERT_NE(original, nullptr);
  mapc::POITileSource source;
  source.box = original->box;
  // Halving each bound before adding keeps the sum within int32, where x0 + x1 could overflow.
  const int32_t x = source.box.x0 / 2 + source.box.x1 / 2;
  const int32_t y = source.box.y0 / 2 + source.box.y1 / 2;
  mapc::POISource museum{x, y, "Musée des Archives", {}};
  museum.texts = {"en:Archives Museum", "https://archives.example", "+377 1", "9-17", "Rue 1"};
  source.groups.push_back({0, {{code, {museum}}}});
  // The file must already exist, so the hand tile replaces a real cached tile under the same id.
  const std::string file = monaco.cacheFolder() + std::to_string(ids.front()) + ".spt";
  ASSERT_TRUE(std::filesystem::is_regular_file(file));
  {
    // The inner scope closes the stream, so the bytes are on disk before the tap reads the tile.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << mapc::storedTileBytes(mapc::writePOITile(source), false);
  }

  centreOn(x, y, static_cast<float>(zoom));
  double sx = 0.0;
  double sy = 0.0;
  VX_MercatorToScreen(x, y, &sx, &sy);
  VXMapPOIInfo found;
  // A stale English article checks that the answer overwrites the article fields.
  found.wikiArticles.english = "left from before";
  ASSERT_EQ(VX_GetPOI(sx, sy, &found), 1);
  EXPECT_EQ(found.categoryCode, code);
  EXPECT_TRUE(found.hasArticles);
  // All five low bits are expected, matching the five texts given to the place.
  EXPECT_EQ(found.wikiArticles.flags, 0x1F);
  EXPECT_EQ(found.wikiArticles.english, museum.texts[0]);
  EXPECT_EQ(found.wikiArticles.german, museum.texts[1]);
  EXPECT_EQ(found.wikiArticles.spanish, museum.texts[4]);
  std::string name;
  composeBilingualLabel(name, museum.name);
  EXPECT_EQ(found.name, name);
}

TEST_F(MapPlaceTapTest, AMissingTileIsAskedForOnceAndAnsweredOnceServed) {
  const std::optional<TilePlace> place = isolatedPlace(17.0f);
  ASSERT_TRUE(place);
  const POIRecord& poi = place->poi;
  // Its tile moves from the scratch copy to the stand-in, which holds it. No frame is drawn,
  // so only the taps ask for it.
  const std::string file = std::to_string(place->tileId) + ".spt";
  // This is the path the engine requests, built from the scratch copy's version and the tile's
  // file name.
  const std::string served = "v1/" + std::to_string(MonacoMapCopy::kVersion) + "/cache/" + file;
  // POI tiles travel as the LZMA container that the stored file keeps after its flag byte.
  const std::string stored = readWholeFile(monaco.cacheFolder() + file);
  ASSERT_GT(stored.size(), 1u);
  // A flag byte of 1 means the rest already is the container; otherwise the rest is wrapped into
  // one.
  service.putFile(served,
                  stored[0] == 1 ? stored.substr(1) : mapc::lzmaContainerBytes(stored.substr(1)));
  // Without the local file the engine must download the tile.
  ASSERT_TRUE(std::filesystem::remove(monaco.cacheFolder() + file));
  // The held script keeps the request open until releaseHeld, so its timing is in the test's
  // hands.
  service.script("v1/*/cache/" + file, standin::MapDataScript().held());
  tessara::HTTP::HttpManager::getInstance().setOnline(true);

  centreOn(poi.x, poi.y, 17.0f);
  double sx = 0.0;
  double sy = 0.0;
  screenOf(poi, sx, sy);
  VXMapPOIInfo found;
  const auto started = std::chrono::steady_clock::now();
  // The tap must return at once with nothing while the download is pending, not block on it.
  EXPECT_EQ(VX_GetPOI(sx + 10.0, sy, &found), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "the tap waited for the tile";
  EXPECT_TRUE(service.waitForHits(served, 1, 30s, "GET"));
  // A second tap during the same pending download still answers nothing.
  EXPECT_EQ(VX_GetPOI(sx + 10.0, sy, &found), 0);
  // The pause gives a duplicate request time to arrive, so a count of one shows the second tap did
  // not ask again.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(service.hits(served, "GET"), 1u);

  service.releaseHeld();
  bool answered = false;
  // The tile arrives asynchronously, so the tap is retried every 20 ms for up to 300 attempts,
  // about 6 seconds.
  for (int attempt = 0; attempt < 300 && !answered; ++attempt) {
    std::this_thread::sleep_for(20ms);
    answered = VX_GetPOI(sx + 10.0, sy, &found) == 1;
  }
  ASSERT_TRUE(answered);
  EXPECT_EQ(found.mercatorX, poi.x);
  EXPECT_EQ(found.mercatorY, poi.y);
  // Serving the tile and the answering taps added no further request.
  EXPECT_EQ(service.hits(served, "GET"), 1u);
}

TEST_F(MapPlaceTapTest, HostileTapsAnswerNothing) {
  const std::optional<TilePlace> place = isolatedPlace(17.0f);
  ASSERT_TRUE(place);
  centreOn(place->poi.x, place->poi.y, 17.0f);
  VXMapPOIInfo found;
  const std::pair<double, double> taps[] = {
      {kNaN, 256.0}, {256.0, kNaN}, {kInf, 256.0}, {256.0, -kInf}, {1e30, -1e30}};
  for (const auto& [x, y] : taps) {
    EXPECT_EQ(VX_GetPOI(x, y, &found), 0) << x << " " << y;
    VXCustomPOIInfo custom;
    EXPECT_EQ(VX_GetCustomPOI(x, y, 32.0, &custom), 0) << x << " " << y;
  }
  // A null output pointer is refused rather than written.
  EXPECT_EQ(VX_GetPOI(256.0, 256.0, nullptr), 0);
  EXPECT_EQ(VX_GetCustomPOI(256.0, 256.0, 32.0, nullptr), 0);
}

// A plain TEST starts no engine, so both calls run against an engine that never started.
TEST(MapPlaceTapBeforeStartTest, TapsAnswerNothingBeforeTheEngineRuns) {
  VXMapPOIInfo found;
  EXPECT_EQ(VX_GetPOI(256.0, 256.0, &found), 0);
  VXCustomPOIInfo custom;
  EXPECT_EQ(VX_GetCustomPOI(256.0, 256.0, 32.0, &custom), 0);
}

}  // namespace
