#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"

VXRedrawFlags& VXRedrawFlags::instance() {
  // Never destroyed: engine threads may still raise it during exit.
  static VXRedrawFlags* flags = new VXRedrawFlags();
  return *flags;
}
