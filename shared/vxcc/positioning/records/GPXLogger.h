#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/base/log/BaseLogger.h"
#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "shared/vxcc/positioning/records/VXLogWaypoint.h"

// The GPX 1.0 position log. While writing it keeps the trip's positions (one list per
// track segment) and waypoints in memory and writes the whole file when it closes, so
// nothing reaches the file before then.
class GPXLogger : public BaseLogger {
 public:
  // Opens nothing.
  GPXLogger(std::string path, int32_t mode);
  // Writes out what is buffered, as close does.
  ~GPXLogger() override;

  // A time of 0 becomes the current time.
  bool addWaypoint(const VXLogWaypoint& waypoint) override;
  bool writePosition(const GpsPosition& position) override;
  // Writes out what an earlier open buffered, then opens the file (write mode empties it).
  bool open() override;
  // Writes the buffer out when writing, then closes; false when no file was open.
  bool close() override;
  // A pause ends the track segment; a segment without positions is not split again.
  void newSegment() override;
  // Reading GPX files is not offered yet: nothing is ever read.
  bool readPosition(GpsPosition& position) override;

  std::vector<VXLogWaypoint> waypoints;
  std::vector<std::vector<GpsPosition>> segments;

 private:
  void writeBuffer();
};
