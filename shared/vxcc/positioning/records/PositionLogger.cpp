/*
 * Writes and reads the text position log, one line per position, through the BaseLogger's file.
 * Reading parses a line and builds the position anew through its constructor, so its Mercator
 * place and time text are derived rather than read.
 */
#include "shared/vxcc/positioning/records/PositionLogger.h"

#include <cstring>

#include "shared/vxcc/positioning/records/GpsPosition.h"

namespace {

// Longer lines are read as several.
constexpr int kLineBufferSize = 256;

}  // namespace

bool PositionLogger::writePosition(const GpsPosition& position) {
  if (file() == nullptr || mode() == Read) {
    return false;
  }
  const std::string timeText = GpsPosition::timeTextOf(position.time);
  // A course, speed or accuracy of -1 is written as -1.000000 and reads back as -1.
  fprintf(file(), "%f %f, %f, %f, %f, %lld, %s\n", position.latitude, position.longitude,
          position.course, position.speed, position.accuracy, static_cast<long long>(position.time),
          timeText.c_str());
  // Each line is flushed at once, so the file holds every position written so far even before it
  // closes.
  fflush(file());
  return true;
}

bool PositionLogger::readPosition(GpsPosition& position) {
  if (file() == nullptr) {
    return false;
  }
  char line[kLineBufferSize];
  if (fgets(line, sizeof line, file()) == nullptr) {
    // Closing at end of file makes every later call stop at the null file check.
    close();
    return false;
  }
  double latitude = 0.0;
  double longitude = 0.0;
  double course = 0.0;
  double speed = 0.0;
  double accuracy = 0.0;
  long long time = 0;
  const int parsed = sscanf(line, "%lf %lf, %lf, %lf, %lf, %lld", &latitude, &longitude, &course,
                            &speed, &accuracy, &time);
  // The time text after the sixth number is not parsed; the constructor rebuilds it from the time.
  if (std::strrchr(line, ',') == nullptr || parsed != 6 || !isOnGlobe(latitude, longitude)) {
    return false;
  }
  position = GpsPosition(latitude, longitude, finiteOrNone(course), finiteOrNone(speed),
                         finiteOrNone(accuracy), time);
  return true;
}
