#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "TSMapsFramework/TSMaps/Common/TSLogger.h"
#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "TSMapsFramework/TSMaps/View/TSVectorMapView.h"
#include "platform/appfolders/AppFolders.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Rendering.h"
#include "platform/ui/toolkit/Window.h"
#include "shared/vxcc/base/EngineLog.h"
#include "shared/vxcc/interface/VXEngineLifecycle.h"
#include "shared/vxcc/interface/state/VXEngineState.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "tests/TSMapsFramework/TSMaps/KitBundleFixture.h"

// One map view in a headless window over the real kit: a fresh home with the compiled
// Monaco version copied into the kit's data folder, the kit started offline (no host is
// configured, so nothing is contacted), a window of 320 x 480 points at screen scale 2
// holding one TSMapView over its whole bounds, and the kit's log and the engine's API log
// switched on so that a test reads every engine call in order. The test's thread is the
// main thread, and so the kit's GL thread. The kit starts once per process: each test runs
// in its own.
class MapViewFixture : public ::testing::Test {
 protected:
  static constexpr const char* kVersion = "20150413";
  static constexpr platform::Rect kWindowFrame{{0, 0}, {320, 480}};
  static constexpr double kScreenScale = 2.0;
  // A frame-free stretch this long, with every visible tile drawn, is a settled map.
  static constexpr std::chrono::milliseconds kQuietTime{500};
  static constexpr std::chrono::seconds kSettleLimit{30};

  void SetUp() override {
    platform::MainLoop::bindToCurrentThread();
    ASSERT_TRUE(std::filesystem::is_directory(dataDir() / "maps" / "v1" / kVersion))
        << "run monaco_maps first";
    platform::Screen::main().setBoundsSize(kWindowFrame.size);
    platform::Screen::main().setScale(kScreenScale);

    EngineLog& log = EngineLog::instance();
    log.setOutputBits(EngineLog::kAppendToFile);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::VX_API), true);
    std::filesystem::create_directories(engineLogFolder());
    log.setLogFolder(engineLogFolder().string(), 0);
    TSLogger::sharedInstance().setEnabled(true);
    TSLogger::sharedInstance().createNewLogFile();

    std::filesystem::create_directories(cachesPath() / "v1");
    std::filesystem::copy(dataDir() / "maps" / "v1" / kVersion, cachesPath() / "v1" / kVersion,
                          std::filesystem::copy_options::recursive);
    settings = TSMapsInitSettings::mapsInitSettings();
    settings->setCachesPath(cachesPath().string());
    settings->setConnectivityMode(1);
  }

  void TearDown() override {
    if (mapView != nullptr) {
      mapView->removeFromSuperview();
    }
    mapView.reset();
    window.reset();
    VX_Finalize();
    platform::MainLoop::runFor(std::chrono::milliseconds(0));
  }

  static std::filesystem::path dataDir() {
    const char* dir = std::getenv("YPK_DATA_DIR");
    return dir == nullptr ? std::filesystem::path() : std::filesystem::path(dir);
  }
  std::filesystem::path cachesPath() const { return bundle.root() / "caches"; }
  std::filesystem::path engineLogFolder() const { return bundle.root() / "engine-log"; }

  // Starts the kit offline and waits until it has taken the local Monaco version.
  void startKit() {
    TSMapsService::sharedInstance().initializeTSMapsWithAPIKey("KEY", settings);
    ASSERT_TRUE(pumpUntil([] {
      const auto versions = TSMapsService::sharedInstance().mapsVersioningManager();
      return versions != nullptr && versions->currentMapVersion() == kVersion;
    }));
  }

  // The window, and a map view not yet in it.
  void makeWindowAndMapView() {
    window = std::make_shared<platform::Window>(kWindowFrame);
    window->makeKeyAndVisible();
    mapView = TSMapView::create(kWindowFrame);
    ASSERT_NE(mapView, nullptr);
  }

  // The kit started, the map view in its window, settled over `region`.
  void showMapAt(const TSCoordinateRegion& region) {
    startKit();
    makeWindowAndMapView();
    window->addSubview(mapView);
    mapView->setVisibleRegion(region);
    ASSERT_TRUE(settle());
  }

  static TSCoordinateRegion monacoHarbour() { return {{43.7384, 7.4246}, 16.0f}; }

  // Pumps the main loop until done() holds; generous, as sanitizer builds are slow.
  static bool pumpUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return platform::MainLoop::runUntil(done, limit);
  }

  // Pumps for `time`, answering the frames the engine drew meanwhile.
  int framesDuring(std::chrono::milliseconds time) {
    newApiLines();
    platform::MainLoop::runFor(time);
    return countOf(newApiLines(), "\tVX_Render\n");
  }

  // Pumps until every visible tile is drawn and no frame came for kQuietTime; false after
  // kSettleLimit. Answers through framesToSettle the frames drawn meanwhile.
  bool settle() {
    const auto start = std::chrono::steady_clock::now();
    auto lastFrame = start;
    framesToSettle = 0;
    newApiLines();
    while (std::chrono::steady_clock::now() - start < kSettleLimit) {
      platform::MainLoop::runFor(std::chrono::milliseconds(20));
      const int frames = countOf(newApiLines(), "\tVX_Render\n");
      const auto now = std::chrono::steady_clock::now();
      if (frames > 0) {
        framesToSettle += frames;
        lastFrame = now;
      }
      if (viewComplete() && now - lastFrame >= kQuietTime) {
        return true;
      }
    }
    return false;
  }

  // Every visible tile of the last frame came from its cache.
  static bool viewComplete() {
    const MapRenderer* renderer = VXEngineState::instance().renderer;
    if (renderer == nullptr) {
      return false;
    }
    const MapRenderer::FrameReport& report = renderer->lastFrame();
    return report.missingTiles == 0 && report.visibleRoadTiles + report.visibleShapeTiles > 0;
  }

  platform::Bitmap screenshot() { return platform::renderWindow(*window, kScreenScale); }

  static std::size_t countOf(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size())) {
      ++count;
    }
    return count;
  }

  static std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The whole engine API log, and the part written since the last call.
  std::string apiLog() const { return readFile(engineLogFolder() / "VX_API.appLog"); }
  std::string newApiLines() {
    std::ifstream in(engineLogFolder() / "VX_API.appLog", std::ios::binary);
    in.seekg(static_cast<std::streamoff>(apiLogRead_));
    std::string text(std::istreambuf_iterator<char>(in), {});
    apiLogRead_ += text.size();
    return text;
  }

  std::string kitLog() {
    TSLogger::sharedInstance().waitForQueuedLines();
    std::string text;
    const auto folder = platform::AppFolders::standard().documents() / "TSMapsLogs";
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
      text += readFile(entry.path());
    }
    return text;
  }

  KitBundleFixture bundle;
  std::shared_ptr<TSMapsInitSettings> settings;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<TSMapView> mapView;
  int framesToSettle = 0;

 private:
  std::size_t apiLogRead_ = 0;
};

// ---- Taps on the map view: what its delegate heard, and places picked from the data.

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/TSMapPOI.h"
#include "shared/vxcc/data/MapAccess.h"
#include "shared/vxcc/data/POITile.h"
#include "shared/vxcc/interface/VXCoordinateInterface.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"

// The map view delegate's reports of taps, in order; answers the compass report when
// `compassAnswered` is set.
class MapViewTapReports : public TSMapViewDelegate {
 public:
  struct Report {
    std::string name;
    platform::Location coordinate;
    std::string placeName;
  };

  bool respondsToDidSelectCompass() const override { return compassAnswered; }
  void mapViewDidSelectCompass(TSMapView*) override { reports.push_back({"compass", {}, {}}); }
  void mapViewDidTapAtCoordinate(TSMapView*, const platform::Location& c) override {
    reports.push_back({"tap", c, {}});
  }
  void mapViewDidSelectMapPOI(TSMapView*, const std::shared_ptr<TSMapPOI>& place) override {
    reports.push_back({"mapPOI", {}, place != nullptr ? place->name() : std::string()});
  }
  void mapViewDidSelectCustomPOI(TSMapView*, const std::shared_ptr<TSMapCustomPOI>&) override {
    reports.push_back({"customPOI", {}, {}});
  }
  void mapViewDidSelectPOICluster(TSMapView*, const std::shared_ptr<TSPOICluster>&) override {
    reports.push_back({"cluster", {}, {}});
  }

  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const Report& report : reports) {
      found.push_back(report.name);
    }
    return found;
  }

  bool compassAnswered = false;
  std::vector<Report> reports;
};

// A named place of the running engine's map, as its POI tile holds it.
struct MapViewDataPlace {
  POIRecord poi;
  platform::Location location;
};

// A named place the engine's style shows at `zoom` with no other shown place within 60
// points there (so a tap on it finds it alone), read from the engine's own map version.
inline std::optional<MapViewDataPlace> isolatedNamedPlace(float zoom) {
  VXEngineState& engine = VXEngineState::instance();
  if (engine.mapAccess == nullptr) {
    return std::nullopt;
  }
  const auto level = static_cast<int>(zoom);
  const std::vector<int32_t>& shownCodes =
      engine.currentStyle.load()->snapshot()->poiCodes[static_cast<std::size_t>(level)];
  std::vector<uint32_t> ids;
  engine.mapAccess->getPoisTree(0).queryMode1({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, level,
                                              ids);
  std::vector<POIRecord> shown;
  for (const uint32_t id : ids) {
    const std::shared_ptr<POITile> tile = engine.mapAccess->getPOITile(0, id, 255, 0);
    if (tile == nullptr) {
      continue;
    }
    for (const POIRecord& poi : tile->pois) {
      if (std::find(shownCodes.begin(), shownCodes.end(), poi.category) != shownCodes.end()) {
        shown.push_back(poi);
      }
    }
  }
  const double reach = 60.0 / std::exp2(zoom - 17.0f);
  for (const POIRecord& candidate : shown) {
    if (candidate.name.empty()) {
      continue;
    }
    const bool alone = std::none_of(shown.begin(), shown.end(), [&](const POIRecord& other) {
      const bool same = other.x == candidate.x && other.y == candidate.y &&
                        other.category == candidate.category && other.name == candidate.name;
      return !same && std::hypot(other.x - candidate.x, other.y - candidate.y) <= reach;
    });
    if (alone) {
      MapViewDataPlace place{candidate, {}};
      VX_MercatorToGPS(candidate.x, candidate.y, &place.location.longitude,
                       &place.location.latitude);
      return place;
    }
  }
  return std::nullopt;
}
