#pragma once

#include <memory>

#include "platform/runloop/MainLoop.h"

namespace platform::bench {

// The benchmarks run on one thread, which is the main thread.
inline void bindMainThread() {
  MainLoop::bindToCurrentThread();
}

inline void pump() {
  for (int turn = 0; turn < 100 && MainLoop::runOnce() > 0; ++turn) {
  }
}

}  // namespace platform::bench
