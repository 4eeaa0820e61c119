/*
 * Draws four overlay shapes over a fixed flat view of Monaco's harbour and writes the frame to a
 * picture file. writeShapesView points the camera, adds a polygon, a circle, a mask circle and a
 * polyline under ids 1 to 4, draws frames until renderUntilComplete returns, reads the pixels on
 * the GL thread and removes every object before writing the file. The colour arrays hold four
 * floats each and are handed unchanged to the object calls.
 */
#include "app/demo/ShapesDemo.h"

#include <chrono>
#include <ostream>
#include <vector>

#include "app/demo/DemoFrames.h"
#include "platform/gl/GLThread.h"
#include "platform/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/interface/overlays/VXObjectInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"

namespace {

// The camera centre; VX_SetViewPosition takes the longitude first, while the VXCoordinate lists
// below put the latitude first.
constexpr double kHarbourLongitude = 7.4235;
constexpr double kHarbourLatitude = 43.7352;
constexpr float kZoom = 16.0f;

const float kBasinFill[4] = {0.1f, 0.45f, 1.0f, 0.35f};
const float kBasinBorder[4] = {0.05f, 0.2f, 0.8f, 1.0f};
const float kCircleFill[4] = {1.0f, 0.6f, 0.0f, 0.25f};
const float kCircleBorder[4] = {0.9f, 0.35f, 0.0f, 1.0f};
const float kMaskShade[4] = {0.0f, 0.0f, 0.0f, 0.35f};
const float kMaskBorder[4] = {0.15f, 0.15f, 0.15f, 1.0f};
const float kLine[4] = {1.0f, 0.85f, 0.0f, 1.0f};
const float kLineBackground[4] = {0.45f, 0.2f, 0.0f, 1.0f};

}  // namespace

bool writeShapesView(platform::GLThread& gl, platform::OffscreenFramebuffer& target, int width,
                     int height, const std::filesystem::path& file, std::ostream& out,
                     std::ostream& err) {
  // A flat view with angle 0, so the map is not turned under the shapes.
  VX_SetView3D(0);
  VX_SetAngle(0.0f, 0, 0);
  VX_SetViewPosition(kHarbourLongitude, kHarbourLatitude, 0, 0);
  VX_SetZoom(kZoom, 0, 0);
  const std::vector<VXCoordinate> basin{
      {43.7341, 7.4221}, {43.7342, 7.4249}, {43.7362, 7.4254}, {43.7363, 7.4226}};
  const std::vector<VXCoordinate> walk{{43.7318, 7.4205},
                                       {43.7332, 7.4232},
                                       {43.7328, 7.4250},
                                       {43.7345, 7.4268},
                                       {43.7378, 7.4262}};
  VX_AddObjectPolygon(1, basin, kBasinFill, kBasinBorder, 3, 0, 0, 0);
  VX_AddObjectCircle(2, VXCoordinate{43.7385, 7.4248}, 45.0f, 0, kCircleFill, kCircleBorder, 3, 6,
                     4, 0);
  VX_AddObjectMaskCircle(3, VXCoordinate{43.7322, 7.4218}, 30.0f, 0, kMaskShade, kMaskBorder, 2,
                         2.5f, 0, 0, 0);
  VX_AddObjectPolyline(4, walk, kLine, 5, kLineBackground, 9, 0, 0, 0);
  // The time covers only the drawing until renderUntilComplete returns, not adding the shapes or
  // writing the file.
  const auto start = std::chrono::steady_clock::now();
  const DemoFrames warm = renderUntilComplete(gl, target, width, height);
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
  // Pixels are read inside gl.run, on the thread that owns the GL context; value() unwraps the
  // returned result.
  auto picture = gl.run([&target] { return target.readPixels(); }).value();
  // The objects are removed before the write, so a failed write does not leave them on later
  // views.
  VX_RemoveAllObjects();
  if (!writeDemoPicture(picture, file, err)) {
    return false;
  }
  out << "Map " << file.filename().string() << ": " << warm.frames
      << (warm.frames == 1 ? " frame, " : " frames, ") << milliseconds << " ms"
      << (warm.complete ? "" : " (incomplete)") << ", 4 shapes, written to " << file.string()
      << '\n';
  return true;
}
