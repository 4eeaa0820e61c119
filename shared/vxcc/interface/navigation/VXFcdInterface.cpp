#include "shared/vxcc/interface/navigation/VXFcdInterface.h"

#include "shared/vxcc/base/log/VXApiLog.h"
#include "shared/vxcc/fcd/VXFcd.h"

void FCD_Navigate(int mode) {
  vxApiLog("FCD_Navigate %d", mode);
}

void FCD_AddPosition(double /*longitude*/, double /*latitude*/, double /*course*/,
                     double /*speed*/, double /*horizontalAccuracy*/,
                     double /*verticalAccuracy*/, double /*altitude*/) {
  vxApiLog("FCD_AddPosition");
}

void FCD_AddBarometerData(double /*relativeAltitude*/) {
  vxApiLog("FCD_AddBarometerData");
}
