#pragma once

#include <string>

#include "shared/vxcc/base/log/BaseLogger.h"

// The text position log: one line per position, "%f %f, %f, %f, %f, %lld, %s" with
// latitude, longitude, course, speed, accuracy, the time in microseconds and its local
// time text. Position sources write it while logging; the replay source reads it back.
class PositionLogger : public BaseLogger {
 public:
  PositionLogger(std::string path, int32_t mode) : BaseLogger(std::move(path), mode) {}

  // Appends one line and flushes it; false when no file is open or the log is read.
  bool writePosition(const GpsPosition& position) override;
  // The next logged position, with its place and time text computed afresh. At the end
  // of the file the log closes and answers false from then on. A line without a comma,
  // whose six numbers do not all parse, or whose place is not finite or off the globe,
  // answers false and is skipped. A course, speed or accuracy that is not finite reads as -1.
  bool readPosition(GpsPosition& position) override;
};
