/*
 * Holds the engine's single state record, built on first use and never freed. destroy frees the
 * owned objects in a fixed order and nulls their fields, so anyObjectBuilt reports false again
 * afterwards unless an area object is left behind.
 */
#include "shared/vxcc/state/VXEngineState.h"

#include "shared/vxcc/state/GLObjectList.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"

VXEngineState& VXEngineState::instance() {
  static VXEngineState* state = new VXEngineState();
  return *state;
}

bool VXEngineState::anyObjectBuilt() const {
  return mapAccess != nullptr || renderer != nullptr || matcher != nullptr ||
         viewState != nullptr || customPoiLayer != nullptr || tracksManager != nullptr ||
         !styles.empty() || routeManager != nullptr || mapSearch != nullptr ||
         travelGuideManager != nullptr || glObjects != nullptr;
}

void VXEngineState::destroy(AreaObjectRelease releaseAreaObjects) {
  // Called unconditionally, so the caller must always pass a function.
  releaseAreaObjects(*this);
  if (glObjects != nullptr) {
    glObjects->destroy();
    delete glObjects;
    glObjects = nullptr;
  }
  delete shaderSetup;
  shaderSetup = nullptr;
  for (auto& entry : styles) {
    delete entry.second;
  }
  styles.clear();
  currentStyle.store(nullptr);
  // Zeroed heights make the next use of each font size measure it again.
  labelCapHeights.fill(0);
}
