/*
 * Names the slots that engine code may fill itself; setEngineInternalCallback refuses all others.
 */
#include "shared/vxcc/base/callbacks/VXCallbackSetters.h"

bool isEngineInternalSlot(std::size_t slot) {
  switch (slot) {
    case 9:
    case 12:
    case 14:
    case 18:
    case 23:
    case 24:
    case 35:
      return true;
    default:
      return false;
  }
}
