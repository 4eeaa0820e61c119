/*
 * Logging wrappers that pass floating-car data settings and lifecycle calls straight to the VXFcd
 * functions, without checking the engine state.
 */
#include "shared/vxcc/interface/VXFcdInterface.h"

#include "shared/vxcc/base/VXApiLog.h"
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
