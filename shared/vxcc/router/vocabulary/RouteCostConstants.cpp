/*
 * Returns the single process-wide record, built with its default values on the first call.
 */
#include "shared/vxcc/router/vocabulary/RouteCostConstants.h"

RouteCostConstants& routeCostConstants() {
  static RouteCostConstants constants;
  return constants;
}
