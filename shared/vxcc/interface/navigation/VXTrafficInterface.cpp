#include "shared/vxcc/interface/navigation/VXTrafficInterface.h"

#include "shared/vxcc/base/log/VXApiLog.h"

bool VX_GetTrafficIncidentPOI(double screenX, double screenY, int32_t /*visibleOnly*/,
                              VXTrafficIncidentInfo& /*incident*/, double /*radius*/) {
  vxApiLog("VX_GetTrafficIncidentPOI %g %g", screenX, screenY);
  return false;
}

bool VX_GetTrafficIncidentPOIByPos(double mercatorX, double mercatorY, int32_t /*visibleOnly*/,
                                   VXTrafficIncidentInfo& /*incident*/, double /*radius*/) {
  vxApiLog("VX_GetTrafficIncidentPOIByPos %g %g", mercatorX, mercatorY);
  return false;
}

void VX_SetTrafficIncidentsZoomThreshold(int32_t useGivenZoom, uint32_t minZoom) {
  vxApiLog("VX_SetTrafficIncidentsZoomThreshold %d MinZoom = %d", useGivenZoom,
           static_cast<int>(minZoom));
}

void VX_SetTrafficRouting(int32_t mode) {
  vxApiLog("VX_SetTrafficRouting %d", mode);
}
