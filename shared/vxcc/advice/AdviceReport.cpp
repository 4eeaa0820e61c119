/*
 * Hands one gathered report to the new-advice callback, turning its flag into 1 or 0.
 */
#include "shared/vxcc/advice/AdviceReport.h"

#include "shared/vxcc/advice/VXAdviceCallbacks.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"

void sendToNewAdviceSlot(const AdviceReport& report) {
  VXCallbackRegistry::instance().invoke<VXSignalNewAdviceCallback>(
      kSignalNewAdviceSlot, report.tokens, report.flag ? 1 : 0, report.text);
}
