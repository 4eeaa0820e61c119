/*
 * Runs a chain of picture demos against one map engine. It copies the map version into a scratch
 * folder and fills the engine's start parameters from the app bundle. It then starts a GL thread
 * and creates one off-screen framebuffer that every later step draws into. Each camera view is
 * rendered until the renderer reports a settled frame or the frame limit runs out, then read back
 * and written. The other demo writers follow in a fixed order, each only while status is still 0.
 * Teardown releases the framebuffer on the GL thread, finalizes the engine, stops the thread and
 * removes the scratch folder.
 */
#include "app/demo/MapFramesDemo.h"

#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "app/demo/CcpPulseDemo.h"
#include "app/demo/CrossingPicturesDemo.h"
#include "app/demo/DemoFrames.h"
#include "app/demo/DriveDemo.h"
#include "app/demo/FcdTripDemo.h"
#include "app/demo/GuideSpotsDemo.h"
#include "app/demo/HeatMapDemo.h"
#include "app/demo/LinesAndTextDemo.h"
#include "app/demo/MapLabelsDemo.h"
#include "app/demo/ShapesDemo.h"
#include "app/demo/SkyDemo.h"
#include "app/demo/TerrainDemo.h"
#include "app/demo/TrafficDemo.h"
#include "platform/appfolders/Bundle.h"
#include "platform/gl/GLThread.h"
#include "platform/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/engine/VXSettingsInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/interface/view/VXOffscreenInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"
#include "tests/shared/vxcc/render/OneWayStreets.h"
#include "tools/scratch_map/ScratchMapVersion.h"

namespace {

// Pixel size of the framebuffer and the engine's view, also handed to every demo writer.
constexpr int kWidth = 640;
constexpr int kHeight = 960;
// Also divides the width in appendOneWayViews, so it must match parameters.screenScale.
constexpr float kScreenScale = 2.0f;
// Cap on frames per view; a view not settled by then is still written, with "(incomplete)" in its
// line.
constexpr int kFrameLimit = 50;
constexpr auto kFramePause = std::chrono::milliseconds(40);

// One camera setup per picture; oneWays makes the loop switch the engine's one-way arrows on
// before drawing it.
struct MapView {
  const char* file;
  double longitude;
  double latitude;
  float zoom;
  float angle;
  bool threeD;
  // Defaults to false so the six-value initializers in kViews leave arrows off.
  bool oneWays = false;
};

// Monaco's harbour, its main road, the region around the extract with the coast of France
// and Italy, Corsica, the Mediterranean and the globe.
constexpr MapView kViews[] = {
    {"map-monaco-z13.png", 7.4246, 43.7384, 13.0f, 0.0f, false},
    {"map-monaco-z16-rotated.png", 7.4215, 43.7365, 16.0f, 30.0f, false},
    {"map-monaco-z16-3d.png", 7.4215, 43.7365, 16.5f, 30.0f, true},
    {"map-world-z3.png", 7.42, 43.73, 3.0f, 0.0f, false},
    {"map-region-z9.png", 7.349, 43.74, 9.0f, 0.0f, false},
    {"map-monaco-z11.png", 7.42, 43.73, 11.0f, 0.0f, false},
    {"map-corsica-z6.png", 9.0, 42.2, 6.0f, 0.0f, false},
    {"globe-borders.png", 5.0, 47.0, 2.0f, 0.0f, false},
    {"map-monaco-z13-hillshade.png", 7.425, 43.752, 13.0f, 0.0f, false},
};

// Pictures the engine draws off screen and writes itself: boxes around the harbour.
struct OffportImage {
  // Output name; the engine itself writes the picture there, at width x height rather than kWidth
  // x kHeight.
  const char* file;
  int width;
  int height;
};

constexpr OffportImage kOffportImages[] = {
    {"offport-monaco-harbour.png", 1024, 768},
    {"offport-monaco-strip.png", 1200, 300},
};
// With kFramePause between frames, a request that never completes costs about 100 renders plus 4 s
// of sleep.
constexpr int kOffportFrameLimit = 100;

// Set through the engine's callback and polled by the request loop on the calling thread, hence
// atomic. A refused request returns id 0 and is rejected before any comparison, so the initial 0
// never counts as a written picture.
std::atomic<int> lastOffportImage{0};

// Keeps only the latest id; requests are issued and awaited one at a time, so overwriting is
// harmless.
void onOffportImageWritten(int requestId) {
  lastOffportImage.store(requestId);
}

// Zoom 17 over Monaco's densest one-way streets, as the version's road tiles give them, with
// the one-way arrows shown: flat and in 3D.
void appendOneWayViews(std::vector<MapView>& views, const std::filesystem::path& cacheFolder) {
  // Also indexes content->roadCodes, so it must be a whole zoom: 17.0 selects entry 17.
  constexpr float kOneWayZoom = 17.0f;
  // Set before the renderer's scale is read below.
  VX_SetZoom(kOneWayZoom, 0, 0);
  // With a renderer scale of 0.5, this is 640 / (0.5 * 2) = 640.
  const double side =
      kWidth / (static_cast<double>(VXEngineState::instance().renderer->getScale()) * kScreenScale);
  const auto content = VXEngineState::instance().currentStyle.load()->snapshot();
  const OneWayStreets streets =
      OneWayStreets::densest(*VXEngineState::instance().mapAccess, cacheFolder,
                             content->roadCodes[static_cast<std::size_t>(kOneWayZoom)], side);
  // x is the longitude and y the latitude, matching MapView's field order.
  const vec2<double> gps = streets.gps();
  // Both views share position and zoom; only threeD differs.
  views.push_back({"map-monaco-z17-oneways.png", gps.x, gps.y, kOneWayZoom, 0.0f, false, true});
  views.push_back({"map-monaco-z17-oneways-3d.png", gps.x, gps.y, kOneWayZoom, 0.0f, true, true});
}

// Completion test for renderUntil, read from the report of the last rendered frame.
bool viewComplete() {
  const MapRenderer::FrameReport& report = VXEngineState::instance().renderer->lastFrame();
  return report.settled();
}

}  // namespace

// Answers 0 when every step succeeds, otherwise 1. Failures before the framebuffer exists return
// at once; later failures set status, skip the remaining steps and still run the teardown.
int runMapFramesDemo(const std::filesystem::path& versionFolder,
                     const std::filesystem::path& output, const std::string& trafficHost,
                     const std::string& fcdHost, std::ostream& out, std::ostream& err) {
  namespace fs = std::filesystem;
  // Lives inside output and is removed again at the end.
  const fs::path scratch = output / "map-frames-data";
  // Terrain and the world's land come along with the version.
  if (!copyMapVersion(versionFolder, scratch, err)) {
    return 1;
  }
  // The engine finds the traffic service through the version's record.
  if (!trafficHost.empty() &&
      !writeTrafficVersionList(scratch,
                               static_cast<uint32_t>(std::stoul(versionFolder.filename().string())),
                               trafficHost, err)) {
    // The version folder's name goes through std::stoul, so a name without leading digits throws
    // rather than reaching this line.
    return 1;
  }
  const auto& bundle = platform::Bundle::main();
  const auto resources = bundle.pathForResource("MapResources", "TSMaps.bundle");
  if (!resources) {
    err << "yonderpicks: no TSMaps.bundle/MapResources in " << bundle.resourcePath().string()
        << '\n';
    return 1;
  }
  // Trailing slash so subfolder names can be appended directly.
  const std::string folder = resources->string() + "/";
  VXInitParameters parameters;
  // The engine works on the scratch copy, so nothing it writes lands in versionFolder.
  parameters.dataPaths[0] = scratch.string();
  parameters.commonResourcesPath = folder + "Common/";
  parameters.shadersPath = folder + "Shaders/";
  parameters.mapServerUrl = "http://127.0.0.1:9/maps/";
  parameters.styleId = 0;
  parameters.styleFolderPath = folder + "DayStyle/";
  parameters.styleFilePath = folder + "DayStyle/daystyle.json";
  parameters.styleDetailLevel = 1;
  parameters.displayDensity = 2;
  parameters.screenScale = kScreenScale;
  parameters.viewWidth = kWidth;
  parameters.viewHeight = kHeight;
  parameters.useWorldTextures = true;
  // Layers 4 to 7 of the world textures come with the data folder.
  parameters.worldTexturesSize = 8;
  parameters.useGlobe = true;
  parameters.advisor.adviceLanguage = "en";
  // The floating-car-data trip drives the demo route the route manager computes.
  parameters.router.routingConfigPath = folder + "Routing/";
  // The kit's render-tile caches for this device: empty caches would keep one tile each.
  const int cacheLevel = TSUtils::recommandedCacheLevelForDevice();
  parameters.roadCacheSize = TSUtils::roadCacheSizeForDetailLevel(cacheLevel);
  parameters.shapeCacheSize = TSUtils::shapesCacheSizeForDetailLevel(cacheLevel);
  parameters.poiCacheSize = TSUtils::poiCacheSizeForDetailLevel(cacheLevel);

  // All GL work, including framebuffer creation, rendering and reading pixels, goes through gl.run
  // on this thread.
  auto started = platform::GLThread::start();
  if (!started) {
    err << "yonderpicks: " << started.error() << '\n';
    return 1;
  }
  auto& gl = *started.value();
  if (!VX_Initialize(parameters)) {
    err << "yonderpicks: the map engine did not start on " << scratch.string() << '\n';
    return 1;
  }
  int status = 0;
  // Created on the GL thread; value() unwraps run's result, and the create result itself is
  // checked just below.
  auto target = gl.run([] {
                    return platform::OffscreenFramebuffer::create(
                        {kWidth, kHeight, platform::ColourAttachment::Texture, false});
                  }).value();
  // Short-circuits, so VX_InitializeGL only runs when the framebuffer exists; any nonzero return
  // counts as failure.
  if (!target || gl.run([] { return VX_InitializeGL(0, 0, 0); }).value() != 0) {
    err << "yonderpicks: the map could not be set up for drawing\n";
    status = 1;
  }
  // Copied into a vector so the two one-way views can be appended after the fixed ones.
  std::vector<MapView> views(std::begin(kViews), std::end(kViews));
  if (status == 0) {
    // The same scratch road-cache path is passed to the lines-and-text, sky and heat-map steps.
    appendOneWayViews(views, scratch / "v1" / versionFolder.filename() / "cache");
  }
  // The status check also covers a failed setup, which skips every view.
  for (const MapView& view : views) {
    if (status != 0) {
      break;
    }
    // Arrows are switched on only once, at the first one-way view. The second keeps the rebuilt
    // tiles, and every earlier view draws without arrows.
    if (view.oneWays && !VXEngineState::instance().renderer->tileRenderBuilder().oneWays.load()) {
      VX_ShowOneWays(1);
      // Road tiles built without one-ways hold no arrow records: they are built again.
      VXEngineState::instance().renderer->clearRenderTileCaches(MapRenderer::kRoadCache);
    }
    VX_SetView3D(view.threeD ? 1 : 0);
    VX_SetViewPosition(view.longitude, view.latitude, 0, 0);
    VX_SetZoom(view.zoom, 0, 0);
    VX_SetAngle(view.angle, 0, 0);
    // The north indicator shows only on rotated views, at offset 5, 5.
    VX_SetNorthIndicator(view.angle != 0.0f ? 1 : 0, 5, 5);
    // Timing covers every frame renderUntil draws for the view.
    const auto start = std::chrono::steady_clock::now();
    const auto [frames, complete] =
        renderUntil(gl, target.value(), kWidth, kHeight, viewComplete, kFrameLimit);
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count();
    // Read back on the GL thread after the last frame of the view.
    auto picture = gl.run([&target] { return target.value().readPixels(); }).value();
    const fs::path path = output / view.file;
    // A failed write ends the loop; status 1 then skips every later step.
    if (!writeDemoPicture(picture, path, err)) {
      status = 1;
      break;
    }
    out << "Map " << view.file << ": " << frames << (frames == 1 ? " frame, " : " frames, ")
        << milliseconds << " ms" << (complete ? "" : " (incomplete)") << ", written to "
        << path.string() << '\n';
  }
  // The later steps share this framebuffer and inherit the engine state the previous step left,
  // such as camera, 3D mode and arrow setting.
  if (status == 0 && !writeLinesAndText(gl, target.value(), kWidth, kHeight,
                                        scratch / "v1" / versionFolder.filename() / "cache",
                                        folder + "Common/DejaVuSans.ttf",
                                        output / "lines-and-text.png", out, err)) {
    status = 1;
  }
  if (status == 0 && !writeSkyView(gl, target.value(), kWidth, kHeight,
                                   scratch / "v1" / versionFolder.filename() / "cache",
                                   output / "map-monaco-z17-3d-sky.png", out, err)) {
    status = 1;
  }
  if (status == 0 && !writeMapLabels(gl, target.value(), kWidth, kHeight, output, out, err)) {
    status = 1;
  }
  // The guide's spots: the generated guide lies beside the maps in the data folder
  // (DATA/maps/v1/<version> and DATA/guide).
  if (status == 0 &&
      !writeGuideSpots(gl, target.value(), kWidth, kHeight,
                       versionFolder.parent_path().parent_path().parent_path() / "guide", output,
                       out, err)) {
    status = 1;
  }
  // Terrain.
  if (status == 0 &&
      !writeTerrainView(gl, kWidth, kHeight, output / "map-monaco-terrain-3d.png", out, err)) {
    status = 1;
  }
  // Animations.
  if (status == 0 && !writeCcpPulse(gl, target.value(), kWidth, kHeight,
                                    output / "map-monaco-ccp-pulse.png", out, err)) {
    status = 1;
  }
  // The heat map of places.
  if (status == 0 && !writeHeatMap(gl, target.value(), kWidth, kHeight,
                                   scratch / "v1" / versionFolder.filename() / "cache",
                                   output / "map-monaco-heatmap-z15.png", out, err)) {
    status = 1;
  }
  // The host's shapes.
  if (status == 0 && !writeShapesView(gl, target.value(), kWidth, kHeight,
                                      output / "map-monaco-shapes-z16.png", out, err)) {
    status = 1;
  }
  // Drives replayed and matched, from the drives beside the maps (DATA/drives).
  if (status == 0 &&
      !writeDriveDemo(gl, target.value(), kWidth, kHeight, versionFolder,
                      versionFolder.parent_path().parent_path().parent_path() / "drives", output,
                      out, err)) {
    status = 1;
  }
  for (const OffportImage& image : kOffportImages) {
    if (status != 0) {
      break;
    }
    // Same harbour point as the first fixed view.
    double x = 0.0;
    double y = 0.0;
    VX_GPSToMercator(7.4246, 43.7384, &x, &y);
    // A box 4000 by 3000 Mercator units around the point, whose 4:3 shape matches the 1024 x 768
    // picture; the 1200 x 300 strip gets the same box.
    const VXBoundingBox box{static_cast<int32_t>(x) - 2000, static_cast<int32_t>(y) - 1500,
                            static_cast<int32_t>(x) + 2000, static_cast<int32_t>(y) + 1500};
    const fs::path path = output / image.file;
    const auto start = std::chrono::steady_clock::now();
    const int id = VX_SetOffportBBoxRequest(box, image.width, image.height, path.c_str(),
                                            onOffportImageWritten);
    int frames = 0;
    // Stops on a refused request (id 0), at the frame limit, or once the callback reports this
    // request's id.
    while (id != 0 && frames < kOffportFrameLimit && lastOffportImage.load() != id) {
      // Each pass binds the shared framebuffer and renders, which gives the engine the frames in
      // which it serves the request.
      gl.run([&target] {
        target.value().bind();
        VX_Render(1);
      });
      ++frames;
      // No pause once the picture is reported written.
      if (lastOffportImage.load() != id) {
        std::this_thread::sleep_for(kFramePause);
      }
    }
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count();
    // Covers both a refused request and one not written within the frame limit.
    if (id == 0 || lastOffportImage.load() != id) {
      err << "yonderpicks: the engine did not write " << path.string() << " within " << frames
          << " frames\n";
      status = 1;
      break;
    }
    out << "Off-screen image " << image.file << " (" << image.width << "x" << image.height
        << "): " << frames << (frames == 1 ? " frame, " : " frames, ") << milliseconds
        << " ms, written by the engine to " << path.string() << '\n';
  }
  // Needs neither the GL thread nor the framebuffer.
  if (status == 0 && !writeCrossingPictures(output, out, err)) {
    status = 1;
  }
  // A floating-car-data trip along the demo route: it sets the engine online.
  if (status == 0 && !fcdHost.empty() &&
      !writeFcdTripDemo(gl, target.value(), kWidth, kHeight, fcdHost, output / "fcd",
                        scratch / "fcd-cache", output / "fcd-trip-monaco.png", out, err)) {
    status = 1;
  }
  // Live traffic last: once switched off it stays off for the rest of the process.
  if (status == 0 && !trafficHost.empty() &&
      !writeTrafficDemo(gl, target.value(), kWidth, kHeight, trafficHost,
                        output / "traffic-monaco.txt", out, err)) {
    status = 1;
  }
  // Replacing the framebuffer with a failure value releases it on the GL thread while its context
  // still exists, before the engine finalizes and the thread stops.
  gl.run([&target] { target = decltype(target)::failure("released"); });
  VX_Finalize();
  gl.stop();
  // The error_code overload keeps a failed removal from throwing or changing the answered status.
  std::error_code error;
  fs::remove_all(scratch, error);
  return status;
}
