#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "shared/vxcc/base/log/BaseLogger.h"
#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "shared/vxcc/positioning/records/VXLogWaypoint.h"

// What every position source has in common: whether the matcher selected it, its newest
// position, and the log of the positions it produces. Destroying a source closes and
// deletes its log.
struct Positioner {
  // New positions of this source are written to `logger`, unless paused. The source writes
  // on its own thread while the host starts, pauses and stops the log on another, so the
  // three fields are read and written under loggingLock only.
  bool loggingOn = false;
  bool loggingPaused = false;
  std::unique_ptr<BaseLogger> logger;
  std::mutex loggingLock;
  // The matcher selected this source; written under matcherLock, read by the source's
  // writer on its own thread.
  std::atomic<bool> active{false};
  // A replay or simulation was started and not stopped; the real source never sets it.
  std::atomic<bool> running{false};
  // The newest position, at (0, 0) once taken; under positionLock.
  GpsPosition latest;
  std::mutex positionLock;
  // 1 when the file of the last replay start is a GPX file.
  int32_t gpxFile = 0;

  // Writes a position this source produced to its log while logging is on and not paused;
  // every write of a source's log goes through here.
  void logPosition(const GpsPosition& position);

  // Positions produced while paused are not written; true also without a log.
  bool pauseLogging();
  // Ends the pause and starts a new segment of the log (a GPX track segment); true also
  // without a log.
  bool resumeLogging();
  // The log's answer; false while not logging.
  bool addLogWaypoint(const VXLogWaypoint& waypoint);
  // Closes and deletes the log, answering whether it closed; false while not logging.
  bool stopLogging();
};

// The source's newest position, taken: the source then holds no new position until it gets
// one, so each position reaches the matcher once.
GpsPosition takeSourcePosition(Positioner& source);
