/*
 * Keeps the traffic side's hook in an atomic. A report loads it once, so an unregister running at
 * the same time either lets that call through or skips it.
 */
#include "shared/vxcc/data/downloads/TrafficDictionaryStored.h"

#include <atomic>

namespace {

std::atomic<TrafficDictionaryStoredHook> registeredHook{nullptr};

}  // namespace

void setTrafficDictionaryStoredHook(TrafficDictionaryStoredHook hook) {
  registeredHook.store(hook);
}

void reportTrafficDictionaryStored() {
  const TrafficDictionaryStoredHook hook = registeredHook.load();
  if (hook != nullptr) {
    hook();
  }
}
