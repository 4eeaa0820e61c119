/*
 * Hands background-texture loads from the engine's texture threads to the renderer. Each entry
 * point logs its two pointers and returns while the engine is not initialised or has no renderer.
 * Otherwise it passes both pointers unchanged to the renderer's load request. The trampolines
 * forward their two arguments in the same order to the matching entry point.
 */
#include "shared/vxcc/interface/style/VXTextureInterface.h"

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"

void VX_LoadWorldTextures(void* tileKey, void* image) {
  vxApiLog("VX_LoadWorldTextures %p %p", tileKey, image);
  VXEngineState& state = VXEngineState::instance();
  if (!state.initialized.load()) {
    return;
  }
  if (MapRenderer* renderer = state.renderer) {
    renderer->requestWorldTexturesLoad(tileKey, image);
  }
}

void VX_LoadEarthTextures(void* record, void* pixels) {
  vxApiLog("VX_LoadEarthTextures %p %p", record, pixels);
  VXEngineState& state = VXEngineState::instance();
  if (!state.initialized.load()) {
    return;
  }
  if (MapRenderer* renderer = state.renderer) {
    renderer->requestEarthTexturesLoad(record, pixels);
  }
}

void worldTexturesTrampoline(void* loader, void* context) {
  VX_LoadWorldTextures(loader, context);
}

void earthTexturesTrampoline(void* loader, void* context) {
  VX_LoadEarthTextures(loader, context);
}
