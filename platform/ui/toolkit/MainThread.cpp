/*
 * In debug builds, aborts with the caller's name when called off the main thread; in release
 * builds the check is compiled away.
 */
#include "platform/ui/toolkit/MainThread.h"

#include <cstdio>
#include <cstdlib>

#include "platform/runloop/MainLoop.h"

namespace platform {

void requireMainThread([[maybe_unused]] const char* where) {
#ifndef NDEBUG
  if (!MainLoop::isMainThread()) {
    std::fprintf(stderr, "UI toolkit: %s called off the main thread\n", where);
    std::abort();
  }
#endif
}

}  // namespace platform
