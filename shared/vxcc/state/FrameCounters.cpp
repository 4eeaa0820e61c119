/*
 * One process-wide counter set, built on first use.
 */
#include "shared/vxcc/state/FrameCounters.h"

FrameCounters& FrameCounters::instance() {
  static FrameCounters counters;
  return counters;
}
