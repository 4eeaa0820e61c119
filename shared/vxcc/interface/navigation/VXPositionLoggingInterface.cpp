#include "shared/vxcc/interface/navigation/VXPositionLoggingInterface.h"

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/interface/engine/VXLiveObjects.h"
#include "shared/vxcc/positioning/MapMatcher.h"
#include "shared/vxcc/positioning/records/PositionLogStart.h"

namespace {

// The source whose log the host controls: the real GPS source (0) or the route simulation
// (2); null for any other source or without the matcher.
Positioner* loggingSource(int source) {
  MapMatcher* matcher = presentMatcher();
  if (matcher == nullptr) {
    return nullptr;
  }
  switch (source) {
    case 0:
      return &matcher->realPositioner();
    case 2:
      return &matcher->routePositioner();
    default:
      return nullptr;
  }
}

}  // namespace

bool VX_StartLoggingPositions(const char* path, int source) {
  vxApiLog("VX_StartLoggingPositions %s %d", path != nullptr ? path : "NULL", source);
  Positioner* positioner = loggingSource(source);
  // No path is a file that cannot be opened: the running log ends all the same.
  return positioner != nullptr && startPositionLogger(*positioner, path != nullptr ? path : "");
}

bool VX_PauseLoggingPositions(int source) {
  vxApiLog("VX_PauseLoggingPositions %d", source);
  Positioner* positioner = loggingSource(source);
  return positioner != nullptr && positioner->pauseLogging();
}

bool VX_ResumeLoggingPositions(int source) {
  vxApiLog("VX_ResumeLoggingPositions %d", source);
  Positioner* positioner = loggingSource(source);
  return positioner != nullptr && positioner->resumeLogging();
}

bool VX_AddPOILoggingPositions(const VXLogWaypoint& waypoint, int source) {
  vxApiLog("VX_AddPOILoggingPositions %d", source);
  Positioner* positioner = loggingSource(source);
  return positioner != nullptr && positioner->addLogWaypoint(waypoint);
}

bool VX_StopLoggingPositions(int source) {
  vxApiLog("VX_StopLoggingPositions %d", source);
  Positioner* positioner = loggingSource(source);
  return positioner != nullptr && positioner->stopLogging();
}
