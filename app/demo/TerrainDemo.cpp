/*
 * Draws the terrain view over Tête de Chien into a framebuffer of its own and writes it as a
 * picture. writeTerrainView creates the framebuffer on the GL thread and turns on the 3D and
 * terrain views. It draws frames until terrainComplete holds or kFrameLimit frames have passed,
 * then reads the pixels. It releases the framebuffer on the GL thread and turns both views off
 * again before writing the file.
 */
#include "app/demo/TerrainDemo.h"

#include <chrono>
#include <ostream>

#include "app/demo/DemoFrames.h"
#include "platform/gl/GLThread.h"
#include "platform/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/render/terrain/TerrainRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"

namespace {

// Tête de Chien (550 m), above Monaco's west end.
constexpr double kLongitude = 7.4025;
constexpr double kLatitude = 43.7307;
constexpr float kZoom = 15.0f;
constexpr int kFrameLimit = 150;

// Every visible tile of the map and of the terrain is drawn with its picture.
bool terrainComplete(MapRenderer& renderer) {
  TerrainRenderer* terrain = renderer.terrainRenderer();
  return renderer.lastFrame().missingTiles == 0 && renderer.frameSetup().terrainActive &&
         terrain != nullptr && terrain->pendingTextures().empty();
}

}  // namespace

bool writeTerrainView(platform::GLThread& gl, int width, int height,
                      const std::filesystem::path& file, std::ostream& out, std::ostream& err) {
  // Created on the GL thread; the result holds either the framebuffer or an error text, printed
  // below.
  auto target = gl.run([width, height] {
                    return platform::OffscreenFramebuffer::create(
                        {width, height, platform::ColourAttachment::Texture, true});
                  }).value();
  if (!target) {
    err << "yonderpicks: " << target.error() << '\n';
    return false;
  }
  MapRenderer& renderer = *VXEngineState::instance().renderer;
  VX_SetView3D(1);
  VX_SetViewPosition(kLongitude, kLatitude, 0, 0);
  VX_SetZoom(kZoom, 0, 0);
  VX_SetAngle(0.0f, 0, 0);
  VX_SetViewTerrain(1);
  const auto start = std::chrono::steady_clock::now();
  // At most kFrameLimit frames are drawn; `complete` is false when the limit came first, and the
  // picture is still written.
  const auto [frames, complete] = renderUntil(
      gl, target.value(), width, height, [&renderer] { return terrainComplete(renderer); },
      kFrameLimit);
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
  auto picture = gl.run([&target] { return target.value().readPixels(); }).value();
  // Assigning a failure value destroys the framebuffer inside gl.run, so its GL objects are freed
  // on the context's thread.
  gl.run([&target] { target = decltype(target)::failure("released"); });
  // Both views are switched off before the write, so the engine is back in the flat view even when
  // writing fails.
  VX_SetViewTerrain(0);
  VX_SetView3D(0);
  if (!writeDemoPicture(picture, file, err)) {
    return false;
  }
  out << "Map " << file.filename().string() << ": " << frames
      << (frames == 1 ? " frame, " : " frames, ") << milliseconds << " ms until the terrain"
      << (complete ? " was complete" : " was still incomplete") << ", written to " << file.string()
      << '\n';
  return true;
}
