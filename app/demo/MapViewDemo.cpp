#include "app/demo/MapViewDemo.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/places/TSAnnotation.h"
#include "TSMapsFramework/TSMaps/Common/setup/TSAPIUtils.h"
#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "TSMapsFramework/TSMaps/View/controls/TSMapScaleView.h"
#include "app/demo/DemoFrames.h"
#include "app/demo/KitDemoStart.h"
#include "app/demo/MapViewDemoPlaces.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/toolkit/NavigationController.h"
#include "platform/ui/toolkit/Rendering.h"
#include "platform/ui/toolkit/TouchSynthesizer.h"
#include "platform/ui/toolkit/Window.h"
#include "platform/ui/window/WindowHost.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr platform::Rect kWindowFrame{{0, 0}, {320, 480}};
// The window draws its status strip over the top of the screen: the map lies below it.
constexpr platform::Rect kMapFrame{{0, platform::NavigationController::kStatusStripHeight},
                                   {320, 480 - platform::NavigationController::kStatusStripHeight}};
constexpr double kScreenScale = 2.0;
constexpr TSCoordinateRegion kHarbour{{43.7384, 7.4246}, 15.0f};
// Near enough for the pins of neighbouring places to stand apart.
constexpr float kPlacesZoom = 16.0f;
// A map at rest: every visible tile drawn and no frame for this long.
constexpr std::chrono::milliseconds kQuietTime{500};
constexpr std::chrono::seconds kSettleLimit{30};

// Frames and the time one step of the demo took until the map was at rest. The window
// holds nothing but the map view, so each change of its picture is one presented frame.
struct Settled {
  int frames = 0;
  double milliseconds = 0;
  bool atRest = false;
};

bool viewComplete() {
  const MapRenderer* renderer = VXEngineState::instance().renderer;
  return renderer != nullptr && renderer->lastFrame().complete();
}

class FrameCounter {
 public:
  explicit FrameCounter(platform::Window& window)
      : window_(window), generation_(window.displayGeneration()) {}

  // Frames presented since the last call.
  int take() {
    const std::uint64_t now = window_.displayGeneration();
    const int frames = static_cast<int>(now - generation_);
    generation_ = now;
    return frames;
  }

  Settled settle() {
    Settled settled;
    const auto start = Clock::now();
    auto lastFrame = start;
    while (Clock::now() - start < kSettleLimit) {
      platform::MainLoop::runFor(std::chrono::milliseconds(10));
      const auto now = Clock::now();
      if (const int frames = take(); frames > 0) {
        settled.frames += frames;
        lastFrame = now;
      }
      if (viewComplete() && now - lastFrame >= kQuietTime) {
        settled.atRest = true;
        break;
      }
    }
    settled.milliseconds = std::chrono::duration<double, std::milli>(lastFrame - start).count();
    return settled;
  }

 private:
  platform::Window& window_;
  std::uint64_t generation_;
};

bool writeWindow(platform::Window& window, const std::filesystem::path& file, std::ostream& out,
                 std::ostream& err) {
  const platform::Bitmap picture = platform::renderWindow(window, kScreenScale);
  if (!writeDemoPicture(picture.toRGBAImage(), file, err)) {
    return false;
  }
  out << "  " << file.string() << '\n';
  return true;
}

// The demo's delegate goes before the map view may: reset it on every way out.
class DelegateSetting {
 public:
  DelegateSetting(TSMapView& mapView, TSMapViewDelegate& delegate) : mapView_(mapView) {
    mapView_.setDelegate(&delegate);
  }
  ~DelegateSetting() { mapView_.setDelegate(nullptr); }
  DelegateSetting(const DelegateSetting&) = delete;
  DelegateSetting& operator=(const DelegateSetting&) = delete;

 private:
  TSMapView& mapView_;
};

// Window points, as the pictures show them.
platform::Point windowPointOf(TSMapView& mapView, const platform::Location& location) {
  return mapView.convertPointToView(mapView.pointForCoordinate(location), nullptr);
}

void printPin(std::ostream& out, const char* what, TSMapView& mapView,
              const MapViewDemoPlace& place) {
  const platform::Point point = windowPointOf(mapView, place.annotation->location());
  out << "  " << what << " at " << std::lround(point.x) << ',' << std::lround(point.y) << ": "
      << place.name << '\n';
}

void report(std::ostream& out, const char* step, const Settled& settled) {
  out << step << ": " << settled.frames << " frames, settled in "
      << static_cast<long>(settled.milliseconds) << " ms"
      << (settled.atRest ? "" : " (not at rest after 30 s)") << '\n';
}

}  // namespace

int runMapViewDemo(const std::filesystem::path& outputFolder, bool window, std::ostream& out,
                   std::ostream& err) {
  std::error_code error;
  std::filesystem::create_directories(outputFolder, error);
  const auto output = std::filesystem::absolute(outputFolder, error);
  // A fresh home of its own, with the version copied into the kit's data folder.
  if (!startKitOnScratchMonaco(output / "map-view-home", kWindowFrame.size, kScreenScale, err)) {
    return 1;
  }

  auto shown = std::make_shared<platform::Window>(kWindowFrame);
  shown->makeKeyAndVisible();
  auto mapView = TSMapView::create(kMapFrame);
  if (mapView == nullptr) {
    err << "yonderpicks: the map view has no GL context\n";
    return 1;
  }
  shown->addSubview(mapView);
  mapView->setVisibleRegion(kHarbour);
  FrameCounter frames(*shown);
  out << "Map view (320x480 at scale 2, Monaco at zoom 15):\n";
  report(out, "monaco", frames.settle());
  bool written = writeWindow(*shown, output / "mapview-monaco.png", out, err);

  platform::TouchSynthesizer touches(*shown);
  touches.setPacer([](double seconds) {
    platform::MainLoop::runFor(
        std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(seconds)));
  });
  const auto panStart = Clock::now();
  frames.take();
  touches.pan({200, 300}, {140, 260}, 10, 0.3, 1, 0.2);
  const int panFrames = frames.take();
  const double panSeconds = std::chrono::duration<double>(Clock::now() - panStart).count();
  Settled panned = frames.settle();
  panned.frames += panFrames;
  report(out, "panned by (-60, -40) points", panned);
  out << "  pan: " << panFrames << " frames in " << static_cast<long>(panSeconds * 1000) << " ms, "
      << static_cast<long>(panFrames / panSeconds) << " frames per second\n";
  written = writeWindow(*shown, output / "mapview-panned.png", out, err) && written;

  touches.pinch({160, 240}, 100, 2.0, 10, 0.3);
  report(out, "pinched x2", frames.settle());
  written = writeWindow(*shown, output / "mapview-pinched.png", out, err) && written;

  touches.twoFingerTurn({160, 240}, 120, 120, 0, 2, 21, 0.4);
  report(out, "turned", frames.settle());
  written = writeWindow(*shown, output / "mapview-rotated.png", out, err) && written;
  if (!written) {
    return 1;
  }

  // Pins, an icon and shapes, and a tap on the first pin, as an application does: its
  // delegate opens the callout and the map glides to centre the place.
  mapView->setBearing(0.0f);
  mapView->setVisibleRegion({kHarbour.center, kPlacesZoom});
  frames.settle();
  const std::vector<MapViewDemoPlace> places = addMapViewDemoPlaces(*mapView);
  if (places.empty()) {
    err << "yonderpicks: the map view did not take the demo's places\n";
    return 1;
  }
  MapViewDemoCalloutOpener opener(places);
  const DelegateSetting delegateSetting(*mapView, opener);
  frames.settle();
  touches.tap(windowPointOf(*mapView, places.front().annotation->location()));
  if (opener.selected() != places.front().annotation) {
    err << "yonderpicks: the tap on \"" << places.front().name << "\" selected no pin\n";
    return 1;
  }
  report(out, "tapped the first pin", frames.settle());
  printPin(out, "tapped pin", *mapView, places.front());
  for (std::size_t i = 1; i < places.size(); ++i) {
    printPin(out, "pin", *mapView, places[i]);
  }
  // The bar fades two seconds after the last move, and settling after the glide can take
  // longer on a slow machine: the picture shows it as it stands right after a move.
  mapView->mapScaleView()->setAlpha(1.0);
  written = writeWindow(*shown, output / "mapview-callout.png", out, err);

  if (!TSMapView::setMapStyle(*TSAPIUtils::mapViewStyleForName("night"))) {
    err << "yonderpicks: the map view did not switch to the night style\n";
    return 1;
  }
  report(out, "night style", frames.settle());
  written = writeWindow(*shown, output / "mapview-night.png", out, err) && written;
  if (!written) {
    return 1;
  }

  if (window) {
    // The window starts where the headless steps started, in the day style, so that the
    // same drag gives the same picture as "mapview-panned.png" but for the pins; a tap on
    // a pin opens its callout, which follows the map.
    TSMapView::setMapStyle(*TSAPIUtils::mapViewStyleForName("day"));
    mapView->hideCallout();
    mapView->setVisibleRegion(kHarbour);
    mapView->setBearing(0.0f);
    frames.settle();
    std::string problem;
    auto host =
        platform::WindowHost::open(shown, {kScreenScale, "Yonder Picks map view", true}, problem);
    if (host == nullptr) {
      err << "yonderpicks: no window: " << problem << '\n';
      return 1;
    }
    return host->run();
  }
  return 0;
}
