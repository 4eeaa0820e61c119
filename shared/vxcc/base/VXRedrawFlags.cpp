/*
 * Returns one function-local static built on first call and shared process-wide.
 */
#include "shared/vxcc/base/VXRedrawFlags.h"

VXRedrawFlags& VXRedrawFlags::instance() {
  static VXRedrawFlags flags;
  return flags;
}
