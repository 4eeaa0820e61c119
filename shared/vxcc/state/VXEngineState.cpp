#include "shared/vxcc/state/VXEngineState.h"

VXEngineState& VXEngineState::instance() {
  static VXEngineState* state = new VXEngineState();
  return *state;
}
