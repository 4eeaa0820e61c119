/*
 * Runs the host's per-frame calls against the renderer: the viewport, a gesture transform and the
 * frame itself, with the frame timer told while a frame is in progress. Apart from the navigation
 * pan and the frame rate, these calls skip the initialised check and need only a renderer.
 */
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/interface/view/VXAnimationInterface.h"
#include "shared/vxcc/positioning/smoothing/AnimationThread.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"

bool VX_Render(int mode) {
  vxApiLog("VX_Render");
  MapRenderer* renderer = VXEngineState::instance().renderer;
  if (renderer == nullptr) {
    // Answers true even with no renderer, so the host cannot tell a skipped frame from a drawn
    // one.
    return true;
  }
  FrameTimer& timer = renderer->frameTimer();
  // The frame-in-progress flag brackets the render call so that the frame timer knows a frame is
  // being drawn.
  timer.setFrameInProgress(true);
  renderer->render(mode);
  // A renderer being taken down keeps the flag, so the timer stays quiet.
  if (!renderer->stopping()) {
    timer.setFrameInProgress(false);
  }
  return true;
}

bool VX_Transform(int panX, int panY, float scaleFactor, float rotation) {
  vxApiLog("VX_Transform %d %d %f %f", panX, panY, static_cast<double>(scaleFactor),
           static_cast<double>(rotation));
  if (MapRenderer* renderer = VXEngineState::instance().renderer) {
    renderer->transform(panX, panY, scaleFactor, rotation);
  }
  // Always answers true, whether or not a renderer took the step.
  return true;
}

void VX_SetViewport(int x, int y, int width, int height) {
  vxApiLog("VX_SetViewport %d %d %d %d", x, y, width, height);
  VXEngineState& state = VXEngineState::instance();
  if (state.renderer == nullptr) {
    return;
  }
  state.renderer->setViewport(x, y, width, height);
  // Flings scale with the screen: the touch tracker follows the new viewport.
  if (AnimationThread* record = mapViewAnimationRecord()) {
    record->touch.updateScreenScale();
  }
}

void VX_SetNavigationPan(float vertical, float horizontal) {
  vxApiLog("VX_SetNavigationPan Vertical: %f Horizontal: %f", static_cast<double>(vertical),
           static_cast<double>(horizontal));
  VXEngineState& state = VXEngineState::instance();
  if (!state.initialized.load() || state.renderer == nullptr) {
    return;
  }
  state.renderer->setNavigationPan(vertical, horizontal);
}

bool VX_SetFrameRate(float framesPerSecond) {
  vxApiLog("VX_SetFrameRate %f", static_cast<double>(framesPerSecond));
  VXEngineState& state = VXEngineState::instance();
  if (!state.initialized.load() || state.renderer == nullptr) {
    return false;
  }
  // The result is the frame timer's own answer, so the timer's rate checks decide it.
  return state.renderer->frameTimer().setFrameRate(framesPerSecond);
}
