/*
 * Gives the one process-wide FrameCounters, created on first call.
 */
#include "shared/vxcc/interface/state/FrameCounters.h"

FrameCounters& FrameCounters::instance() {
  static FrameCounters counters;
  return counters;
}
