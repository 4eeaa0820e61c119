#pragma once

#include <cstdint>

// One loaded map version. Slot 0 holds the newest version, the current one; a slot
// past the loaded count holds version 0 and names nothing.
struct MapVersionSlot {
  uint32_t version = 0;
};
