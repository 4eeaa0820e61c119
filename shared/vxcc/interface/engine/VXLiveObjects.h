#pragma once

#include "shared/vxcc/state/VXEngineState.h"

// The engine objects a flat-interface function may hand over to: null while the engine (or
// its matcher) is not up.

// The renderer of an initialised engine.
inline MapRenderer* initializedRenderer() {
  VXEngineState& state = VXEngineState::instance();
  return state.initialized.load() ? state.renderer : nullptr;
}

// The matcher between VX_Initialize creating it and VX_Finalize stopping it.
inline MapMatcher* presentMatcher() {
  VXEngineState& state = VXEngineState::instance();
  return state.matcherCreated ? state.matcher : nullptr;
}
