// Arbitrary bytes as a text position log, read line by line to its end: every position read
// lies on the globe with a course, speed and accuracy that are numbers (-1 when none), and the
// reads end.

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "shared/vxcc/positioning/records/PositionLogger.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "position log property broken: %s\n", what);
  std::abort();
}

// The log reads a path: the bytes go into a file in memory, opened again through its
// descriptor for each input.
int memoryFile() {
  static const int descriptor = memfd_create("position_log", 0);
  if (descriptor < 0) {
    fail("no file in memory");
  }
  return descriptor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int descriptor = memoryFile();
  if (ftruncate(descriptor, 0) != 0 ||
      pwrite(descriptor, data, size, 0) != static_cast<ssize_t>(size)) {
    fail("the input was not written");
  }
  PositionLogger log("/proc/self/fd/" + std::to_string(descriptor), BaseLogger::Read);
  if (!log.open()) {
    fail("the log did not open");
  }
  GpsPosition position;
  // Each read takes at least one byte, or finds the end and closes the log.
  for (size_t reads = 0; log.file() != nullptr; ++reads) {
    if (reads > size + 1) {
      fail("the reads do not end");
    }
    if (!log.readPosition(position)) {
      continue;
    }
    if (!isOnGlobe(position.latitude, position.longitude)) {
      fail("a position off the globe");
    }
    if (!std::isfinite(position.course) || !std::isfinite(position.speed) ||
        !std::isfinite(position.accuracy)) {
      fail("a course, speed or accuracy that is no number");
    }
  }
  return 0;
}
