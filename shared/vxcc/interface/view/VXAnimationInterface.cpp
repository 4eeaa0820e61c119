/*
 * Routes map-view animation and touch-inertia settings to the matcher's animation record.
 * mapViewAnimationRecord finds that record or, when the matcher has none yet, switches position
 * smoothing on to create it. Each setter logs its API line and then writes the record's auto-zoom
 * flag, its smoother or its touch handler. Every call does nothing while the engine, its matcher
 * or its view state is missing.
 */
#include "shared/vxcc/interface/view/VXAnimationInterface.h"

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/positioning/smoothing/AnimationThread.h"
#include "shared/vxcc/state/VXEngineState.h"

// Looking the record up has a side effect: the first call of any setter, VX_StopAnimation
// included, switches position smoothing on.
AnimationThread* mapViewAnimationRecord() {
  VXEngineState& state = VXEngineState::instance();
  if (!state.initialized.load() || state.matcher == nullptr || state.viewState == nullptr) {
    return nullptr;
  }
  if (AnimationThread* record = state.matcher->animationThread()) {
    return record;
  }
  return state.matcher->usePositionSmoothing(true, *state.viewState);
}

void VX_SetAutoZoom(int on) {
  vxApiLog("VX_SetAutoZoom %d", on);
  if (AnimationThread* record = mapViewAnimationRecord()) {
    record->autoZoom.store(on != 0);
  }
}

void VX_StopAnimation(int channel) {
  vxApiLog("VX_StopAnimation %d", channel);
  if (AnimationThread* record = mapViewAnimationRecord()) {
    record->smoother.stopAnimation(channel, 1);
  }
}

void VX_DisableAnimationNotify(int channel, int disable) {
  vxApiLog("VX_DisableAnimationNotify %d", channel);
  if (AnimationThread* record = mapViewAnimationRecord()) {
    record->smoother.disableAnimationNotify(channel, disable);
  }
}

void VX_SetInertiaDeceleration(int channel, float deceleration) {
  vxApiLog("VX_SetInertiaDeceleration %d %f", channel, static_cast<double>(deceleration));
  if (AnimationThread* record = mapViewAnimationRecord()) {
    record->smoother.setInertiaDeceleration(channel, deceleration);
  }
}

// Logs nothing; the record's setter decides whether any band is usable, and a missing record also
// gives 0.
int VX_SetZoomLevelsForSpeed(const std::vector<VXZoomLevelsForSpeed>& levels) {
  AnimationThread* record = mapViewAnimationRecord();
  return record != nullptr && record->setZoomLevelsForSpeed(levels) ? 1 : 0;
}

void VX_SetInitialSpeedFactor(int channel, float factor) {
  vxApiLog("VX_SetInitialSpeedFactor %d %f", channel, static_cast<double>(factor));
  if (AnimationThread* record = mapViewAnimationRecord()) {
    record->touch.setInitialSpeedFactor(channel, factor);
  }
}

void VX_NotifyPositionTouch(int x, int y, int phase) {
  vxApiLog("VX_NotifyPositionTouch %d %d %d", x, y, phase);
  // Phases outside 0..2 are dropped before the record is looked up, so a bad phase never switches
  // smoothing on.
  if (phase < 0 || phase > 2) {
    return;
  }
  if (AnimationThread* record = mapViewAnimationRecord()) {
    record->touch.notifyPositionTouch(x, y, phase);
  }
}

void VX_NotifyTargetTouch(int kind, float value, int phase) {
  vxApiLog("VX_NotifyTargetTouch %d %f %d", kind, static_cast<double>(value), phase);
  // The same phase check as for position touches, applied before the record lookup.
  if (phase < 0 || phase > 2) {
    return;
  }
  if (AnimationThread* record = mapViewAnimationRecord()) {
    record->touch.notifyTargetTouch(kind, value, phase);
  }
}
