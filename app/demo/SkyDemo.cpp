/*
 * Draws a tilted view centred on the middle of the longest primary road in the cache folder, with
 * the position marker placed there and heading along the road. writeSkyView finds the road,
 * derives the heading from its middle point and the next one, points the camera at that point's
 * GPS position, sets the marker through both the flat interface and the renderer, draws until
 * complete and writes the picture. Afterwards it hides the marker and returns to the flat view.
 */
#include "app/demo/SkyDemo.h"

#include <chrono>
#include <cmath>
#include <numbers>
#include <ostream>
#include <vector>

#include "app/demo/DemoFrames.h"
#include "platform/gl/GLThread.h"
#include "platform/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/render/LongestRoad.h"

namespace {

constexpr float kZoom = 17.0f;
constexpr float kAngle = 30.0f;
constexpr int kPrimary = 13;
constexpr int kStandardMarker = 3;
constexpr int kHiddenMarker = 11;
constexpr int kConeHeading = 1;

}  // namespace

bool writeSkyView(platform::GLThread& gl, platform::OffscreenFramebuffer& target, int width,
                  int height, const std::filesystem::path& cacheFolder,
                  const std::filesystem::path& file, std::ostream& out, std::ostream& err) {
  VXEngineState& engine = VXEngineState::instance();
  const std::vector<vec2<double>> road = longestRoad(*engine.mapAccess, cacheFolder, kPrimary);
  // At least two points are needed so the middle point has a successor to head towards.
  if (road.size() < 2) {
    err << "yonderpicks: no primary road in " << cacheFolder.string() << '\n';
    return false;
  }
  // The middle of the road, heading towards its next point (degrees clockwise from north,
  // which is -y in Mercator units).
  const std::size_t middle = (road.size() - 1) / 2;
  // middle is (size - 1) / 2, so middle + 1 is always a valid index: 5 points give 2 and 3, 2
  // points give 0 and 1.
  const vec2<double>& at = road[middle];
  const vec2<double>& next = road[middle + 1];
  // A step east (dx > 0, dy = 0) gives 90 degrees, a step north (dy < 0) gives 0, and a step west
  // gives -90, passed on negative as it is.
  const double heading = std::atan2(next.x - at.x, -(next.y - at.y)) * 180.0 / std::numbers::pi;
  const vec2<double> gps = mercatorToGPS(at.x, at.y);
  MapRenderer& renderer = *engine.renderer;
  VX_SetView3D(1);
  VX_SetViewPosition(gps.x, gps.y, 0, 0);
  VX_SetZoom(kZoom, 0, 0);
  VX_SetAngle(kAngle, 0, 0);
  VX_SetCCPIcon(kStandardMarker);
  VX_SetHeadingMode(kConeHeading);
  // The renderer takes the Mercator point and the heading directly; the flat interface calls above
  // only choose the marker icon and the cone mode.
  renderer.setCCPPositionMercator(at.x, at.y, 0);
  renderer.setCCPHeading(static_cast<float>(heading), 0);
  const auto start = std::chrono::steady_clock::now();
  const DemoFrames warm = renderUntilComplete(gl, target, width, height);
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
  auto picture = gl.run([&target] { return target.readPixels(); }).value();
  if (!writeDemoPicture(picture, file, err)) {
    return false;
  }
  // Once the picture is written, the marker is hidden and the view made flat again for the
  // drawings that follow.
  VX_SetCCPIcon(kHiddenMarker);
  VX_SetView3D(0);
  out << "Map " << file.filename().string() << ": " << warm.frames
      << (warm.frames == 1 ? " frame, " : " frames, ") << milliseconds << " ms"
      << (warm.complete ? "" : " (incomplete)") << ", sky and heading cone, written to "
      << file.string() << '\n';
  return true;
}
