/*
 * Builds positions: each constructor stamps a time in microseconds since the epoch, either now or
 * as given, along with its local time text, and the fix constructors derive the Mercator x and y
 * from longitude and latitude. Two helpers check raw values from outside the engine before they
 * become positions.
 */
#include "shared/vxcc/positioning/records/GpsPosition.h"

#include <sys/time.h>

#include <cmath>
#include <ctime>

#include "shared/vxcc/base/projection/Mercator.h"

namespace {

int64_t microsecondsNow() {
  timeval now{};
  gettimeofday(&now, nullptr);
  // Example: 1.5 s after the epoch gives 1 * 1000000 + 500000 = 1500000.
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
}

}  // namespace

std::string GpsPosition::timeTextOf(int64_t time) {
  // Integer division drops the fraction of a second; if localtime_r fails, the text stays empty.
  const std::time_t seconds = static_cast<std::time_t>(time / 1000000);
  std::tm local{};
  char text[32] = "";
  if (localtime_r(&seconds, &local) != nullptr) {
    std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local);
  }
  return text;
}

GpsPosition::GpsPosition() : time(microsecondsNow()), timeText(timeTextOf(time)) {}

GpsPosition::GpsPosition(double latitudeDegrees, double longitudeDegrees, double courseDegrees,
                         double speedMetres, double accuracyMetres)
    : GpsPosition(latitudeDegrees, longitudeDegrees, courseDegrees, speedMetres, accuracyMetres,
                  microsecondsNow()) {}

GpsPosition::GpsPosition(double latitudeDegrees, double longitudeDegrees, double courseDegrees,
                         double speedMetres, double accuracyMetres, int64_t fixTime)
    : longitude(longitudeDegrees),
      latitude(latitudeDegrees),
      course(courseDegrees),
      speed(speedMetres),
      accuracy(accuracyMetres),
      time(fixTime),
      timeText(timeTextOf(fixTime)) {
  const vec2<double> mercator = gpsToMercator(longitude, latitude);
  // The Mercator coordinates are truncated toward zero to integers.
  x = static_cast<int32_t>(mercator.x);
  y = static_cast<int32_t>(mercator.y);
}

bool isOnGlobe(double latitude, double longitude) {
  return std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90.0 &&
         std::fabs(longitude) <= 180.0;
}

double finiteOrNone(double value) {
  // Example: NaN, +inf or -inf each become -1, the value for none.
  return std::isfinite(value) ? value : -1.0;
}
