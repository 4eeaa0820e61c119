#pragma once

#include <optional>
#include <string>

#include "TSMapsFramework/TSMaps/Common/geometry/TSCoordinate.h"

// Writes the device's positions to log files through the engine. One shared instance with
// no state of its own: the engine keeps the logs, the device's in its slot 0 and the
// simulated drive's in slot 2.
class TSPositionsLoggingService {
 public:
  // A text position log with a companion log of the simulated drive.
  static constexpr int kLoggingTypeTextWithSimulation = 0;
  static constexpr int kLoggingTypeGpx = 1;
  // Any other type: a text position log alone.

  static TSPositionsLoggingService& sharedInstance();

  TSPositionsLoggingService(const TSPositionsLoggingService&) = delete;
  TSPositionsLoggingService& operator=(const TSPositionsLoggingService&) = delete;

  // Logs into the path with the extension "gpx" for a GPX log, "log" otherwise, replacing the
  // running log. The text log with simulation first restarts the companion "<path>.logsim"
  // in slot 2. No path answers false.
  bool startLoggingPositionsToFileAtPath(const std::optional<std::string>& path,
                                         int loggingType);
  // The coordinate's place, altitude, name and description, stamped by the engine when it
  // is written.
  bool addWaypointToCurrentLoggingFile(const TSCoordinate& coordinate);
  // These act on the device's log only; the companion runs on until the next start with
  // simulation stops it.
  bool pauseLoggingPositions();
  bool resumeLoggingPositions();
  bool stopLoggingPositions();

 private:
  TSPositionsLoggingService() = default;
};
