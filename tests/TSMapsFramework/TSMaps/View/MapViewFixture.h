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

#ifdef YPK_BUILT_STYLES
  // The styles' pictures as the build draws them (icons, the heat-map legend, the world
  // background …) over the kit bundle's copy, which holds the style files alone. Called before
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

// ---- Probes picked from the data on the view on screen: a point of open sea and the
// midpoint of a main road's segment, in view points, with the colour the engine's style
// draws there.

#include <array>
#include <limits>

#include "shared/vxcc/base/geometry/PointInPolygon.h"
#include "shared/vxcc/data/RoadAttributeTable.h"
#include "shared/vxcc/data/ShapeTile.h"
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
        Shape shape{code, false, {}, {}};
        for (int32_t i = first; i < end; ++i) {
          shape.points.push_back(relative(tile->points[static_cast<std::size_t>(i)]));
        }
        shapes.push_back(std::move(shape));
      }
      for (int polygon = range.firstPolygon; polygon < range.firstPolygon + range.polygonCount;
           ++polygon) {
        int32_t first = 0;
        int32_t end = 0;
        tile->getPolygonRange(polygon, first, end);
        Shape shape{code, true, {}, tile->polygons[static_cast<std::size_t>(polygon)].ringSizes};
        for (int32_t i = first; i < end; ++i) {
          shape.points.push_back(relative(tile->points[static_cast<std::size_t>(i)]));
        }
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
  };
  const RoadAttributeTable attributes = engine.mapAccess->getAttributes(0);
  std::vector<Element> elements;
  forEachDecodedRoadTile(*engine.mapAccess, tileFolder, [&](const RoadTile& tile) {
    for (uint32_t e = 0; e < tile.elements.size(); ++e) {
      const RoadSegment& segment = tile.segments[tile.elements[e].firstSegment];
      const MercatorPosition* begin = nullptr;
      const MercatorPosition* end = nullptr;
      tile.getRoadPoints(e, begin, end);
      Element element{static_cast<uint16_t>(attributes.type(segment.attributeIndex)), {}};
      for (const MercatorPosition* p = begin; p != nullptr && p < end; ++p) {
        element.points.push_back(
            {static_cast<double>(p->x) + tile.box.x0, static_cast<double>(p->y) + tile.box.y0});
      }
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
        if (o == e) {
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
