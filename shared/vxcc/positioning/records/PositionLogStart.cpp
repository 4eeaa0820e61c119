/*
 * Replaces a source's position log with a new one whose kind follows the file extension, all under
 * the source's logging lock.
 */
#include "shared/vxcc/positioning/records/PositionLogStart.h"

#include "shared/vxcc/positioning/records/GPXLogger.h"
#include "shared/vxcc/positioning/records/PositionLogger.h"

namespace {

bool hasGpxExtension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  // Example: "trip.gpx" matches; "trip.GPX" and "trip.gpx.bak" do not, and a path without a dot
  // gets the text log.
  return dot != std::string::npos && path.compare(dot + 1, std::string::npos, "gpx") == 0;
}

}  // namespace

bool startPositionLogger(Positioner& source, const std::string& path) {
  std::lock_guard guard(source.loggingLock);
  // Logging goes off before the swap, so a failed open leaves it off.
  source.loggingOn = false;
  source.loggingPaused = false;
  if (source.logger != nullptr) {
    source.logger->close();
  }
  if (hasGpxExtension(path)) {
    source.logger = std::make_unique<GPXLogger>(path, BaseLogger::Write);
  } else {
    source.logger = std::make_unique<PositionLogger>(path, BaseLogger::Write);
  }
  source.loggingOn = source.logger->open();
  if (!source.loggingOn) {
    // A log that failed to open is dropped rather than kept.
    source.logger.reset();
  }
  return source.loggingOn;
}
