#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/places/TSMapPOI.h"
#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "TSMapsFramework/TSMaps/View/TSMapViewDelegate.h"
#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"
#include "platform/runloop/DisplayTicker.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Rendering.h"
#include "platform/ui/toolkit/TouchSynthesizer.h"
#include "platform/ui/toolkit/Window.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/TSMapsFramework/TSMaps/KitBundleFixture.h"
#include "tests/TSMapsFramework/TSMaps/KitLogs.h"

// What a map view's delegate heard, in order: coordinates as (latitude, longitude), a
// pinch's scale or a turn's degrees in x, the regions of the frames drawn as "region" and
// the end of a region change as "finished". Answers the end of region changes and, when
// `compassAnswered` is set, the compass.
class MapViewReports : public TSMapViewDelegate {
 public:
  struct Report {
    std::string name;
    double x = 0;
    double y = 0;
    platform::Location coordinate;
    std::string placeName;
    TSCoordinateRegion region;
  };

  bool respondsToDidEndRegionChangeToRegion() const override { return regionChangeEndAnswered; }
  bool respondsToDidSelectCompass() const override { return compassAnswered; }

  void mapViewDidStartRegionChangeFromRegion(TSMapView* view,
                                             const TSCoordinateRegion& r) override {
    add(view, "start", r.center.latitude, r.center.longitude);
  }
  void mapViewDidChangeToRegion(TSMapView* view, const TSCoordinateRegion& r) override {
    add(view, "region", r.center.latitude, r.center.longitude).region = r;
  }
  void mapViewDidEndRegionChangeToRegion(TSMapView* view, const TSCoordinateRegion& r) override {
    add(view, "finished", r.center.latitude, r.center.longitude).region = r;
  }
  void mapViewDidTapAtCoordinate(TSMapView* view, const platform::Location& c) override {
    add(view, "tap", c.latitude, c.longitude).coordinate = c;
  }
  void mapViewDidLongTapAtCoordinate(TSMapView* view, const platform::Location& c) override {
    add(view, "longTap", c.latitude, c.longitude).coordinate = c;
  }
  void mapViewDidDoubleTapAtCoordinate(TSMapView* view, const platform::Location& c) override {
    add(view, "doubleTap", c.latitude, c.longitude).coordinate = c;
  }
  void mapViewDidDoubleTouchAtPoint(TSMapView* view, platform::Point p) override {
    add(view, "doubleTouch", p.x, p.y);
  }
  void mapViewDidPanFromPointToPoint(TSMapView* view, platform::Point,
                                     platform::Point to) override {
    add(view, "pan", to.x, to.y);
  }
  void mapViewDidPinchWithScale(TSMapView* view, float scale) override {
    add(view, "pinch", scale);
  }
  void mapViewDidRotateWithAngle(TSMapView* view, float degrees) override {
    add(view, "rotate", degrees);
  }
  void mapViewDidSelectCompass(TSMapView* view) override { add(view, "compass"); }
  void mapViewDidSelectMapPOI(TSMapView* view, const std::shared_ptr<TSMapPOI>& place) override {
    add(view, "mapPOI").placeName = place != nullptr ? place->name() : std::string();
  }
  void mapViewDidSelectCustomPOI(TSMapView* view, const std::shared_ptr<TSMapCustomPOI>&) override {
    add(view, "customPOI");
  }
  void mapViewDidSelectPOICluster(TSMapView* view, const std::shared_ptr<TSPOICluster>&) override {
    add(view, "cluster");
  }

  int count(const std::string& name) const {
    int n = 0;
    for (const Report& report : reports) {
      n += report.name == name ? 1 : 0;
    }
    return n;
  }
  std::vector<Report> named(const std::string& name) const {
    std::vector<Report> found;
    for (const Report& report : reports) {
      if (report.name == name) {
        found.push_back(report);
      }
    }
    return found;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const Report& report : reports) {
      found.push_back(report.name);
    }
    return found;
  }
  // From now on only these reports are kept.
  void listenOnlyTo(std::set<std::string> names) { listened_ = std::move(names); }

  // What was heard but what the frames drawn reported: their regions and the end of the
  // movement they showed.
  std::vector<Report> withoutFrames() const {
    std::vector<Report> heard;
    for (const Report& report : reports) {
      if (report.name != "region" && report.name != "finished") {
        heard.push_back(report);
      }
    }
    return heard;
  }

  bool regionChangeEndAnswered = true;
  bool compassAnswered = false;
  std::vector<Report> reports;
  // The map views that reported.
  std::set<TSMapView*> senders;

 private:
  Report& add(TSMapView* view, const std::string& name, double x = 0, double y = 0) {
    senders.insert(view);
    if (!listened_.empty() && listened_.count(name) == 0) {
      ignored_ = {};
      return ignored_;
    }
    reports.push_back({name, x, y, {}, {}, {}});
    return reports.back();
  }

  std::set<std::string> listened_;
  Report ignored_;
};

// One map view in a headless window over the real kit: a fresh home with the compiled
// Monaco version copied into the kit's data folder, the kit started offline (no host is
// configured, so nothing is contacted), a window of 320 x 480 points at screen scale 2
// holding one TSMapView over its whole bounds, and the kit's log and the engine's API log
// switched on so that a test reads every engine call in order. The test's thread is the
// main thread, and so the kit's GL thread. The kit starts once per process: each test runs
// in its own. Tests of the view chain's layers reach the engine-backed view through
// mapView->vectorMapView().
class MapViewFixture : public ::testing::Test {
 protected:
  static constexpr const char* kVersion = "20150413";
  static constexpr platform::Rect kWindowFrame{{0, 0}, {320, 480}};
  static constexpr double kScreenScale = 2.0;
  // A frame-free stretch this long, with every visible tile drawn, is a settled map.
  static constexpr std::chrono::milliseconds kQuietTime{500};
  // Long enough for the first frames over a fresh cache under a sanitizer on a busy machine:
  // only the frame count of a settle is checked, never its time.
  static constexpr std::chrono::seconds kSettleLimit{90};

  void SetUp() override {
    platform::MainLoop::bindToCurrentThread();
    ASSERT_TRUE(std::filesystem::is_directory(dataDir() / "maps" / "v1" / kVersion))
        << "run monaco_maps first";
    platform::Screen::main().setBoundsSize(kWindowFrame.size);
    platform::Screen::main().setScale(kScreenScale);
    kit_logs::switchOn(engineLogFolder());

    std::filesystem::create_directories(cachesPath() / "v1");
    std::filesystem::copy(dataDir() / "maps" / "v1" / kVersion, cachesPath() / "v1" / kVersion,
                          std::filesystem::copy_options::recursive);
    settings = TSMapsInitSettings::mapsInitSettings();
    settings->setCachesPath(cachesPath().string());
    settings->setConnectivityMode(1);
  }

  void TearDown() override {
    fingers.reset();
    if (mapView != nullptr) {
      mapView->setDelegate(nullptr);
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

  // The map shown settled over the harbour, `reports` its delegate from now on and
  // `fingers` on the window, for gestures.
  void showMapForGestures() {
    ASSERT_NO_FATAL_FAILURE(showMapAt(monacoHarbour()));
    mapView->setDelegate(&reports);
    makeFingers();
  }

  // The kit started and a map view made but not put in the window, so that nothing but the
  // test draws: its engine-backed view drawing on the test's requests only, over the
  // harbour, `reports` the delegate.
  std::shared_ptr<TSVectorMapView> mapViewDrawnOnRequest() {
    startKit();
    makeWindowAndMapView();
    if (HasFatalFailure()) {
      return nullptr;
    }
    mapView->setDelegate(&reports);
    std::shared_ptr<TSVectorMapView> view = mapView->vectorMapView();
    view->setMapVisible(true);
    VX_SetViewPosition(monacoHarbour().center.longitude, monacoHarbour().center.latitude, 0, 0);
    VX_SetZoom(monacoHarbour().zoomLevel, 0, 0);
    return view;
  }

  static TSCoordinateRegion monacoHarbour() { return {{43.7384, 7.4246}, 16.0f}; }

  // Fingers on the window, with real time passing between their events and the main loop
  // pumped meanwhile, as frames come between a finger's moves (and the engine's inertia
  // reads a real clock).
  void makeFingers() {
    fingers = std::make_unique<platform::TouchSynthesizer>(*window);
    fingers->setPacer([](double seconds) {
      platform::MainLoop::runFor(
          std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(seconds)));
    });
  }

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
  // kSettleLimit. Answers through framesToSettle the frames drawn meanwhile. The lines read
  // meanwhile are still answered by newApiLines.
  bool settle() { return pumpUntilRest(true); }
  // The same without waiting for the tiles: for a test that stopped the engine asking for
  // frames as tiles come.
  bool waitForQuiet() { return pumpUntilRest(false); }

  // Every visible tile of the last frame came from its cache.
  static bool viewComplete() {
    const MapRenderer* renderer = VXEngineState::instance().renderer;
    return renderer != nullptr && renderer->lastFrame().complete();
  }

  // Pumps until the view's display link rests after a frame; false when none came.
  static bool waitForRest(const TSMapRendererView& view) {
    return platform::MainLoop::runUntil(
        [&view] { return view.displayLink() != nullptr && view.displayLink()->isPaused(); },
        std::chrono::seconds(10));
  }

  // For a view drawn on request only: frames on request until every visible tile is there,
  // then one more at rest.
  static void settleOnRequests(TSMapRendererView& view) {
    if (view.displayLink() == nullptr) {
      view.reloadDisplayLink();
    }
    for (int frame = 0; frame < 50; ++frame) {
      view.requestRender();
      ASSERT_TRUE(waitForRest(view));
      if (viewComplete()) {
        return;
      }
      platform::MainLoop::runFor(std::chrono::milliseconds(20));
    }
    FAIL() << "the view never completed";
  }

  platform::Bitmap screenshot() { return platform::renderWindow(*window, kScreenScale); }

  // The engine's view centre, the coordinate under a view point and the view point of a
  // coordinate.
  static platform::Location centre() {
    platform::Location c;
    VX_GetViewPositionGPS(&c.longitude, &c.latitude);
    return c;
  }
  static platform::Location under(platform::Point p) {
    platform::Location c;
    VX_ScreenToGPS(p.x, p.y, &c.longitude, &c.latitude);
    return c;
  }
  static platform::Point screenPointOf(const platform::Location& c) {
    platform::Point p;
    VX_GPSToScreen(c.longitude, c.latitude, &p.x, &p.y);
    return p;
  }

  static std::size_t countOf(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size())) {
      ++count;
    }
    return count;
  }

  struct Transform {
    int panX = 0;
    int panY = 0;
    double scale = 1;
    double rotation = 0;
  };
  // Every "VX_Transform" line of the text; `finite` turns false at a line whose values are
  // not all finite numbers.
  static std::vector<Transform> transforms(const std::string& text, bool* finite = nullptr) {
    std::vector<Transform> found;
    const std::string key = "VX_Transform ";
    for (std::size_t at = text.find(key); at != std::string::npos;
         at = text.find(key, at + key.size())) {
      Transform t;
      char scale[64] = {};
      char rotation[64] = {};
      const int read = std::sscanf(text.c_str() + at + key.size(), "%d %d %63s %63s", &t.panX,
                                   &t.panY, scale, rotation);
      char* end = nullptr;
      t.scale = std::strtod(scale, &end);
      const bool scaleOk = end != scale && *end == '\0';
      t.rotation = std::strtod(rotation, &end);
      const bool rotationOk = end != rotation && *end == '\0';
      if (finite != nullptr && (read != 4 || !scaleOk || !rotationOk || !std::isfinite(t.scale) ||
                                !std::isfinite(t.rotation))) {
        *finite = false;
      }
      found.push_back(t);
    }
    return found;
  }

  static std::string readFile(const std::filesystem::path& path) {
    return kit_logs::readFile(path);
  }
  static std::string kitLog() { return kit_logs::kitLog(); }

  // The whole engine API log; the frames drawn so far; the part written since the last
  // call of newApiLines.
  std::string apiLog() const { return readFile(kit_logs::apiLogFile(engineLogFolder())); }
  int framesDrawn() const { return static_cast<int>(countOf(apiLog(), "\tVX_Render\n")); }
  std::string newApiLines() {
    readApiLog();
    return std::exchange(unread_, {});
  }

#ifdef YPK_BUILT_STYLES
  // The styles' pictures and the world textures as the build makes them (icons, the heat-map
  // legend, the world background, the world's land …) over the kit bundle's copy, which holds
  // the style files alone. Called before
  // the kit starts; a test target takes YPK_BUILT_STYLES through the tests' CMake helper
  // that also makes the pictures first.
  void useBuiltStyleImages() const {
    std::filesystem::copy(YPK_BUILT_STYLES, bundle.mapResources(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
  }
#endif

  KitBundleFixture bundle;
  std::shared_ptr<TSMapsInitSettings> settings;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<TSMapView> mapView;
  MapViewReports reports;
  std::unique_ptr<platform::TouchSynthesizer> fingers;
  int framesToSettle = 0;

 private:
  bool pumpUntilRest(bool everyTile) {
    const auto start = std::chrono::steady_clock::now();
    auto lastFrame = start;
    framesToSettle = 0;
    readApiLog();
    while (std::chrono::steady_clock::now() - start < kSettleLimit) {
      platform::MainLoop::runFor(std::chrono::milliseconds(20));
      const int frames = static_cast<int>(countOf(readApiLog(), "\tVX_Render\n"));
      const auto now = std::chrono::steady_clock::now();
      if (frames > 0) {
        framesToSettle += frames;
        lastFrame = now;
      }
      if ((!everyTile || viewComplete()) && now - lastFrame >= kQuietTime) {
        return true;
      }
    }
    return false;
  }

  // Reads what the log gained, keeping it for newApiLines too.
  std::string readApiLog() {
    std::ifstream in(kit_logs::apiLogFile(engineLogFolder()), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(apiLogRead_));
    std::string text(std::istreambuf_iterator<char>(in), {});
    apiLogRead_ += text.size();
    unread_ += text;
    return text;
  }

  std::size_t apiLogRead_ = 0;
  std::string unread_;
};

// ---- Taps on the map view: places picked from the data.

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/formats/POITile.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"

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

// ---- Probes picked from the data on the view on screen: a point of open sea and the
// midpoint of a main road's segment, in view points, with the colour the engine's style
// draws there.

#include <array>
#include <limits>

#include "shared/vxcc/base/geometry/PointInPolygon.h"
#include "shared/vxcc/data/formats/RoadAttributeTable.h"
#include "shared/vxcc/data/formats/ShapeTile.h"
#include "tests/shared/vxcc/render/DecodedRoadTiles.h"

struct MapViewProbe {
  platform::Point point;
  std::array<int, 3> colour{};
};

namespace map_view_probes {

inline constexpr uint16_t kSea = 1012;
inline constexpr uint16_t kPrimaryRoad = 13;
inline constexpr uint16_t kSecondaryRoad = 17;

inline std::array<int, 3> bytesOf(const GLColor& colour) {
  const auto byte = [](float value) {
    return static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
  };
  return {byte(colour.r), byte(colour.g), byte(colour.b)};
}

inline vec2<double> mercatorUnder(platform::Point p) {
  double longitude = 0;
  double latitude = 0;
  VX_ScreenToGPS(p.x, p.y, &longitude, &latitude);
  vec2<double> m;
  VX_GPSToMercator(longitude, latitude, &m.x, &m.y);
  return m;
}

inline double distanceToSegment(vec2<double> p, vec2<double> a, vec2<double> b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double squared = dx * dx + dy * dy;
  const double t =
      squared > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / squared, 0.0, 1.0) : 0.0;
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The box around `points`, and how far `p` lies outside it (0 inside): a shape whose box lies
// farther than the nearest segment met so far cannot come nearer, which keeps the probe
// searches over every tile of the version quick.
struct PointsBox {
  double minX = std::numeric_limits<double>::max();
  double minY = std::numeric_limits<double>::max();
  double maxX = std::numeric_limits<double>::lowest();
  double maxY = std::numeric_limits<double>::lowest();

  template <typename Point>
  static PointsBox around(const std::vector<Point>& points) {
    PointsBox box;
    for (const Point& q : points) {
      box.minX = std::min(box.minX, static_cast<double>(q.x));
      box.minY = std::min(box.minY, static_cast<double>(q.y));
      box.maxX = std::max(box.maxX, static_cast<double>(q.x));
      box.maxY = std::max(box.maxY, static_cast<double>(q.y));
    }
    return box;
  }
  double distanceTo(vec2<double> p) const {
    const double dx = std::max({minX - p.x, 0.0, p.x - maxX});
    const double dy = std::max({minY - p.y, 0.0, p.y - maxY});
    return std::hypot(dx, dy);
  }
};

// Every tile file of one kind ("sng", "rng") in a map version's tile folder, by tile id.
inline std::vector<uint32_t> tileIds(const std::filesystem::path& folder, const char* extension) {
  std::vector<uint32_t> ids;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() == std::string(".") + extension) {
      ids.push_back(static_cast<uint32_t>(std::strtoul(entry.path().stem().c_str(), nullptr, 10)));
    }
  }
  return ids;
}

}  // namespace map_view_probes

// The point of the view (a grid of 8 points, off the status strip and the edges) farthest
// from every line and area edge the style draws at the zoom, of the map version's shape
// tiles of every level, among those inside a sea area and no other drawn area: open sea,
// away from coasts, piers and the labels they carry. None when the best is less than 12
// points clear.
inline std::optional<MapViewProbe> openSeaProbe(const std::filesystem::path& tileFolder,
                                                platform::Size viewSize, float zoom) {
  using namespace map_view_probes;
  VXEngineState& engine = VXEngineState::instance();
  if (engine.mapAccess == nullptr) {
    return std::nullopt;
  }
  struct Shape {
    uint16_t code;
    bool area;
    std::vector<vec2<float>> points;  // relative to the view's centre
    std::vector<int16_t> rings;
    PointsBox box;
  };
  const vec2<double> centre = mercatorUnder({viewSize.width / 2, viewSize.height / 2});
  const double unitsPerPoint = std::exp2(17.0 - zoom);
  const double reach = std::hypot(viewSize.width, viewSize.height) * unitsPerPoint;
  const std::shared_ptr<const StyleContent> style = engine.currentStyle.load()->snapshot();
  const std::vector<int32_t>& drawn = style->shapeCodes[static_cast<std::size_t>(zoom)];
  std::vector<Shape> shapes;
  for (const uint32_t id : tileIds(tileFolder, "sng")) {
    const std::shared_ptr<ShapeTile> tile = engine.mapAccess->getShapeTile(0, id, 255);
    if (tile == nullptr || tile->box.x1 < centre.x - reach || tile->box.x0 > centre.x + reach ||
        tile->box.y1 < centre.y - reach || tile->box.y0 > centre.y + reach) {
      continue;
    }
    const auto relative = [&](const MercatorPosition& p) {
      return vec2<float>(static_cast<float>(p.x + tile->box.x0 - centre.x),
                         static_cast<float>(p.y + tile->box.y0 - centre.y));
    };
    for (const auto& [code, range] : tile->featureIndex) {
      if (std::find(drawn.begin(), drawn.end(), code) == drawn.end()) {
        continue;
      }
      for (int line = range.firstLine; line < range.firstLine + range.lineCount; ++line) {
        int32_t first = 0;
        int32_t end = 0;
        tile->getElementRange(line, first, end);
        Shape shape{code, false, {}, {}, {}};
        for (int32_t i = first; i < end; ++i) {
          shape.points.push_back(relative(tile->points[static_cast<std::size_t>(i)]));
        }
        shape.box = PointsBox::around(shape.points);
        shapes.push_back(std::move(shape));
      }
      for (int polygon = range.firstPolygon; polygon < range.firstPolygon + range.polygonCount;
           ++polygon) {
        int32_t first = 0;
        int32_t end = 0;
        tile->getPolygonRange(polygon, first, end);
        Shape shape{
            code, true, {}, tile->polygons[static_cast<std::size_t>(polygon)].ringSizes, {}};
        for (int32_t i = first; i < end; ++i) {
          shape.points.push_back(relative(tile->points[static_cast<std::size_t>(i)]));
        }
        shape.box = PointsBox::around(shape.points);
        shapes.push_back(std::move(shape));
      }
    }
  }
  const auto inside = [](const Shape& shape, float x, float y) {
    int in = 0;
    std::size_t first = 0;
    for (const int16_t size : shape.rings) {
      if (size <= 0 || first + static_cast<std::size_t>(size) > shape.points.size()) {
        break;
      }
      in ^= pointInPolygonScan(x, y, shape.points.data() + first, size);
      first += static_cast<std::size_t>(size);
    }
    return in != 0;
  };
  std::optional<MapViewProbe> best;
  double bestClearance = 12.0 * unitsPerPoint;
  for (double y = 44; y <= viewSize.height - 24; y += 8) {
    for (double x = 24; x <= viewSize.width - 24; x += 8) {
      const vec2<double> m = mercatorUnder({x, y});
      const vec2<double> p{m.x - centre.x, m.y - centre.y};
      bool sea = false;
      bool other = false;
      double clearance = std::numeric_limits<double>::max();
      for (const Shape& shape : shapes) {
        // Outside its box a shape neither holds the point nor comes nearer than `clearance`.
        if (shape.box.distanceTo(p) >= clearance) {
          continue;
        }
        for (std::size_t i = 1; i < shape.points.size() && clearance > bestClearance; ++i) {
          clearance = std::min(clearance,
                               distanceToSegment(p, {shape.points[i - 1].x, shape.points[i - 1].y},
                                                 {shape.points[i].x, shape.points[i].y}));
        }
        if (clearance <= bestClearance) {
          break;
        }
        if (shape.area && inside(shape, static_cast<float>(p.x), static_cast<float>(p.y))) {
          (shape.code == kSea ? sea : other) = true;
        }
      }
      if (sea && !other && clearance > bestClearance) {
        bestClearance = clearance;
        best = MapViewProbe{{x, y}, {}};
      }
    }
  }
  if (best) {
    const auto sea = engine.currentStyle.load()->findStyle(StyleCollection::StyleMap::Styles, kSea,
                                                           static_cast<uint16_t>(zoom));
    if (sea == nullptr) {
      return std::nullopt;
    }
    best->colour = bytesOf(sea->polygon.fillColor.value);
  }
  return best;
}

// The midpoint of the primary or secondary road segment on the view (at least 24 points
// long, off the status strip and the edges) that lies farthest from every other road
// element, when at least 16 points clear: the road's body colour is drawn there.
inline std::optional<MapViewProbe> roadMidpointProbe(const std::filesystem::path& tileFolder,
                                                     platform::Size viewSize, float zoom) {
  using namespace map_view_probes;
  VXEngineState& engine = VXEngineState::instance();
  if (engine.mapAccess == nullptr) {
    return std::nullopt;
  }
  struct Element {
    uint16_t code;
    std::vector<vec2<double>> points;  // Mercator
    PointsBox box;
  };
  const RoadAttributeTable attributes = engine.mapAccess->getAttributes(0);
  std::vector<Element> elements;
  forEachDecodedRoadTile(*engine.mapAccess, tileFolder, [&](const RoadTile& tile) {
    for (uint32_t e = 0; e < tile.elements.size(); ++e) {
      const RoadSegment& segment = tile.segments[tile.elements[e].firstSegment];
      const MercatorPosition* begin = nullptr;
      const MercatorPosition* end = nullptr;
      tile.getRoadPoints(e, begin, end);
      Element element{static_cast<uint16_t>(attributes.type(segment.attributeIndex)), {}, {}};
      for (const MercatorPosition* p = begin; p != nullptr && p < end; ++p) {
        element.points.push_back(
            {static_cast<double>(p->x) + tile.box.x0, static_cast<double>(p->y) + tile.box.y0});
      }
      element.box = PointsBox::around(element.points);
      elements.push_back(std::move(element));
    }
  });
  const double unitsPerPoint = std::exp2(17.0 - zoom);
  const vec2<double> topLeft = mercatorUnder({24, 44});
  const vec2<double> bottomRight = mercatorUnder({viewSize.width - 24, viewSize.height - 24});
  std::optional<MapViewProbe> best;
  uint16_t bestCode = 0;
  double bestClearance = 16.0 * unitsPerPoint;
  for (std::size_t e = 0; e < elements.size(); ++e) {
    const Element& element = elements[e];
    if (element.code != kPrimaryRoad && element.code != kSecondaryRoad) {
      continue;
    }
    for (std::size_t i = 1; i < element.points.size(); ++i) {
      const vec2<double> a = element.points[i - 1];
      const vec2<double> b = element.points[i];
      const vec2<double> mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
      if (std::hypot(b.x - a.x, b.y - a.y) < 24 * unitsPerPoint || mid.x < topLeft.x ||
          mid.x > bottomRight.x || mid.y < topLeft.y || mid.y > bottomRight.y) {
        continue;
      }
      double clearance = std::numeric_limits<double>::max();
      for (std::size_t o = 0; o < elements.size() && clearance > bestClearance; ++o) {
        if (o == e || elements[o].box.distanceTo(mid) >= clearance) {
          continue;
        }
        const auto& points = elements[o].points;
        for (std::size_t k = 1; k < points.size(); ++k) {
          clearance = std::min(clearance, distanceToSegment(mid, points[k - 1], points[k]));
        }
      }
      if (clearance > bestClearance) {
        bestClearance = clearance;
        bestCode = element.code;
        platform::Point screen;
        VX_MercatorToScreen(mid.x, mid.y, &screen.x, &screen.y);
        best = MapViewProbe{screen, {}};
      }
    }
  }
  if (best) {
    const auto style = engine.currentStyle.load()->findStyle(StyleCollection::StyleMap::Styles,
                                                             bestCode, static_cast<uint16_t>(zoom));
    if (style == nullptr) {
      return std::nullopt;
    }
    best->colour = bytesOf(style->line.fillColor.value);
  }
  return best;
}
