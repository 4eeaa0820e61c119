#include "shared/vxcc/positioning/records/PositionLogStart.h"

#include "shared/vxcc/positioning/records/GPXLogger.h"
#include "shared/vxcc/positioning/records/PositionLogger.h"

namespace {

bool hasGpxExtension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  return dot != std::string::npos && path.compare(dot + 1, std::string::npos, "gpx") == 0;
}

}  // namespace

bool startPositionLogger(Positioner& source, const std::string& path) {
  source.loggingOn = false;
  if (source.logger != nullptr) {
    source.logger->close();
    source.logger.reset();
  }
  if (hasGpxExtension(path)) {
    source.logger = std::make_unique<GPXLogger>(path, BaseLogger::Write);
  } else {
    source.logger = std::make_unique<PositionLogger>(path, BaseLogger::Write);
  }
  source.loggingOn = source.logger->open();
  return source.loggingOn;
}
