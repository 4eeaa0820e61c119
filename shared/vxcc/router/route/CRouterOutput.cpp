/*
 * Implements what routes and reachable areas share. setInput keeps the input and widens the
 * Mercator box, while reset clears status and box and, in mode 1, the input. setStatus keeps the
 * api code in step with the status, and getGeoBoundingBox converts the box to degrees.
 */
#include "shared/vxcc/router/route/CRouterOutput.h"

#include "shared/vxcc/router/vocabulary/RouteApiCode.h"

CRouterOutput::CRouterOutput(int32_t id) : uniqueId(id) {}

int32_t CRouterOutput::setInput(const SRouteSolverInput& newInput) {
  // The box is only widened here; reset empties it.
  mercBBox.add({newInput.startMercator[0], newInput.startMercator[1]});
  if (getOutputType() == kRouteOutput) {
    mercBBox.add({newInput.destinationMercator[0], newInput.destinationMercator[1]});
  }
  input = newInput;
  hasInput = true;
  return 0;
}

void CRouterOutput::reset(int32_t mode) {
  if (mode == 1) {
    mapVersion = 0;
    source = kSourceNone;
    input.reset();
    hasInput = false;
  }
  apiCode = kUnsetApiCode;
  status = eUNDEFINED_STATUS;
  mercBBox = {};
}

std::array<float, 4> CRouterOutput::getGeoBoundingBox() const {
  const vec2<double> westNorth = mercatorToGPS(mercBBox.minimum.x, mercBBox.minimum.y);
  const vec2<double> eastSouth = mercatorToGPS(mercBBox.maximum.x, mercBBox.maximum.y);
  return {static_cast<float>(westNorth.x), static_cast<float>(eastSouth.y),
          static_cast<float>(eastSouth.x), static_cast<float>(westNorth.y)};
}

void CRouterOutput::setStatus(RouteStatus newStatus) {
  status = newStatus;
  // Setting status through this method keeps apiCode consistent with it.
  apiCode = resultClassToApiCode(routeStatusToResultClass(newStatus));
}
