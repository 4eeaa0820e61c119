#include "app/demo/MapLabelsDemo.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "app/demo/DemoFrames.h"
#include "platform/gl/GLThread.h"
#include "platform/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"
#include "shared/vxcc/items/texts/BadgeText.h"
#include "shared/vxcc/items/labels/CurvedText.h"
#include "shared/vxcc/overlays/clusters/ClusterLayer.h"
#include "shared/vxcc/overlays/places/CustomPoiLayer.h"
#include "shared/vxcc/overlays/places/VXCustomPOIInfo.h"
#include "shared/vxcc/render/labels/MapLabelPasses.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrameLimit = 50;
constexpr auto kFramePause = std::chrono::milliseconds(40);
constexpr int kSettleFrames = 6;
// The application's places: the kit's custom texture 33, on a layer of their own.
constexpr int32_t kPlaceIcon = 33;
constexpr int32_t kPlaceLayer = 7;
constexpr int32_t kFirstPlaceId = 2800;

struct LabelView {
  const char* file;
  double longitude;
  double latitude;
  float zoom;
  bool threeD;
  bool popups;
  bool places;
};

// The junction above Monaco where "D 2204 A" meets "D 2564": at zoom 17 a road's name takes
// its road before the badge job runs, so badges show where referenced roads carry no name.
// Then Monaco's harbour, and Monaco's main road.
constexpr LabelView kViews[] = {
    {"map-monaco-z17-labels.png", 7.39222, 43.74428, 17.0f, false, false, false},
    {"map-monaco-z15-clusters.png", 7.4246, 43.7384, 15.0f, false, false, true},
    {"map-monaco-z17-3d-popups.png", 7.4215, 43.7365, 17.0f, true, true, false},
};

// A dozen places about the view's centre, in screen points: three pairs 5 points apart
// (each draws as one cluster with its count), the rest apart; one carries a label and one
// is brought to the front.
struct PlaceOffset {
  double x;
  double y;
};
constexpr PlaceOffset kPlaceOffsets[] = {{-120.0, -200.0}, {-115.0, -200.0}, {90.0, -160.0},
                                         {90.0, -155.0},   {0.0, 0.0},       {-140.0, 120.0},
                                         {-135.0, 123.0},  {130.0, 60.0},    {60.0, 220.0},
                                         {-60.0, 260.0},   {150.0, -40.0},   {-40.0, -90.0}};
constexpr std::size_t kLabelledPlace = 4;
constexpr std::size_t kFrontPlace = 7;

void addPlaces(double longitude, double latitude, float zoom) {
  CustomPoiLayer* layer = VXEngineState::instance().customPoiLayer;
  if (layer == nullptr) {
    return;
  }
  double centreX = 0.0;
  double centreY = 0.0;
  VX_GPSToMercator(longitude, latitude, &centreX, &centreY);
  // Screen points per Mercator unit at this zoom.
  const double scale = std::exp2(static_cast<double>(zoom) - 17.0);
  for (std::size_t i = 0; i < std::size(kPlaceOffsets); ++i) {
    VXCustomPOIInfo place;
    place.id = kFirstPlaceId + static_cast<int32_t>(i);
    place.x = centreX + kPlaceOffsets[i].x / scale;
    // Screen y grows downwards, Mercator y upwards.
    place.y = centreY - kPlaceOffsets[i].y / scale;
    place.iconCode = kPlaceIcon;
    place.clusterLayer = kPlaceLayer;
    place.anchorX = 16;
    place.anchorY = 32;
    if (i == kLabelledPlace) {
      place.labelText = "Our hotel";
    }
    layer->addCustomPOI(place);
  }
  layer->bringToFront(kFirstPlaceId + static_cast<int32_t>(kFrontPlace), true);
}

// What the last frame placed: place and POI names, copies of street names along their roads,
// road badges, clusters of two or more visible places on any layer, and pop-up street names.
struct LabelCounts {
  std::size_t names = 0;
  std::size_t streetNames = 0;
  std::size_t badges = 0;
  std::size_t clusters = 0;
  std::size_t popups = 0;
};

// GL thread, after a frame: its jobs have joined.
LabelCounts countLabels(MapRenderer& renderer) {
  LabelCounts counts;
  // No frame runs: the pop-up street names are read under the frame's own mutex.
  std::lock_guard frame(renderer.rendererMutex());
  MapLabelPasses& passes = renderer.mapLabelPasses();
  counts.names = passes.retainedLabels().size();
  const VXViewState& view = renderer.frameView();
  for (const int32_t id : renderer.visibleRoadTileIds()) {
    const auto tile = renderer.roadTiles().get(static_cast<uint32_t>(id), false);
    if (tile == nullptr) {
      continue;
    }
    std::lock_guard guard(tile->labelLock);
    for (const auto& [code, list] : tile->curvedTextLists) {
      for (const auto& text : list) {
        for (const PathPlacement& copy : text->placements) {
          // Copies laid out for this frame's view; the others belong to earlier views.
          counts.streetNames +=
              copy.placed && copy.centerX == view.centerX && copy.centerY == view.centerY ? 1 : 0;
        }
      }
    }
  }
  for (const BadgeText& badge : passes.badges().current()) {
    counts.badges += badge.placedPoints.size();
  }
  {
    std::lock_guard guard(renderer.clusterLayer().mutex());
    for (const ClusterLayerNode& node : renderer.clusterLayer().layers()) {
      for (const auto& cluster : node.grid.clusters()) {
        counts.clusters += cluster->visibleCount() >= 2 ? 1 : 0;
      }
    }
  }
  counts.popups = passes.popupLabels().rememberedLabels().size();
  return counts;
}

void removePlaces() {
  CustomPoiLayer* layer = VXEngineState::instance().customPoiLayer;
  if (layer == nullptr) {
    return;
  }
  for (std::size_t i = 0; i < std::size(kPlaceOffsets); ++i) {
    layer->deleteCustomPOI(kFirstPlaceId + static_cast<int32_t>(i));
  }
}

}  // namespace

bool writeMapLabels(platform::GLThread& gl, platform::OffscreenFramebuffer& target, int width,
                    int height, const fs::path& output, std::ostream& out, std::ostream& err) {
  MapRenderer& renderer = *VXEngineState::instance().renderer;
  // Badges are built into the road tiles: tiles built without street signs are built again.
  VX_ShowOneWays(0);
  VX_ShowStreetSigns(1);
  renderer.clearRenderTileCaches(MapRenderer::kRoadCache);
  VX_SetAngle(0.0f, 0, 0);
  VX_SetNorthIndicator(0, 5, 5);
  bool written = true;
  for (const LabelView& view : kViews) {
    renderer.setStreetNamesAsPopups(view.popups);
    VX_SetView3D(view.threeD ? 1 : 0);
    VX_SetViewPosition(view.longitude, view.latitude, 0, 0);
    VX_SetZoom(view.zoom, 0, 0);
    if (view.places) {
      addPlaces(view.longitude, view.latitude, view.zoom);
    }
    const auto start = std::chrono::steady_clock::now();
    int frames = 0;
    bool complete = false;
    const auto frame = [&] {
      gl.run([&target, width, height] {
        target.bind();
        VX_SetViewport(0, 0, width, height);
        VX_Render(1);
      });
      ++frames;
    };
    while (frames < kFrameLimit && !complete) {
      frame();
      complete = renderer.lastFrame().missingTiles == 0;
      if (!complete) {
        std::this_thread::sleep_for(kFramePause);
      }
    }
    // Labels are laid out once their tiles are there, and badges fade in over a few frames.
    for (int settle = 0; settle < kSettleFrames; ++settle) {
      frame();
    }
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count();
    const LabelCounts counts = gl.run([&renderer] { return countLabels(renderer); }).value();
    auto picture = gl.run([&target] { return target.readPixels(); }).value();
    if (view.places) {
      removePlaces();
    }
    const fs::path path = output / view.file;
    if (!writeDemoPicture(picture, path, err)) {
      written = false;
      break;
    }
    out << "Map " << view.file << ": " << frames << (frames == 1 ? " frame, " : " frames, ")
        << milliseconds << " ms" << (complete ? "" : " (incomplete)") << ", written to "
        << path.string() << '\n'
        << "  placed: " << counts.names << " place and POI names, " << counts.streetNames
        << " street names, " << counts.badges << " badges, " << counts.clusters << " clusters, "
        << counts.popups << " pop-ups\n";
  }
  renderer.setStreetNamesAsPopups(false);
  VX_SetView3D(0);
  return written;
}
