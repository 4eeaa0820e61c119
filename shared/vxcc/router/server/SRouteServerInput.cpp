/*
 * Resets the server input: the solver input is reset, then the reference routes are dropped.
 */
#include "shared/vxcc/router/server/SRouteServerInput.h"

void SRouteServerInput::reset() {
  SRouteSolverInput::reset();
  contextRecords.clear();
}
