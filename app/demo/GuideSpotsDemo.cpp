/*
 * Loads a guide's spots and draws two fixed views of them. For each view it adds the spots either
 * as markers or on a cluster layer, places the camera, renders until the tiles are in plus a few
 * settling frames, reads the spot layer and the spots on screen, writes the picture, and removes
 * the spots. Adding, rendering, reading pixels and deleting go through gl.run, while the camera
 * setters run on the calling thread. All custom places are deleted after each view, so the second
 * view only shows its own spots.
 */
#include "app/demo/GuideSpotsDemo.h"

#include <ostream>
#include <string>
#include <vector>

#include "app/demo/DemoFrames.h"
#include "platform/gl/GLThread.h"
#include "platform/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/interface/overlays/VXCustomPoiInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/interface/GuideSpots.h"

namespace {

namespace fs = std::filesystem;

// Frames after the tiles are in: the label job lays the places out and clusters them.
constexpr int kSettleFrames = 6;
// Cluster layer for the clustered view; the marker view reads layer 0.
constexpr int32_t kClusterLayer = 7;

struct SpotView {
  const char* file;
  float zoom;
  // Centred on the harbour; else on the middle of the spots' box.
  bool harbour;
  // True places the spots on kClusterLayer with their marker files; false adds them as markers.
  bool clustered;
};

constexpr double kHarbourLongitude = 7.4235;
constexpr double kHarbourLatitude = 43.7350;

constexpr SpotView kViews[] = {
    {"map-monaco-spots-z16.png", 16.0f, true, false},
    {"map-monaco-spots-clusters-z13.png", 13.0f, false, true},
};

// The four bounds start at inverted extremes, so the first spot sets all of them. The caller never
// passes an empty list.
void centreOnSpots(const std::vector<GuideSpot>& spots) {
  double west = 180.0;
  double east = -180.0;
  double south = 90.0;
  double north = -90.0;
  for (const GuideSpot& spot : spots) {
    west = std::min(west, spot.longitude);
    east = std::max(east, spot.longitude);
    south = std::min(south, spot.latitude);
    north = std::max(north, spot.latitude);
  }
  double lowX = 0.0;
  double lowY = 0.0;
  double highX = 0.0;
  double highY = 0.0;
  VX_GPSToMercator(west, south, &lowX, &lowY);
  VX_GPSToMercator(east, north, &highX, &highY);
  double longitude = 0.0;
  double latitude = 0.0;
  // The midpoint is taken in Mercator, not in degrees, so it is the middle of the box as the map
  // projects it.
  VX_MercatorToGPS((lowX + highX) / 2, (lowY + highY) / 2, &longitude, &latitude);
  VX_SetViewPosition(longitude, latitude, 0, 0);
}

// The spots whose position lies in the view, in screen points.
std::size_t spotsInView(const std::vector<GuideSpot>& spots, double width, double height) {
  // Counts a spot when its screen point lies in [0, width) × [0, height). The caller passes the
  // size in points, not pixels.
  std::size_t inside = 0;
  for (const GuideSpot& spot : spots) {
    double x = 0.0;
    double y = 0.0;
    VX_GPSToScreen(spot.longitude, spot.latitude, &x, &y);
    inside += x >= 0 && y >= 0 && x < width && y < height ? 1 : 0;
  }
  return inside;
}

}  // namespace

bool writeGuideSpots(platform::GLThread& gl, platform::OffscreenFramebuffer& target, int width,
                     int height, const fs::path& guideFolder, const fs::path& output,
                     std::ostream& out, std::ostream& err) {
  std::string error;
  // An empty result means either a read error, named in `error`, or a guide without spots.
  const std::vector<GuideSpot> spots = readGuideSpots(guideFolder, "1", error);
  if (spots.empty()) {
    err << "yonderpicks: " << (error.empty() ? "the guide has no spots" : error) << '\n';
    return false;
  }
  MapRenderer& renderer = *VXEngineState::instance().renderer;
  // Divides the pixel size into points for spotsInView.
  const double scale = renderer.frameView().screenScale;
  for (const SpotView& view : kViews) {
    // The add runs on the GL thread and returns the count of spots the engine took.
    const std::size_t added =
        gl.run([&] {
            return view.clustered ? addSpotsOnClusterLayer(spots, guideFolder, kClusterLayer)
                                  : addSpotsAsMarkers(spots, guideFolder);
          }).value();
    if (view.harbour) {
      VX_SetViewPosition(kHarbourLongitude, kHarbourLatitude, 0, 0);
    } else {
      centreOnSpots(spots);
    }
    VX_SetZoom(view.zoom, 0, 0);
    // Renders until the tiles are complete, or until renderUntilComplete stops.
    DemoFrames frames = renderUntilComplete(gl, target, width, height);
    for (int settle = 0; settle < kSettleFrames; ++settle) {
      // Each settling frame binds the target again before rendering into it.
      gl.run([&target] {
        target.bind();
        VX_Render(1);
      });
    }
    // The grid and the on-screen count are read before the spots are deleted below.
    const SpotLayerGrid grid = readSpotLayer(renderer, view.clustered ? kClusterLayer : 0, spots);
    const std::size_t drawn = spotsInView(spots, width / scale, height / scale);
    auto picture = gl.run([&target] { return target.readPixels(); }).value();
    // Clears this view's spots before the next view adds its own.
    gl.run([] { VX_DeleteAllCustomPOIs(); });
    const fs::path path = output / view.file;
    // Stops at the first picture that cannot be written; the views after it are not drawn.
    if (!writeDemoPicture(picture, path, err)) {
      return false;
    }
    // Clusters of the spots; layer 0 also holds the map's own places.
    std::size_t clusters = 0;
    std::size_t clustered = 0;
    for (const SpotLayerGrid::Cluster& cluster : grid.clusters) {
      // A cluster without ids is not counted, though its size still adds nothing to `clustered`.
      clusters += cluster.ids.empty() ? 0 : 1;
      clustered += cluster.ids.size();
    }
    // Places never clustered stand alone wherever they are drawn.
    const std::size_t singles = view.clustered ? grid.singles.size() : drawn;
    // Example line: "Map map-monaco-spots-z16.png: 3 frames, written to …" followed by the spot
    // counts.
    out << "Map " << view.file << ": " << frames.frames
        << (frames.frames == 1 ? " frame" : " frames") << (frames.complete ? "" : " (incomplete)")
        << ", written to " << path.string() << '\n'
        << "  spots: " << added << " of " << spots.size() << " added, " << drawn
        << " places drawn, " << clusters << " clusters (of " << clustered << " spots), " << singles
        << " singles\n";
  }
  return true;
}
