/*
 * Renders the position marker's pulse into an off-screen target and writes it as a PNG. It sets a
 * flat, north-up view over a fixed point and places the marker there. It then renders until no
 * tile is missing, up to 50 frames. Next it swaps the animation controller's clock for one that
 * moves only when this code moves it, so the pulse is caught at a known moment. The frame is read
 * back through the GL thread, and the pulse and real clock are reset before any error is reported.
 */
#include "app/demo/CcpPulseDemo.h"

#include <chrono>
#include <ostream>
#include <thread>

#include "app/demo/DemoFrames.h"
#include "platform/gl/GLThread.h"
#include "platform/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"

namespace {

// The view centre and the marker share this point, in degrees, passed longitude first.
constexpr double kLongitude = 7.4246;
constexpr double kLatitude = 43.7384;
// At most 50 frames 40 ms apart wait for the tile builds; a picture still missing tiles after that
// is taken as it is.
constexpr int kFrameLimit = 50;
constexpr auto kFramePause = std::chrono::milliseconds(40);
constexpr uint32_t kGrowMilliseconds = 800;

}  // namespace

bool writeCcpPulse(platform::GLThread& gl, platform::OffscreenFramebuffer& target, int width,
                   int height, const std::filesystem::path& file, std::ostream& out,
                   std::ostream& err) {
  MapRenderer& renderer = *VXEngineState::instance().renderer;
  AnimationController& animations = renderer.animations();
  VX_SetView3D(0);
  VX_SetAngle(0.0f, 0, 0);
  VX_SetViewPosition(kLongitude, kLatitude, 0, 0);
  VX_SetZoom(16.0f, 0, 0);
  VX_SetCCPIcon(3);
  renderer.setCCPPositionGPS(kLongitude, kLatitude, 5.0f, 0);
  const auto frame = [&] {
    gl.run([&target, width, height] {
      target.bind();
      VX_SetViewport(0, 0, width, height);
      VX_Render(1);
    });
  };
  const auto start = std::chrono::steady_clock::now();
  int frames = 0;
  // Ends at the first frame with no missing tile; `frames` then counts that frame, because the
  // break skips the increment.
  for (; frames < kFrameLimit; ++frames) {
    frame();
    if (renderer.lastFrame().missingTiles == 0) {
      break;
    }
    std::this_thread::sleep_for(kFramePause);
  }
  // The halo at its widest: the pulse's clock stands still but for the one step the demo makes.
  double now = 1'000'000.0;
  // The animations read time from `now`, captured by reference, so time stands still until `now`
  // is changed below.
  animations.setClock([&now] { return now; });
  VXCCPAnimationInfo pulse;
  pulse.animationType = 3;
  pulse.duration = kGrowMilliseconds;
  pulse.fadeOutTime = kGrowMilliseconds;
  pulse.continuous = true;
  pulse.span = 3.0f;
  pulse.color = {0.95f, 0.35f, 0.2f, 0.8f};
  const bool started = VX_SetCCPAnimation(pulse) == 1;
  // Moves the held clock on by kGrowMilliseconds times 1000, i.e. 800 × 1000 = 800,000 units. The
  // single tick and frame after it then show the pulse at that moment.
  now += kGrowMilliseconds * 1000.0;
  animations.tick();
  frame();
  ++frames;
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
  auto picture = gl.run([&target] { return target.readPixels(); }).value();
  // The pulse is stopped and the real clock restored before the started check, so a failed start
  // leaves no held clock behind.
  VX_StopCCPAnimation();
  animations.setClock(nullptr);
  if (!started) {
    err << "yonderpicks: the engine did not start the marker's pulse\n";
    return false;
  }
  if (!writeDemoPicture(picture, file, err)) {
    return false;
  }
  out << "Map " << file.filename().string() << ": " << frames << " frames, " << milliseconds
      << " ms, the marker's pulse at scale " << pulse.span << ", written to " << file.string()
      << '\n';
  return true;
}
