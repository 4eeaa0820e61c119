#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TSMapsFramework/TSMaps/View/TSGestureHandlerView.h"
#include "TSMapsFramework/TSMaps/View/TSMapViewDelegate.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/TouchSynthesizer.h"
#include "platform/ui/toolkit/Window.h"
#include "shared/vxcc/base/EngineLog.h"
#include "shared/vxcc/interface/VXCallbackInterface.h"
#include "shared/vxcc/interface/VXCameraInterface.h"
#include "shared/vxcc/interface/VXCoordinateInterface.h"
#include "shared/vxcc/interface/VXEngineLifecycle.h"
#include "shared/vxcc/interface/VXSettingsInterface.h"
#include "shared/vxcc/interface/state/VXEngineState.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "tests/shared/vxcc/data/MonacoMapCopy.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

// What the delegate and the rendering delegate heard, in order.
class GestureReports : public TSMapViewDelegate, public TSMapRendererViewDelegate {
 public:
  struct Report {
    std::string name;
    double x = 0;
    double y = 0;
  };

  bool respondsToDidEndRegionChangeToRegion() const override { return true; }

  void mapViewDidStartRegionChangeFromRegion(TSMapView*, const TSCoordinateRegion& r) override {
    add("start", r.center.latitude, r.center.longitude);
  }
  void mapViewDidTapAtCoordinate(TSMapView*, const platform::Location& c) override {
    add("tap", c.latitude, c.longitude);
  }
  void mapViewDidLongTapAtCoordinate(TSMapView*, const platform::Location& c) override {
    add("longTap", c.latitude, c.longitude);
  }
  void mapViewDidDoubleTapAtCoordinate(TSMapView*, const platform::Location& c) override {
    add("doubleTap", c.latitude, c.longitude);
  }
  void mapViewDidDoubleTouchAtPoint(TSMapView*, platform::Point p) override {
    add("doubleTouch", p.x, p.y);
  }
  void mapViewDidPanFromPointToPoint(TSMapView*, platform::Point, platform::Point to) override {
    add("pan", to.x, to.y);
  }
  void mapViewDidPinchWithScale(TSMapView*, float scale) override { add("pinch", scale); }
  void mapViewDidRotateWithAngle(TSMapView*, float degrees) override { add("rotate", degrees); }
  void rendererViewChangedVisibleRegionToRegion(TSMapRendererView&, const TSCoordinateRegion& r,
                                                float) override {
    add("region", r.center.latitude, r.center.longitude);
  }
  void rendererViewDidFinishAnimations(TSMapRendererView&) override { add("finished"); }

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

  // What the delegates heard but the regions of the frames drawn.
  std::vector<Report> withoutFrames() const {
    std::vector<Report> heard;
    for (const Report& report : reports) {
      if (report.name != "region") {
        heard.push_back(report);
      }
    }
    return heard;
  }

  std::vector<Report> reports;

 private:
  void add(const std::string& name, double x = 0, double y = 0) { reports.push_back({name, x, y}); }
};

// A gesture view filling a headless window of 320 x 480 points at screen scale 2, over the
// engine started directly on a scratch copy of Monaco with the day style (no kit): the
// view's shared GL context is the engine's, current on the test's thread, which is the
// main thread. The engine's request-render callback wakes the view through the main
// queue, and its API log is on so that a test reads every engine call.
class GestureViewTest : public ::testing::Test {
 protected:
  static constexpr platform::Rect kFrame{{0, 0}, {320, 480}};
  static constexpr double kScale = 2.0;
  static constexpr std::chrono::milliseconds kQuietTime{400};

  void SetUp() override {
    ASSERT_TRUE(monaco.available()) << "compiled Monaco data missing";
    platform::MainLoop::bindToCurrentThread();
    platform::Screen::main().setBoundsSize(kFrame.size);
    platform::Screen::main().setScale(kScale);

    EngineLog& log = EngineLog::instance();
    log.setOutputBits(EngineLog::kAppendToFile);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::VX_API), true);
    ASSERT_TRUE(log.setLogFolder(monaco.scratch() / "logs", 0));

    const std::string styles = YPK_BUILT_STYLES;
    VXInitParameters& parameters = monaco.parameters;
    parameters.commonResourcesPath = styles + "Common/";
    parameters.shadersPath = bundleShaderFolder();
    parameters.mapServerUrl = "http://127.0.0.1:9/maps/";
    parameters.styleId = 0;
    parameters.styleFolderPath = styles + "DayStyle/";
    parameters.styleFilePath = styles + "DayStyle/daystyle.json";
    parameters.styleDetailLevel = 1;
    parameters.screenScale = static_cast<float>(kScale);
    parameters.viewWidth = static_cast<int>(kFrame.size.width * kScale);
    parameters.viewHeight = static_cast<int>(kFrame.size.height * kScale);
    parameters.roadCacheSize = parameters.shapeCacheSize = parameters.poiCacheSize = 64u << 20;
    parameters.advisor.adviceLanguage = "en";
    ASSERT_TRUE(VX_Initialize(parameters));

    // The first view makes the shared context, current here from now on.
    view = TSGestureHandlerView::create(kFrame);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(VX_InitializeGL(0, 0, 0), 0);
    view->setDelegate(&reports);
    view->setRenderingDelegate(&reports);
    view->setMapVisible(true);
    VX_SetRequestRenderCallback(&GestureViewTest::wakeView);
    liveView() = view;

    window = std::make_shared<platform::Window>(kFrame);
    window->makeKeyAndVisible();
    window->addSubview(view);
    view->reloadDisplayLink();
    VX_SetViewPosition(7.4246, 43.7384, 0, 0);
    VX_SetZoom(16, 0, 0);
    VX_SetAngle(0, 0, 0);
    ASSERT_TRUE(settle());
    reports.reports.clear();
    fingers = std::make_unique<platform::TouchSynthesizer>(*window);
    // Time passes for real between the made-up events, with the main loop pumped, as a
    // finger's does: the engine's inertia reads a real clock, and frames come between moves.
    fingers->setPacer([](double seconds) {
      platform::MainLoop::runFor(
          std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(seconds)));
    });
  }

  void TearDown() override {
    VX_SetRequestRenderCallback(nullptr);
    liveView().reset();
    fingers.reset();
    if (view != nullptr) {
      view->cancelDisplayLink();
      view->removeFromSuperview();
    }
    view.reset();
    window.reset();
    VX_Finalize();
    platform::MainLoop::runFor(std::chrono::milliseconds(0));
  }

  static std::weak_ptr<TSGestureHandlerView>& liveView() {
    static std::weak_ptr<TSGestureHandlerView> live;
    return live;
  }
  // The engine's frame timer thread: wake the view on the main queue, whatever it says.
  static void wakeView(int) {
    platform::MainLoop::queue().async([] {
      if (auto live = liveView().lock()) {
        live->requestRender();
      }
    });
  }

  // Pumps until no frame came for kQuietTime; false after 30 s.
  bool settle() {
    const auto start = std::chrono::steady_clock::now();
    auto lastFrame = start;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
      platform::MainLoop::runFor(std::chrono::milliseconds(20));
      const auto now = std::chrono::steady_clock::now();
      if (countOf(readApiLog(), "\tVX_Render\n") > 0) {
        lastFrame = now;
      }
      if (now - lastFrame >= kQuietTime) {
        return true;
      }
    }
    return false;
  }

  static std::size_t countOf(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size())) {
      ++count;
    }
    return count;
  }

  // The API log written since the last call.
  std::string newApiLines() {
    readApiLog();
    return std::exchange(unread_, {});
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

  MonacoMapCopy monaco;
  GestureReports reports;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<TSGestureHandlerView> view;
  std::unique_ptr<platform::TouchSynthesizer> fingers;

 private:
  // Reads what the log gained, keeping it for newApiLines too.
  std::string readApiLog() {
    std::ifstream in(monaco.scratch() / "logs/VX_API.appLog", std::ios::binary);
    in.seekg(static_cast<std::streamoff>(apiLogRead_));
    std::string text(std::istreambuf_iterator<char>(in), {});
    apiLogRead_ += text.size();
    unread_ += text;
    return text;
  }

  std::size_t apiLogRead_ = 0;
  std::string unread_;
};
