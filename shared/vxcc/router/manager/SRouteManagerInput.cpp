/*
 * Restores the input to its defaults, keeping the unique id when autoUniqueId is set.
 */
#include "shared/vxcc/router/manager/SRouteManagerInput.h"

void SRouteManagerInput::reset() {
  SRouteSolverInput::reset();
  trackPoints.clear();
  trackValues.clear();
  positionX = 0;
  positionY = 0;
  matchedSegment.reset();
  referenceItemIndex = -1;
  if (!autoUniqueId) {
    uniqueId = -1;
  }
}
