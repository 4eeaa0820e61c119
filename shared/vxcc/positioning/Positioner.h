#pragma once

#include <memory>

#include "shared/vxcc/base/log/BaseLogger.h"

// What every position source has in common; here the log of the positions it produces.
// Destroying a source closes and deletes its log.
struct Positioner {
  // New positions of this source are written to `logger`, unless paused.
  bool loggingOn = false;
  bool loggingPaused = false;
  std::unique_ptr<BaseLogger> logger;
};
