#pragma once

#include <cstddef>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/log/VXApiLog.h"

// Shared body of every VX_Set...Callback function: the API line "<setter> %p",
// then the pointer stored under the slot's mutex. A null pointer unregisters.
template <typename Fn>
void setInterfaceCallback(const char* setterName, std::size_t slot, Fn callback) {
  vxApiLog("%s %p", setterName, reinterpret_cast<void*>(callback));
  VXCallbackRegistry::instance().set(slot, callback);
}

// The slots that no VX_ setter reaches (9, 12, 14, 18, 23, 24, 35).
bool isEngineInternalSlot(std::size_t slot);

// Lets engine code install a callback in a slot without an interface setter, under
// the slot's mutex. Any other slot belongs to the host and is refused (false).
template <typename Fn>
bool setEngineInternalCallback(std::size_t slot, Fn callback) {
  if (!isEngineInternalSlot(slot)) {
    return false;
  }
  VXCallbackRegistry::instance().set(slot, callback);
  return true;
}
