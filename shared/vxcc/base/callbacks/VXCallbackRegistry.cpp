/*
 * Provides the registry's non-template queries. isSet reads one slot under its own mutex. clearAll
 * nulls every slot except the style-parse slot, locking one slot at a time.
 */
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"

VXCallbackRegistry& VXCallbackRegistry::instance() {
  // Never destroyed: the exit-time finalisation and engine threads may still report.
  static VXCallbackRegistry* registry = new VXCallbackRegistry();
  return *registry;
}

// A slot number outside the table reads as unset instead of indexing past the array.
bool VXCallbackRegistry::isSet(std::size_t slot) {
  if (slot >= kSlotCount) {
    return false;
  }
  VXCallbackSlot& target = slots_[slot];
  std::lock_guard lock(target.mutex);
  return target.callback != nullptr;
}

void VXCallbackRegistry::clearAll() {
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    if (slot == kParseStyleCompleteSlot) {
      continue;
    }
    std::lock_guard lock(slots_[slot].mutex);
    slots_[slot].callback = nullptr;
  }
}
