// The height of a position through the flat interface: an engine over a scratch data folder
// whose map version has no elevation index, fed by the map data stand-in, with slot 29's
// reports recorded. Every test starts the one engine of its process.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/interface/data/VXNetworkInterface.h"
#include "shared/vxcc/interface/engine/VXCallbackInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "tests/shared/vxcc/data/elevation/ElevationTileFixture.h"
#include "tests/shared/vxcc/data/elevation/TerrainTileReports.h"
#include "tests/shared/vxcc/interface/ScratchEngineTest.h"
#include "tools/mapdata_service/MapDataService.h"

namespace {

namespace fs = std::filesystem;
namespace fixture = elevation_fixture;
using namespace std::chrono_literals;

// Monte Carlo, in the square (533, 373), and a point west of Monaco, in (532, 373).
constexpr VXCoordinate kMonteCarlo{43.7396, 7.4270};
// Both points lie in row 373 and differ only in column, so one tile can be served while its
// neighbour fails.
constexpr VXCoordinate kWestOfMonaco{43.7200, 7.3700};

using namespace terrain_tile_reports;

// Shifting the Mercator coordinates right by 15 bits gives the tile column and row, so each tile
// spans 32768 units. For Monte Carlo this yields tileId(533, 373).
int tileIdOf(VXCoordinate position) {
  const vec2<double> p = gpsToMercator(position.longitude, position.latitude);
  return static_cast<int>(
      fixture::tileId(static_cast<uint32_t>(p.x) >> 15, static_cast<uint32_t>(p.y) >> 15));
}

class ElevationInterfaceTest : public ScratchEngineTest {
 protected:
  // The service is running before start(), so its URL is in the parameters the engine reads. The
  // data version's meta folder exists before the engine looks at the folder.
  void SetUp() override {
    ScratchEngineTest::SetUp();
    service.start();
    parameters.mapServerUrl = service.mapServerUrl();
    fs::create_directories(scratch / "data/v1/20130920/meta");
  }
  // Held requests are released and the engine taken offline before it shuts down. The service
  // stops last, after the engine that talks to it is gone.
  void TearDown() override {
    service.releaseHeld();
    VX_SetOnLine(0);
    ScratchEngineTest::TearDown();
    service.stop();
  }
  // The tile file is named from the id's two 10-bit halves: bits 10 to 19 as the first argument
  // and the low 10 bits as the second, under "v1/".
  void serve(VXCoordinate position, const fixture::Deltas& deltas) {
    const uint32_t id = static_cast<uint32_t>(tileIdOf(position));
    const std::vector<uint8_t> bytes = fixture::pack(deltas);
    service.putFile(
        "v1/" + fixture::tileName(static_cast<int>(id >> 10 & 0x3FF), static_cast<int>(id & 0x3FF)),
        std::string(bytes.begin(), bytes.end()));
  }

  standin::MapDataService service;
};

// With no engine the call returns -1 and writes nothing. Once started and online, a missing tile
// answers nonzero with its id in key and starts a fetch. The fetch is reported through slot 29 as
// (key, 1) on success and (key, 0) on the scripted 404. After success, the plateau answers 400
// from the tile already held.
TEST_F(ElevationInterfaceTest, AMissingTileIsFetchedAndReportedThenAnswered) {
  int elevation = -7;
  int key = -7;
  EXPECT_EQ(VX_GetElevationAtPosition(kMonteCarlo, 1, &elevation, &key), -1) << "no engine";
  VX_SetTerrainTileForPositionDownloadedCallback(&onTerrainTile);
  serve(kMonteCarlo, fixture::plateau());
  service.script("v1/world/x0532y0373l1.hgt", standin::MapDataScript::failure(404));
  start();
  VX_SetOnLine(1);

  EXPECT_NE(VX_GetElevationAtPosition(kMonteCarlo, 1, &elevation, &key), 0);
  EXPECT_EQ(key, tileIdOf(kMonteCarlo));
  EXPECT_EQ(key, static_cast<int>(fixture::tileId(533, 373)));
  ASSERT_TRUE(eventually([] { return !reports().empty(); }));
  EXPECT_EQ(reports(), (std::vector<std::pair<int, int>>{{key, 1}}));
  EXPECT_EQ(VX_GetElevationAtPosition(kMonteCarlo, 1, &elevation, &key), 0);
  EXPECT_EQ(elevation, 400);

  int failedKey = -7;
  EXPECT_NE(VX_GetElevationAtPosition(kWestOfMonaco, 1, &elevation, &failedKey), 0);
  EXPECT_EQ(failedKey, static_cast<int>(fixture::tileId(532, 373)));
  ASSERT_TRUE(eventually([] { return reports().size() == 2; }));
  EXPECT_EQ(reports().back(), std::make_pair(failedKey, 0));
  // Two GETs in total: the Monte Carlo queries after its download do not fetch again.
  EXPECT_EQ(service.hits("v1/world/*", "GET"), 2u);

  // Without a key the height is answered at once.
  elevation = -7;
  EXPECT_EQ(VX_GetElevationAtPosition(kMonteCarlo, 1, &elevation, nullptr), 0);
  EXPECT_EQ(elevation, 400);
  // Null outputs are skipped.
  EXPECT_EQ(VX_GetElevationAtPosition(kMonteCarlo, 1, nullptr, nullptr), 0);
  EXPECT_EQ(VX_GetElevationAtPosition(kMonteCarlo, 1, nullptr, &key), 0);
  VX_SetTerrainTileForPositionDownloadedCallback(nullptr);
}

// NaN, infinite or out-of-range positions answer 0 with elevation 0, leave key untouched and
// request no tile.
TEST_F(ElevationInterfaceTest, PositionsOutsideTheWorldAnswerSeaLevelAndRequestNothing) {
  start();
  VX_SetOnLine(1);
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  for (const VXCoordinate position :
       {VXCoordinate{nan, 7.4}, VXCoordinate{43.7, nan}, VXCoordinate{inf, 7.4},
        VXCoordinate{43.7, -inf}, VXCoordinate{43.7, 540.0}, VXCoordinate{43.7, -200.0}}) {
    int elevation = -7;
    int key = -7;
    EXPECT_EQ(VX_GetElevationAtPosition(position, 1, &elevation, &key), 0)
        << position.latitude << " " << position.longitude;
    EXPECT_EQ(elevation, 0);
    EXPECT_EQ(key, -7);
  }
  // The pause gives any request that was wrongly started time to reach the service before its hits
  // are counted.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(service.hits("v1/world/*"), 0u);
}

}  // namespace
