// A long route from the route server rebuilt page by page on the device, over a road of about
// 80 km whose road pages the map data stand-in serves: the route is exposed once 5 km are
// rebuilt, reported early (once, with the answer's totals, never for an alternative) once past
// 40 km while the loop goes on, and redrawn at least every 5 km and before a wait; a waiting
// loop stops for its reason; a route whose map meta data is missing waits for it until the
// application goes offline, the routes are cleared or the data arrives.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/downloads/TileDownloadRequests.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/RouteManagerFlags.h"
#include "shared/vxcc/router/manager/RoutingTileRequests.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"
#include "shared/vxcc/router/server/RequestResult.h"
#include "shared/vxcc/router/server/RouteAnswerFlags.h"
#include "shared/vxcc/router/server/RouteAnswerText.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"
#include "shared/vxcc/router/vocabulary/RouteStatus.h"
#include "tests/shared/vxcc/router/manager/ManagerRequests.h"
#include "tests/shared/vxcc/router/manager/RouteReports.h"
#include "tests/shared/vxcc/router/manager/ServedMapVersion.h"
#include "tests/shared/vxcc/router/map/RouterLogFolder.h"
#include "tests/shared/vxcc/router/solver/StreetGrid.h"
#include "tests/support/Eventually.h"
#include "tools/routeserver_service/RouteServerService.h"
#include "tools/standin/gzip.h"

namespace {

using Service = standin::RouteServerService::Service;
using route_reports::Report;

constexpr std::chrono::milliseconds kPatience{30000};
constexpr const char* kMetaWait = "Waiting for meta files...";
constexpr uint32_t kVersion = street_grid::kVersion;

// Far north a road page's cell (kCell Mercator units, one way per stretch, each in the page
// of its first point) is about 27 km wide. The road runs along a row of cells for 15 km, cuts
// the corner of the next row's cell for under 2 km and goes on along that row for 65 km: five
// pages, the second one short.
constexpr int32_t kCell = 1 << 16;
constexpr int32_t kStretch = 4000;
constexpr int kEastStretches = 40;

// The cell corner the road cuts, near 70 N 21 E.
MercatorPosition corner() {
  const vec2<double> at = gpsToMercator(21.0, 70.0);
  return {static_cast<int32_t>(at.x) / kCell * kCell, static_cast<int32_t>(at.y) / kCell * kCell};
}

std::vector<MercatorPosition> roadPoints() {
  const MercatorPosition c = corner();
  std::vector<MercatorPosition> points;
  for (int32_t x = -9 * kStretch; x < 0; x += kStretch)
    points.push_back({c.x + x, c.y - 3000});
  for (const auto& [x, y] : {std::pair{-500, -3000}, {300, -2200}, {1500, -1000}, {2200, -300}})
    points.push_back({c.x + x, c.y + y});
  for (int i = 0; i <= kEastStretches; ++i)
    points.push_back({c.x + 3000 + i * kStretch, c.y + 500});
  return points;
}

// Halfway along the first and the last stretch, just beside the road.
MercatorPosition routeStart() {
  const std::vector<MercatorPosition> points = roadPoints();
  return {(points[0].x + points[1].x) / 2, points[0].y + 20};
}
MercatorPosition routeDestination() {
  const std::vector<MercatorPosition> points = roadPoints();
  const std::size_t last = points.size() - 1;
  return {(points[last - 1].x + points[last].x) / 2, points[last].y + 20};
}

// The answer's totals, unlike the device's own, so that a report shows whose it carries.
constexpr double kAnswerLength = 123456.0;
constexpr double kAnswerDuration = 6543.0;

std::string longRoadExtract() {
  using street_grid::detail::node;
  using street_grid::detail::tag;
  using street_grid::detail::way;
  const std::vector<MercatorPosition> points = roadPoints();
  std::string nodes;
  double south = 90.0;
  double north = -90.0;
  double west = 180.0;
  double east = -180.0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const vec2<double> geo = mercatorToGPS(points[i].x, points[i].y);
    south = std::min(south, geo.y);
    north = std::max(north, geo.y);
    west = std::min(west, geo.x);
    east = std::max(east, geo.x);
    nodes += node({static_cast<int64_t>(i + 1), geo.y, geo.x});
  }
  std::string osm = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\">\n";
  osm += " <bounds minlat=\"" + std::to_string(south - 0.01) + "\" minlon=\"" +
         std::to_string(west - 0.01) + "\" maxlat=\"" + std::to_string(north + 0.01) +
         "\" maxlon=\"" + std::to_string(east + 0.01) + "\"/>\n" + nodes;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    osm += way(static_cast<int64_t>(100 + i),
               {static_cast<int64_t>(i + 1), static_cast<int64_t>(i + 2)},
               tag("highway", "residential") + tag("name", "Long Road"));
  }
  return osm + "</osm>\n";
}

// The road is compiled before the map access opens it.
struct CompiledLongRoad {
  street_grid::CompiledStreetGrid map{longRoadExtract()};
};

struct LongRoad : CompiledLongRoad, served_map::ServedMapVersion {
  LongRoad() : served_map::ServedMapVersion(map.dataPath, kVersion) {}

  std::filesystem::path metaFile(const std::string& name) const {
    return std::filesystem::path(map.dataPath) / "v1" / std::to_string(kVersion) / "meta" / name;
  }
};

LongRoad& longRoad() {
  static LongRoad instance;
  return instance;
}

// Whether the Router log shows the text within the patience.
bool logShows(const RouterLogFolder& log, const std::string& text) {
  return eventually([&] { return log.text().find(text) != std::string::npos; }, kPatience);
}

// The values of the log lines "<prefix>%f km ...", with the prefix of each, in order.
struct KmLine {
  std::string prefix;
  double km = 0.0;
};
std::vector<KmLine> kmLines(const std::string& log) {
  static const std::regex line(
      "(Render event after |Signal the first |Render before sleeping, up to )([0-9.]+) km");
  std::vector<KmLine> found;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator();
       ++it) {
    found.push_back({(*it)[1].str(), std::stod((*it)[2].str())});
  }
  return found;
}

class LongRouteTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(longRoad().map.compiled) << longRoad().map.compileLog();
  }
  void SetUp() override {
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    server_.start();
    manager_.reset(
        RouteManager::createInstance(longRoad().access.get(), "", "en", "", longRoad().map.router));
    manager_->setServerTexts(server_.baseUrl(), "", "1.0");
  }
  void TearDown() override {
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    manager_->shutdown();
    EXPECT_TRUE(longRoad().restoreEveryTile());
    manager_.reset();
    server_.stop();
  }

  // Along the road from near its west end to near its east end.
  static SRouteManagerInput request(int32_t mode, int32_t computeFlags) {
    const MercatorPosition from = routeStart();
    const MercatorPosition to = routeDestination();
    return manager_requests::carRoute(mode, computeFlags, {from.x, from.y}, {to.x, to.y});
  }

  std::vector<Report> compute(const SRouteManagerInput& input) {
    return route_reports::computeAll(*manager_, input, kPatience);
  }

  // The device's own route with its pages, written as the route server writes it but with
  // the answer's totals; `alternates` more copies of it follow as alternatives.
  std::shared_ptr<CRoute> scriptOwnAnswer(int alternates = 0) {
    const std::vector<Report> computed = compute(request(1, 0x1 | 0x8));
    std::shared_ptr<CRoute> original;
    if (computed.size() != 1u ||
        manager_->findRoute(computed[0].routeId, original) != RouteManager::kAnswerDone) {
      ADD_FAILURE() << "no route on board";
      return nullptr;
    }
    Json::Value answer;
    RequestResult result;
    result.setFromStatus(eSUCCESS);
    CRouteAsJson().writeStatus(result, answer);
    for (int i = 0; i <= alternates; ++i) {
      CRouteAsJson().writeRoute(*original, answer, i,
                                RouteAnswerFlags::kFullTiles | RouteAnswerFlags::kPageSegments);
      const std::string name = i == 0 ? "route" : "alternate" + std::to_string(i);
      answer[name]["routelength"] = kAnswerLength;
      answer[name]["duration"] = kAnswerDuration;
    }
    server_.answer(Service::kRoute, routeAnswerText(answer));
    return original;
  }

  standin::RouteServerService server_;
  std::unique_ptr<RouteManager> manager_;
};

TEST_F(LongRouteTest, ALongRouteIsReportedOnceEarlyWithTheAnswersTotalsAndRedrawnEvery5Km) {
  const std::shared_ptr<CRoute> original = scriptOwnAnswer();
  ASSERT_NE(original, nullptr);
  ASSERT_GT(original->routeLength, 60000.0f);
  ASSERT_GE(original->pages.size(), 4u);

  RouterLogFolder log;
  const std::vector<Report> got = compute(request(0, 0x1 | 0x2 | 0x8));
  ASSERT_EQ(got.size(), 2u);
  const Report early{kApiCodeSuccess, got[0].routeId, static_cast<int>(kAnswerLength),
                     static_cast<int>(kAnswerDuration), 0};
  EXPECT_EQ(got[0], early);
  EXPECT_EQ(got[1].routeId, early.routeId);
  EXPECT_EQ(got[1].code, kApiCodeSuccess);
  EXPECT_EQ(got[1].finalNotification, 1);

  const std::string text = log.text();
  const std::vector<KmLine> lines = kmLines(text);
  std::vector<double> signalled;
  std::vector<double> redrawn;
  for (const KmLine& line : lines) {
    (line.prefix == "Signal the first " ? signalled : redrawn).push_back(line.km);
  }
  ASSERT_EQ(signalled.size(), 1u) << text;
  EXPECT_GT(signalled[0], 40.0);
  EXPECT_LT(text.find("Signal the first "), text.find("Page by page routing succeeded."));
  // More than one redraw, each at least 5 km after the one before or the early report.
  ASSERT_GE(redrawn.size(), 2u) << text;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_GT(lines[i].km - lines[i - 1].km, 5.0) << lines[i].prefix << lines[i].km;
  }
}

TEST_F(LongRouteTest, TheServersAlternativeIsNotReportedEarly) {
  ASSERT_NE(scriptOwnAnswer(1), nullptr);
  RouterLogFolder log;
  const std::vector<Report> got = compute(request(0, 0x1 | 0x2 | 0x8));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].finalNotification, 0);
  EXPECT_EQ(got[1].routeId, got[0].routeId);
  EXPECT_EQ(got[1].finalNotification, 1);
  EXPECT_NE(got[2].routeId, got[0].routeId);
  EXPECT_EQ(got[2].code, kApiCodeSuccess);
  EXPECT_EQ(got[2].finalNotification, 1);
  const std::string text = log.text();
  EXPECT_EQ(text.find("Signal the first "), text.rfind("Signal the first ")) << text;
}

TEST_F(LongRouteTest, TheRouteIsExposedPast5KmBeforeAnyReport) {
  const std::shared_ptr<CRoute> original = scriptOwnAnswer();
  ASSERT_NE(original, nullptr);
  ASSERT_GE(original->pages.size(), 4u);
  // The routing map lets go of its tiles, and the second page leaves the device: the loop
  // waits there with the first page rebuilt.
  ASSERT_TRUE(manager_->requestFreeMemory(1));
  longRoad().takeAway(original->pages[1].page, true);

  auto& reports = route_reports::listen();
  manager_->startNewComputation(request(0, 0x1 | 0x2 | 0x8));
  ASSERT_TRUE(longRoad().service.waitForHeld(1, kPatience));
  std::shared_ptr<CRoute> current;
  ASSERT_TRUE(eventually(
      [&] {
        return manager_->tryReadCurrentRoute(current) && current != nullptr &&
               current->uniqueId != 0 && current->source == CRouterOutput::kSourceServer;
      },
      kPatience));
  {
    std::shared_lock reading(current->lock);
    EXPECT_EQ(current->status, eSUCCESS);
  }
  EXPECT_TRUE(reports.snapshot().empty());

  longRoad().service.releaseHeld();
  std::vector<Report> got;
  ASSERT_TRUE(reports.waitForAllCompleted(kPatience, got));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].routeId, current->uniqueId);
  EXPECT_EQ(got[0].finalNotification, 0);
  EXPECT_EQ(got[1].finalNotification, 1);
}

TEST_F(LongRouteTest, AWaitLessThan5KmAfterTheLastRedrawIsPrecededByOne) {
  const std::shared_ptr<CRoute> original = scriptOwnAnswer();
  ASSERT_NE(original, nullptr);
  ASSERT_GE(original->pages.size(), 4u);
  // The short second page is rebuilt, then the loop waits for the third one.
  ASSERT_TRUE(manager_->requestFreeMemory(1));
  longRoad().takeAway(original->pages[2].page, true);
  RouterLogFolder log;
  auto& reports = route_reports::listen();
  manager_->startNewComputation(request(0, 0x1 | 0x2 | 0x8));
  ASSERT_TRUE(logShows(log, "Waiting for route page "));
  const std::vector<KmLine> lines = kmLines(log.text());
  longRoad().service.releaseHeld();
  std::vector<Report> got;
  EXPECT_TRUE(reports.waitForAllCompleted(kPatience, got));

  ASSERT_EQ(lines.size(), 2u) << log.text();
  EXPECT_EQ(lines[0].prefix, "Render event after ");
  EXPECT_EQ(lines[1].prefix, "Render before sleeping, up to ");
  EXPECT_GT(lines[1].km, lines[0].km);
  EXPECT_LT(lines[1].km - lines[0].km, 5.0);
}

TEST_F(LongRouteTest, APageLoopWaitingForAPageStopsForItsReason) {
  struct Case {
    const char* name;
    std::function<void(RouteManager&)> stop;
    const char* line;
    RouteStatus status;
  };
  const Case cases[] = {
      {"offline", [](RouteManager&) { tessara::HTTP::HttpManager::getInstance().setOnline(false); },
       "App is in offline mode: finish page by page routing.", eAPP_IS_OFFLINE},
      {"internet off", [](RouteManager& manager) { manager.informAboutInternetStatus(false); },
       "Internet was turned off finish page by page routing.", eINTERNET_IS_TURNED_OFF},
      {"routes cleared", [](RouteManager& manager) { manager.cancelComputation(0); },
       "Route was canceled: finish page by page routing.", eCOMPUTATION_CANCELED},
  };
  const std::shared_ptr<CRoute> original = scriptOwnAnswer();
  ASSERT_NE(original, nullptr);
  ASSERT_GE(original->pages.size(), 4u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second page is missing: the loop waits for it with the first one rebuilt.
    ASSERT_TRUE(manager_->requestFreeMemory(1));
    longRoad().takeAway(original->pages[1].page, true);
    RouterLogFolder log;
    manager_->startNewComputation(request(0, 0x1 | 0x2 | 0x8));
    ASSERT_TRUE(logShows(log, "Waiting for route page "));
    c.stop(*manager_);
    const std::string status = "The internal status code is " + std::to_string(c.status) + " ";
    EXPECT_TRUE(logShows(log, status)) << log.text();
    EXPECT_NE(log.text().find(c.line), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("Page by page routing"), std::string::npos);
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    ASSERT_TRUE(longRoad().restoreEveryTile());
  }
}

// The road's attributes leave the device and the map data stand-in does not have them until
// `serve`. They come back when the test ends, whatever happened.
class MissingAttributes {
 public:
  MissingAttributes()
      : file_(longRoad().metaFile("attributes")), bytes_(readWholeFile(file_.string())) {
    std::filesystem::remove(file_);
  }
  ~MissingAttributes() {
    if (!std::filesystem::exists(file_))
      writeWholeFile(file_.string(), bytes_);
  }
  void serve() const {
    longRoad().service.putFile("v1/" + std::to_string(kVersion) + "/meta/attributes.gz",
                               standin::gzipCompress(bytes_));
  }
  bool arrived() const { return std::filesystem::exists(file_); }

 private:
  std::filesystem::path file_;
  std::string bytes_;
};

TEST_F(LongRouteTest, MissingMetaDataIsWaitedForUntilOfflineAClearOrItsArrival) {
  const std::shared_ptr<CRoute> original = scriptOwnAnswer();
  ASSERT_NE(original, nullptr);
  ASSERT_GE(original->pages.size(), 4u);
  MissingAttributes attributes;
  // A page of the answer is asked for before the wait: offline ends its download too.
  const uint32_t missingPage = served_map::roadKey(original->pages[2].page);
  longRoad().takeAway(original->pages[2].page, true);
  const auto pageQueued = [&] {
    return isTileDownloadQueued(longRoad().access->tileDownloader(), kVersion, missingPage,
                                routing_tiles::kRoutingComponent);
  };
  // The map access and the routing map let go of what they read.
  longRoad().access->reloadMapVersions();
  manager_->cancelForMapUpdate();
  ASSERT_TRUE(eventually([&] { return manager_->pendingKind() == CommandKind::kNone; }, kPatience));

  // Each computation is posted and followed until the page loop waits for the meta data.
  const auto startWaiting = [&](RouterLogFolder& log) {
    manager_->startNewComputation(request(0, 0x1 | 0x2 | 0x8));
    return logShows(log, kMetaWait);
  };
  {
    SCOPED_TRACE("offline");
    RouterLogFolder log;
    auto& reports = route_reports::listen();
    ASSERT_TRUE(startWaiting(log));
    EXPECT_TRUE(pageQueued());
    tessara::HTTP::HttpManager::getInstance().setOnline(false);
    std::vector<Report> got;
    ASSERT_TRUE(reports.waitForAllCompleted(kPatience, got));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, kApiCodeAppOffline);
    EXPECT_NE(log.text().find("The internal status code is 37 "), std::string::npos) << log.text();
    EXPECT_FALSE(pageQueued());
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
  }
  {
    SCOPED_TRACE("routes cleared");
    RouterLogFolder log;
    ASSERT_TRUE(startWaiting(log));
    manager_->cancelComputation(0);
    EXPECT_TRUE(logShows(log, "The internal status code is 8 ")) << log.text();
  }
  {
    SCOPED_TRACE("arrival");
    RouterLogFolder log;
    auto& reports = route_reports::listen();
    ASSERT_TRUE(startWaiting(log));
    longRoad().service.releaseHeld();
    attributes.serve();
    EXPECT_TRUE(eventually([&] { return attributes.arrived(); }, kPatience));
    std::vector<Report> got;
    ASSERT_TRUE(reports.waitForAllCompleted(kPatience, got));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().code, kApiCodeSuccess);
    EXPECT_EQ(got.back().finalNotification, 1);
    EXPECT_NE(log.text().find("Page by page routing succeeded."), std::string::npos);
  }
}

}  // namespace
