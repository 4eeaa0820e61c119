/*
 * Wraps the floating-car data collector for the host. Setting and lifecycle calls are logged and
 * forwarded, VX_EnableFcd builds or destroys the collector on demand, and the trip-started
 * callback is stored in its slot through setInterfaceCallback.
 */
#include "shared/vxcc/interface/data/VXFcdInterface.h"

#include "shared/vxcc/base/callbacks/VXCallbackSetters.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/fcd/VXFcd.h"

void VX_SetFcdParameters(const VXFcdInitParams& parameters) {
  vxApiLog("VX_SetFcdParameters");
  VXFcd_SetParameters(parameters);
}

void FCD_SetOnline(int online) {
  vxApiLog("FCD_SetOnline %d", online);
  VXFcd_SetOnline(online);
}

void FCD_Finalize() {
  vxApiLog("FCD_Finalize");
  VXFcd_Finalize();
}

void FCD_UpdateUrl() {
  vxApiLog("FCD_UpdateUrl");
  UpdateFcdUrl();
}

int VX_EnableFcd(int enable) {
  vxApiLog("VX_EnableFcd %d", enable);
  // Only exactly 1 enables: 0, 2 and -1 all destroy the collector.
  if (enable != 1) {
    VXFcd_Destroy();
    return 1;
  }
  // An existing collector is kept, so repeated enables never rebuild it.
  if (VXFcd_Collector() != nullptr) {
    return 1;
  }
  if (VXFcd_Initialize() != 1) {
    return 0;
  }
  // A freshly built collector is told the HTTP manager's current online state at once.
  VXFcd_SetOnline(tessara::HTTP::HttpManager::getInstance().isOnline() ? 1 : 0);
  return 1;
}

void VX_SetDeviceOrientation(int orientation) {
  vxApiLog("VX_SetDeviceOrientation");
  VXFcd_SetDeviceOrientation(orientation);
}

void VX_SetFcdTripStartedCallback(VXFcdTripStartedCallback callback) {
  setInterfaceCallback("VX_SetFcdTripStartedCallback", kFcdTripStartedSlot, callback);
}
