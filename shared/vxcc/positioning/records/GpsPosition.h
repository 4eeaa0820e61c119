#pragma once

#include <cstdint>
#include <string>

// A position as positioning hands it around: the device's fix with its Mercator
// place (derived from longitude and latitude, never given) and its time.
struct GpsPosition {
  // The world centre, no course, speed or accuracy, now.
  GpsPosition();
  // A reported fix at the current time.
  GpsPosition(double latitude, double longitude, double course, double speed, double accuracy);
  // A logged fix at its logged time (microseconds since the epoch).
  GpsPosition(double latitude, double longitude, double course, double speed, double accuracy,
              int64_t time);

  int32_t x = 1 << 24;
  int32_t y = 1 << 24;
  double longitude = 0.0;
  double latitude = 0.0;
  // Degrees clockwise from north; -1 when the device gives none.
  double course = -1.0;
  // Metres per second; -1 when the device gives none.
  double speed = -1.0;
  // Horizontal accuracy in metres; -1 when the device gives none.
  double accuracy = -1.0;
  bool advanced = false;
  int64_t time = 0;
  // The time in local time, "%d.%m.%Y %H:%M:%S".
  std::string timeText;

  // The time text of a time in microseconds since the epoch.
  static std::string timeTextOf(int64_t time);
};

// A place Mercator can hold: a finite latitude and longitude within ±90 and ±180 degrees.
bool isOnGlobe(double latitude, double longitude);

// A course, speed or accuracy from outside the engine: one that is not finite reads as -1
// (none), so that no later conversion to an integer meets it.
double finiteOrNone(double value);
