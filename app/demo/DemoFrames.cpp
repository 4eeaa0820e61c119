/*
 * Shared helpers for the demo views. A frame loop renders the engine into an off-screen target on
 * the GL thread until a condition holds or a frame limit is reached. PNG writing reports failures
 * on `err`. A camera set-up centres a flat, north-up view on the box around a set of coordinates.
 * The loop checks its condition after each frame and pauses 40 ms only when the condition does not
 * hold yet.
 */
#include "app/demo/DemoFrames.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/gl/GLThread.h"
#include "platform/gl/OffscreenFramebuffer.h"
#include "platform/image/PNGWriter.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"

namespace {

constexpr int kCompleteFrameLimit = 50;
constexpr auto kFramePause = std::chrono::milliseconds(40);

}  // namespace

DemoFrames renderUntil(platform::GLThread& gl, platform::OffscreenFramebuffer& target, int width,
                       int height, const std::function<bool()>& complete, int frameLimit) {
  DemoFrames result;
  // With a frameLimit of 0 or less, no frame is rendered and the result is 0 frames, not complete.
  while (result.frames < frameLimit && !result.complete) {
    gl.run([&target, width, height] {
      target.bind();
      VX_SetViewport(0, 0, width, height);
      VX_Render(1);
    });
    ++result.frames;
    // The condition is checked on the calling thread after the GL task returns, e.g. with a limit
    // of 50 the loop ends at the first complete frame or after the 50th.
    result.complete = complete();
    if (!result.complete) {
      std::this_thread::sleep_for(kFramePause);
    }
  }
  return result;
}

DemoFrames renderUntilComplete(platform::GLThread& gl, platform::OffscreenFramebuffer& target,
                               int width, int height) {
  const MapRenderer& renderer = *VXEngineState::instance().renderer;
  return renderUntil(
      gl, target, width, height, [&renderer] { return renderer.lastFrame().missingTiles == 0; },
      kCompleteFrameLimit);
}

bool writeDemoPicture(const platform::GLResult<platform::RGBAImage>& picture,
                      const std::filesystem::path& file, std::ostream& err) {
  if (!picture) {
    err << "yonderpicks: " << picture.error() << '\n';
    return false;
  }
  // A read-back failure is reported in the same form as a write failure.
  return writeDemoPicture(picture.value(), file, err);
}

bool writeDemoPicture(const platform::RGBAImage& picture, const std::filesystem::path& file,
                      std::ostream& err) {
  if (auto written = platform::writePNG(file, picture); !written) {
    err << "yonderpicks: " << written.error() << '\n';
    return false;
  }
  return true;
}

void centreOn(const std::vector<VXCoordinate>& points, float zoom) {
  // Latitude and longitude extremes are found separately, so the box corners may come from
  // different points.
  const auto [south, north] = std::minmax_element(
      points.begin(), points.end(),
      [](const VXCoordinate& a, const VXCoordinate& b) { return a.latitude < b.latitude; });
  const auto [west, east] = std::minmax_element(
      points.begin(), points.end(),
      [](const VXCoordinate& a, const VXCoordinate& b) { return a.longitude < b.longitude; });
  const vec2<double> low = gpsToMercator(west->longitude, south->latitude);
  const vec2<double> high = gpsToMercator(east->longitude, north->latitude);
  // The middle is taken in Mercator space and converted back, so its latitude is the box's middle
  // on the projected map, not the mean of the two latitudes.
  const vec2<double> centre = mercatorToGPS((low.x + high.x) / 2, (low.y + high.y) / 2);
  VX_SetView3D(0);
  VX_SetAngle(0.0f, 0, 0);
  VX_SetViewPosition(centre.x, centre.y, 0, 0);
  VX_SetZoom(zoom, 0, 0);
}
