/*
 * Never freed, so locking still works while statics are destroyed.
 */
#include "shared/vxcc/state/MapDataMutex.h"

std::mutex& mapDataMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}
