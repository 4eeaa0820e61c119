// Waiting for tiles on the street grid, whose road tiles the map data stand-in serves: tiles
// on the device, offline, without internet, held and released, the computation-hanging
// notices; a reachable area computed again, once, after its missing tiles arrived or when a
// tile it misses does not read; the corridor pages of a route asked for in order; tracks
// whose tiles are missing.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/http/HttpConnection.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/downloads/TileDownloadRequests.h"
#include "shared/vxcc/data/downloads/TileDownloader.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/route/RouteUniqueId.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/router/manager/AreaReports.h"
#include "tests/shared/vxcc/router/manager/ServedStreetGrid.h"
#include "tests/shared/vxcc/router/map/RouterLogFolder.h"
#include "tests/shared/vxcc/router/solver/StreetGrid.h"
#include "tests/shared/vxcc/router/support/RecordingGpxProcessor.h"
#include "tests/support/Eventually.h"

namespace {

using namespace std::chrono_literals;
using TileKind = RouteManager::TileKind;

using served_grid::gridService;
using served_grid::kVersion;
using served_grid::roadKey;
// Passed with the version and a tile key to downloadTile and isTileDownloadQueued; the tests below
// check whether a download queued under this value is still queued or was withdrawn.
constexpr uint8_t kRouting = 4;
constexpr const char* kTileGlob = "v1/*/cache/*";

// These are globals because the hanging callback is a plain function pointer with no context to
// reach a fixture. They are atomic because the manager calls it on its own thread while the test
// thread polls.
std::atomic<int> hangingNotices{0};
std::atomic<int> lastHangingSeconds{0};
// Stores the seconds before counting, so a reader that has seen the count rise then reads the
// seconds of that notice.
void onHanging(int seconds) {
  lastHangingSeconds = seconds;
  ++hangingNotices;
}

// Each test gets a fresh RouteManager over the shared served grid; tiles taken away or rewritten
// are put back in TearDown, so a test may change the grid.
class RouteTileWaits : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Stops the suite at once, with the compile log, when the grid did not compile; every test
    // also reads tiles.front(), so the tile list must not be empty.
    ASSERT_TRUE(gridService().grid.compiled) << gridService().grid.compileLog();
    ASSERT_FALSE(gridService().tiles.empty());
  }

  void SetUp() override {
    // A held answer outlives the longest counted wait: a transfer timed out on a loaded
    // machine would be asked again, served, and end the wait before its notice.
    HttpConnection::setReceiveTimeoutForTesting(120s);
    // Downloads are allowed for the test; TearDown sets the online state back to false at its very
    // end.
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    manager_.reset(RouteManager::createInstance(gridService().access.get(), "", "", "",
                                                gridService().grid.router));
  }

  void TearDown() override {
    // The manager is shut down before listening stops, before the tiles are restored and before it
    // is destroyed; a test that went offline is set online again before the restore.
    manager_->shutdown();
    area_reports::stopListening();
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    // Puts back every tile the test took away or rewrote, so the next test starts from the full
    // grid.
    ASSERT_TRUE(gridService().restoreEveryTile());
    manager_.reset();
    // Restores the default receive timeout that SetUp raised to 120 s.
    HttpConnection::setReceiveTimeoutForTesting(HttpConnection::kReceiveTimeout);
    tessara::HTTP::HttpManager::getInstance().setOnline(false);
    // Clears the hanging callback so that a later test's manager does not call onHanging unless
    // that test registers it again.
    VXCallbackRegistry::instance().set(kOnlineRouteComputationHangingSlot,
                                       static_cast<VXRouteComputationHangingCallback>(nullptr));
  }

  // A tile held while the wait counts its steps: the notice comes at 10 s of counted waiting
  // without any tile arriving. The count is of 0.5 s steps, which a loaded machine stretches,
  // so a counted wait is held until its notice (or a minute); an uncounted one for 12 s.
  // A tile taken away once more may still count as cached, so each wait has a test of its own.
  int hangingNoticesOfAHeldWait(bool countWait, int& seconds) {
    VXCallbackRegistry::instance().set(kOnlineRouteComputationHangingSlot,
                                       static_cast<VXRouteComputationHangingCallback>(onHanging));
    // The counter outlives each test, so it is reset before every held wait.
    hangingNotices = 0;
    const int32_t tile = gridService().tiles.front();
    gridService().takeAway(tile, true);
    RouteManager& manager = *manager_;
    auto waiting = std::async(std::launch::async, [&] {
      return manager.waitForTilesDownload(std::vector<int32_t>{tile}, TileKind::kRoad, countWait);
    });
    // One held request means the download was asked for and is pending, so the wait cannot end
    // before the release.
    EXPECT_TRUE(gridService().service.waitForHeld(1, 10s));
    // The result of eventually is not checked; the returned count is. For an uncounted wait the 12
    // s bound lies past the 10 s threshold, so a count still at zero shows that no notice was
    // sent.
    eventually([&] { return hangingNotices.load() > 0; }, countWait ? 60s : 12s);
    // Releasing lets the tile arrive; the wait must then end within 10 s and return 0.
    gridService().service.releaseHeld();
    EXPECT_EQ(waiting.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(waiting.get(), 0);
    seconds = lastHangingSeconds.load();
    return hangingNotices.load();
  }

  std::unique_ptr<RouteManager> manager_;
};

TEST_F(RouteTileWaits, TilesOnTheDeviceEndTheWaitAtOnce) {
  RouterLogFolder log;
  EXPECT_EQ(manager_->waitForTilesDownload(gridService().tiles, TileKind::kRoad, true), 0);
  EXPECT_EQ(manager_->waitForTilesDownload(std::vector<int32_t>{}, TileKind::kRoad, true), 0);
  EXPECT_FALSE(manager_->downloadTiles(gridService().tiles, TileKind::kRoad, 10));
  EXPECT_EQ(log.text().find("Wait for the road tile"), std::string::npos);
  EXPECT_EQ(gridService().service.hits(kTileGlob), 0u);

  std::unordered_set<int32_t> missing;
  std::vector<uint32_t> ids(gridService().tiles.begin(), gridService().tiles.end());
  // collectMissingTiles returns false and leaves the set empty when every id is on the device.
  EXPECT_FALSE(manager_->collectMissingTiles(ids, TileKind::kRoad, missing));
  EXPECT_TRUE(missing.empty());
}

// A wait stops early in two ways. With the HTTP manager offline it gives eAPP_IS_OFFLINE. With
// HTTP online but the manager told the internet is off, it gives eINTERNET_IS_TURNED_OFF after
// logging the wait.
TEST_F(RouteTileWaits, AMissingTileStopsTheWaitOfflineAndWithoutInternet) {
  const int32_t tile = gridService().tiles.front();
  gridService().takeAway(tile, true);
  std::unordered_set<int32_t> missing;
  // The taken tile is reported with true and is the only entry in the set.
  EXPECT_TRUE(
      manager_->collectMissingTiles({static_cast<uint32_t>(tile)}, TileKind::kRoad, missing));
  EXPECT_EQ(missing, std::unordered_set<int32_t>{tile});

  tessara::HTTP::HttpManager::getInstance().setOnline(false);
  EXPECT_EQ(manager_->waitForTilesDownload(gridService().tiles, TileKind::kRoad, true),
            eAPP_IS_OFFLINE);
  EXPECT_FALSE(manager_->downloadTiles(gridService().tiles, TileKind::kRoad, 10));

  tessara::HTTP::HttpManager::getInstance().setOnline(true);
  manager_->informAboutInternetStatus(false);
  RouterLogFolder log;
  EXPECT_EQ(manager_->waitForTilesDownload(gridService().tiles, TileKind::kRoad, true),
            eINTERNET_IS_TURNED_OFF);
  EXPECT_NE(log.text().find("Wait for the road tile with id " + std::to_string(tile)),
            std::string::npos);
  EXPECT_NE(log.text().find("Internet was turned off stop waiting for tiles."), std::string::npos);
  // The routing downloads were withdrawn.
  EXPECT_FALSE(isTileDownloadQueued(gridService().access->tileDownloader(), kVersion, roadKey(tile),
                                    kRouting));
}

TEST_F(RouteTileWaits, AHeldTileEndsTheWaitOnceItArrives) {
  const int32_t tile = gridService().tiles.front();
  gridService().takeAway(tile, true);
  EXPECT_TRUE(manager_->downloadTiles(std::vector<int32_t>{tile, tile}, TileKind::kRoad, 10));
  ASSERT_TRUE(gridService().service.waitForHeld(1, 10s));
  auto waiting = std::async(std::launch::async, [&] {
    return manager_->waitForTilesDownload(std::vector<int32_t>{tile}, TileKind::kRoad, true);
  });
  EXPECT_EQ(waiting.wait_for(2s), std::future_status::timeout);
  gridService().service.releaseHeld();
  ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(waiting.get(), 0);
  EXPECT_TRUE(gridService().onDevice(tile));
  EXPECT_EQ(gridService().service.hits(gridService().servedPath(roadKey(tile))), 1u);
}

// A counted wait held until its notice gets exactly one, and the notice reports 10 seconds.
TEST_F(RouteTileWaits, ACountedWaitSendsTheHangingNoticeAfter10Seconds) {
  int seconds = 0;
  EXPECT_EQ(hangingNoticesOfAHeldWait(true, seconds), 1);
  EXPECT_EQ(seconds, 10);
}

// An uncounted wait held for 12 s, past the 10 s threshold, gets no notice.
TEST_F(RouteTileWaits, AnUncountedWaitSendsNoHangingNotice) {
  int seconds = 0;
  EXPECT_EQ(hangingNoticesOfAHeldWait(false, seconds), 0);
}

// The area the manager reported `index`-th since the test began listening.
std::shared_ptr<CDriveHull> reportedArea(std::size_t index) {
  // Waits up to 60 s for the report; a report that never comes yields nullptr, which the tests
  // assert against.
  const std::optional<area_reports::Report> report = area_reports::recorder().waitFor(index, 60s);
  return report ? report->area : nullptr;
}

std::size_t occurrences(const std::string& text, const std::string& line) {
  std::size_t count = 0;
  // Each search restarts one character past the last match, so overlapping matches count: "aa"
  // occurs twice in "aaa".
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
    ++count;
  return count;
}

// Whether the routing thread fell idle after its last area, with no retry posted.
bool idleAfterTheLastArea(const RouterLogFolder& log) {
  const std::string text = log.text();
  // Only the last success line counts, so an idle line logged between the two areas does not
  // satisfy the check.
  const std::size_t last = text.rfind("DriveHull: successful!");
  return last != std::string::npos && text.find("Routing thread idle", last) != std::string::npos;
}

// A car area of ten minutes from the middle of the block east of junction (3, 1), whose
// streets share one tile; the toll road and the motorway lie in a tile each, away from it.
SRouteManagerInput gridArea() {
  // The start lies halfway between the longitudes of junctions (3, 1) and (3, 2), at the latitude
  // of (3, 1).
  const street_grid::Place west = street_grid::junction(3, 1);
  const street_grid::Place east = street_grid::junction(3, 2);
  const MercatorPosition start =
      street_grid::Place{0, west.latitude, (west.longitude + east.longitude) / 2}.mercator();
  SRouteManagerInput input;
  input.connectionMode = 1;
  input.routeProfile.fromRouteMode(0);
  input.reachRequest = true;
  input.unit = 0;
  input.range = 600;
  input.startMercator = {start.x, start.y};
  // startGeo is derived from the mercator start, so the two positions agree.
  input.startGeo = inputGeoOf(input.startMercator);
  return input;
}

std::unordered_set<int32_t> tilesAwayFromTheStart(const SRouteManagerInput& area) {
  const auto [x, y] = area.startMercator;
  std::vector<uint32_t> startTiles;
  // Collects the tiles of the roads tree that a box of zero size at the start falls in.
  gridService().access->getRoadsTree(0).query({x, y, x, y}, 1, 5, startTiles);
  // Every grid tile not found at the start counts as away from it; the area tests expect two such
  // tiles.
  std::unordered_set<int32_t> away(gridService().tiles.begin(), gridService().tiles.end());
  for (const uint32_t tile : startTiles)
    away.erase(static_cast<int32_t>(tile));
  return away;
}

TEST_F(RouteTileWaits, AnAreaMissingTwoRoadTilesHasThemDownloadedAndIsComputedAgainOnce) {
  RouterLogFolder log;
  served_grid::GridService& grid = gridService();
  area_reports::listen(*manager_);
  const SRouteManagerInput input = gridArea();
  const std::unordered_set<int32_t> away = tilesAwayFromTheStart(input);
  ASSERT_EQ(away.size(), 2u);
  // Both away tiles are taken away before the computation starts, so the first area must miss
  // them.
  for (const int32_t tile : away)
    grid.takeAway(tile, true);
  manager_->startDriveHullComputation(input);

  const std::shared_ptr<CDriveHull> first = reportedArea(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->status, eSUCCESS);
  EXPECT_EQ(first->missingTiles, away);
  // The stand-in holds the tiles: the routing thread waits for them and computes nothing
  // more meanwhile.
  ASSERT_TRUE(grid.service.waitForHeld(away.size(), 10s));
  ASSERT_TRUE(eventually(
      [&] { return log.text().find("Wait for the road tile with id") != std::string::npos; }));
  // Only one start while the tiles are held: the missing tiles do not start a second computation
  // before they arrive.
  EXPECT_EQ(occurrences(log.text(), "DriveHull Onboard Computation: start"), 1u);
  grid.service.releaseHeld();

  const std::shared_ptr<CDriveHull> second = reportedArea(1);
  ASSERT_NE(second, nullptr);
  // The thread falls idle after the second area: no further computation follows.
  ASSERT_TRUE(eventually([&] { return idleAfterTheLastArea(log); }));
  EXPECT_EQ(occurrences(log.text(), "DriveHull Onboard Computation: start"), 2u);
  { EXPECT_EQ(area_reports::recorder().count(), 2u); }
  EXPECT_NE(second, first);
  EXPECT_EQ(manager_->exposedDriveHull(), second);
  EXPECT_EQ(second->status, eSUCCESS);
  EXPECT_TRUE(second->missingTiles.empty());
  for (const int32_t tile : away) {
    EXPECT_TRUE(grid.onDevice(tile));
    EXPECT_EQ(grid.service.hits(grid.servedPath(roadKey(tile))), 1u) << tile;
  }

  // The second area takes in the motorway of a downloaded tile, east of what the first
  // reached.
  std::array<int32_t, 4> before{};
  std::array<int32_t, 4> after{};
  // Entry 2 of each bounding box is compared with an x value below, as the area's extent to the
  // east.
  ASSERT_TRUE(first->getBoundingBox(before));
  ASSERT_TRUE(second->getBoundingBox(after));
  // towardsMotorway lies halfway between the grid's east edge, the x of junction (0, kSize - 1),
  // and the motorway entry. The first area must stay west of it and the second must pass it.
  const int32_t eastEdge = street_grid::junction(0, street_grid::kSize - 1).mercator().x;
  const int32_t towardsMotorway = (eastEdge + street_grid::kMotorwayEntry.mercator().x) / 2;
  EXPECT_LT(before[2], towardsMotorway);
  EXPECT_GT(after[2], towardsMotorway);
  const MercatorPosition onMotorway = street_grid::kMotorwayExit.mercator();
  // containsPoint gives 0 or 1; the motorway exit lies only in the second area.
  EXPECT_EQ(first->containsPoint(onMotorway.x, onMotorway.y), 0);
  EXPECT_EQ(second->containsPoint(onMotorway.x, onMotorway.y), 1);
}

// A road tile file is overwritten with text that does not read as a tile. Both areas miss it, only
// two computations run, nothing is fetched, and the file's bytes are written back at the end.
TEST_F(RouteTileWaits, AnAreaMissingATileTheDeviceCannotReadIsComputedAgainOnlyOnce) {
  RouterLogFolder log;
  served_grid::GridService& grid = gridService();
  area_reports::listen(*manager_);
  const SRouteManagerInput input = gridArea();
  const std::unordered_set<int32_t> away = tilesAwayFromTheStart(input);
  ASSERT_FALSE(away.empty());
  // A tile on the device that does not read: nothing is downloaded for it, and every
  // computation misses it.
  const int32_t tile = *away.begin();
  const std::string path = grid.tileFile(roadKey(tile)).string();
  // The file's bytes are kept so they can be written back once the checks are done.
  const std::string bytes = readWholeFile(path);
  writeWholeFile(path, "not a road tile");
  manager_->startDriveHullComputation(input);

  const std::shared_ptr<CDriveHull> first = reportedArea(0);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->missingTiles.contains(tile));
  const std::shared_ptr<CDriveHull> second = reportedArea(1);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->missingTiles.contains(tile));
  EXPECT_TRUE(eventually([&] { return idleAfterTheLastArea(log); }));
  EXPECT_EQ(occurrences(log.text(), "DriveHull Onboard Computation: start"), 2u);
  EXPECT_EQ(manager_->exposedDriveHull(), second);
  EXPECT_EQ(grid.service.hits(kTileGlob), 0u);
  writeWholeFile(path, bytes);
}

// Corridor pages of tiles the grid does not have, from the first id on; their answers are
// held, so that they stay pending.
std::vector<int32_t> absentPages(int count, int32_t firstId) {
  std::vector<int32_t> keys;
  for (int i = 0; i < count; ++i) {
    const uint32_t key = roadKey(firstId + i);
    gridService().service.script(gridService().servedPath(key),
                                 standin::MapDataScript::failure(404).held(), 1);
    keys.push_back(static_cast<int32_t>(key));
  }
  return keys;
}

std::shared_ptr<CRoute> corridorRoute(const std::vector<int32_t>& pages, bool wait) {
  // The route carries what downloadRouteCorridor is given here: the corridor content flag, the
  // pages and a success status. wait goes into requestSwitches[1], which is true in the tests
  // where the call is expected to block or is checked for a wait.
  auto route = std::make_shared<CRoute>(generateRouteUniqueId(), "");
  SRouteSolverInput input;
  input.requestSwitches[0] = true;
  input.requestSwitches[1] = wait;
  input.computeFlags = static_cast<int32_t>(CRoute::kCorridorContent);
  route->setInput(input);
  route->corridorPages = pages;
  route->setStatus(eSUCCESS);
  return route;
}

TEST_F(RouteTileWaits, CorridorPagesAreAskedForOnceEachMostImportantFirst) {
  const std::vector<int32_t> pages = absentPages(300, 50000);
  manager_->downloadRouteCorridor(corridorRoute(pages, false));
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // Pages are asked for with priority falling in list order: page 0 at 249, page 1 at 248, down
    // to page 244 at 5. Pages 245 to 299 all share 4, the value of kRouting.
    const int expected = i < 245 ? 249 - static_cast<int>(i) : 4;
    ASSERT_EQ(gridService().askedPriority(static_cast<uint32_t>(pages[i])), expected) << i;
  }
  // Withdraws the held downloads so the next block sees only its own requests.
  gridService().access->releaseDownloads(0xFF);

  const std::vector<int32_t> repeated = absentPages(3, 51000);
  // A page listed twice keeps the priority of its first place and the repeat uses none: r0, r1,
  // r0, r2, r1 gives 249, 248, 247.
  manager_->downloadRouteCorridor(
      corridorRoute({repeated[0], repeated[1], repeated[0], repeated[2], repeated[1]}, false));
  EXPECT_EQ(gridService().askedPriority(static_cast<uint32_t>(repeated[0])), 249);
  EXPECT_EQ(gridService().askedPriority(static_cast<uint32_t>(repeated[1])), 248);
  EXPECT_EQ(gridService().askedPriority(static_cast<uint32_t>(repeated[2])), 247);
  gridService().access->releaseDownloads(0xFF);

  // Offline, or without the corridor asked for, nothing is requested.
  const std::vector<int32_t> unasked = absentPages(1, 52000);
  auto notAsked = corridorRoute(unasked, false);
  notAsked->input.computeFlags = 0;
  manager_->downloadRouteCorridor(notAsked);
  tessara::HTTP::HttpManager::getInstance().setOnline(false);
  manager_->downloadRouteCorridor(corridorRoute(unasked, true));
  tessara::HTTP::HttpManager::getInstance().setOnline(true);
  EXPECT_EQ(gridService().askedPriority(static_cast<uint32_t>(unasked[0])), -1);
}

// Another routing download is queued and held first. A waited corridor whose pages are all on the
// device neither logs a wait nor withdraws that download.
TEST_F(RouteTileWaits, ACorridorOnTheDeviceIsNeitherWaitedForNorReleased) {
  RouterLogFolder log;
  // Another routing download that a release would withdraw.
  const uint32_t other = static_cast<uint32_t>(absentPages(1, 60000)[0]);
  downloadTile(gridService().access->tileDownloader(), kVersion, other, 1, kRouting, 10);
  ASSERT_TRUE(gridService().service.waitForHeld(1, 10s));

  std::vector<int32_t> pages;
  for (const int32_t tile : gridService().tiles)
    pages.push_back(static_cast<int32_t>(roadKey(tile)));
  manager_->downloadRouteCorridor(corridorRoute(pages, true));
  EXPECT_TRUE(
      isTileDownloadQueued(gridService().access->tileDownloader(), kVersion, other, kRouting));
  EXPECT_EQ(log.text().find("Wait for the corridor page"), std::string::npos);
}

// A waited corridor blocks while its tile is held. Going offline, in both the HTTP manager and the
// manager, ends it with eAPP_IS_OFFLINE, empties the route's three elements and withdraws the
// download.
TEST_F(RouteTileWaits, AWaitedCorridorOfARouteNoLongerCurrentIsEmptiedOffline) {
  const int32_t tile = gridService().tiles.front();
  gridService().takeAway(tile, true);
  const auto route = corridorRoute({static_cast<int32_t>(roadKey(tile))}, true);
  route->elements.resize(3);
  // downloadRouteCorridor blocks on the held tile, so it runs on its own thread.
  auto waiting = std::async(std::launch::async, [&] { manager_->downloadRouteCorridor(route); });
  ASSERT_TRUE(gridService().service.waitForHeld(1, 10s));
  EXPECT_EQ(waiting.wait_for(500ms), std::future_status::timeout);
  tessara::HTTP::HttpManager::getInstance().setOnline(false);
  // Both the HTTP manager's state and the manager's own notice are set offline.
  manager_->setOnline(false);
  ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(route->status, eAPP_IS_OFFLINE);
  EXPECT_TRUE(route->elements.empty());
  EXPECT_FALSE(isTileDownloadQueued(gridService().access->tileDownloader(), kVersion, roadKey(tile),
                                    kRouting));
}

// A track along the grid's row 1, west to east, a point at every junction.
std::vector<GpxTripPoint> gridTrack() {
  std::vector<GpxTripPoint> points;
  // kSize points, one at each junction of row 1 from column 0 to kSize - 1.
  for (int column = 0; column < street_grid::kSize; ++column) {
    const MercatorPosition at = street_grid::junction(1, column).mercator();
    points.push_back({.x = at.x, .y = at.y});
  }
  return points;
}

SRouteManagerInput trackInput(std::vector<GpxTripPoint> points) {
  SRouteManagerInput input;
  input.routeProfile.fromRouteMode(0);
  input.trackPoints = std::move(points);
  return input;
}

// A track whose points reach no road tile ends with eCOMPUTATION_ERROR and an error log line,
// before any matching or tile request.
TEST_F(RouteTileWaits, ATrackFarFromEveryRoadTileAsksForNothing) {
  RouterLogFolder log;
  auto processor = std::make_shared<RecordingGpxProcessor>();
  ScopedGpxProcessorFactory factory(processor);
  // Out in the Atlantic.
  SRouteManagerInput input =
      trackInput({{.x = 12000000, .y = 12000000}, {.x = 12001000, .y = 12000000}});
  auto route = std::make_shared<CRoute>(generateRouteUniqueId(), "");
  std::vector<std::shared_ptr<CRoute>> routes{route};
  manager_->computeRouteOnTrack(input, route, routes);
  EXPECT_EQ(route->status, eCOMPUTATION_ERROR);
  const std::string text = log.text();
  const std::size_t line = text.find(
      "Routing on tracks: no tiles along track: the map is not "
      "initialized. Missing the meta files? Stop here.");
  ASSERT_NE(line, std::string::npos) << text;
  // rfind looks for an ERROR tab anywhere before the message, so the error mark must come at or
  // before it.
  EXPECT_NE(text.rfind("ERROR\t", line), std::string::npos);
  EXPECT_TRUE(processor->calls().empty());
  EXPECT_EQ(gridService().service.hits(kTileGlob), 0u);
}

TEST_F(RouteTileWaits, GoingOfflineWhileATrackWaitsForItsTilesEndsIt) {
  auto processor = std::make_shared<RecordingGpxProcessor>();
  ScopedGpxProcessorFactory factory(processor);
  // Every tile is taken away, so the track's tiles must be downloaded before matching, and the
  // computation blocks on the first held one.
  for (const int32_t tile : gridService().tiles)
    gridService().takeAway(tile, true);
  SRouteManagerInput input = trackInput(gridTrack());
  auto route = std::make_shared<CRoute>(generateRouteUniqueId(), "");
  std::vector<std::shared_ptr<CRoute>> routes{route};
  auto computing =
      std::async(std::launch::async, [&] { manager_->computeRouteOnTrack(input, route, routes); });
  ASSERT_TRUE(gridService().service.waitForHeld(1, 10s));
  EXPECT_EQ(computing.wait_for(500ms), std::future_status::timeout);
  tessara::HTTP::HttpManager::getInstance().setOnline(false);
  manager_->setOnline(false);
  ASSERT_EQ(computing.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(route->status, eAPP_IS_OFFLINE);
  EXPECT_TRUE(processor->calls().empty()) << "nothing matched before the tiles";
}

// The track is posted with startNewComputation rather than computed in place. A cancel while its
// first tile is held logs the cancel, withdraws the queued download and never reaches the
// processor.
TEST_F(RouteTileWaits, ACancelWhileAPostedTrackWaitsForItsTilesEndsTheWait) {
  RouterLogFolder log;
  auto processor = std::make_shared<RecordingGpxProcessor>();
  ScopedGpxProcessorFactory factory(processor);
  for (const int32_t tile : gridService().tiles)
    gridService().takeAway(tile, true);
  SRouteManagerInput input = trackInput(gridTrack());
  // trackCoordinates holds the same points flat, x then y for each point.
  for (const GpxTripPoint& point : input.trackPoints) {
    input.trackCoordinates.push_back(point.x);
    input.trackCoordinates.push_back(point.y);
  }
  manager_->startNewComputation(input);
  ASSERT_TRUE(gridService().service.waitForHeld(1, 10s));
  manager_->cancelComputation(0);
  EXPECT_TRUE(eventually([&] {
    return log.text().find("Route was canceled: stop waiting for tiles.") != std::string::npos;
  }));
  EXPECT_TRUE(eventually([&] {
    return !isTileDownloadQueued(gridService().access->tileDownloader(), kVersion,
                                 roadKey(gridService().tiles.front()), kRouting);
  }));
  EXPECT_TRUE(processor->calls().empty());
}

}  // namespace
