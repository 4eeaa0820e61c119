/*
 * Hands out one process-wide mutex, allocated once and never deleted.
 */
#include "shared/vxcc/interface/state/MapDataMutex.h"

std::mutex& mapDataMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}
