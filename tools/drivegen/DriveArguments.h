#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A place given on the command line as "LON,LAT" in degrees.
struct GivenPoint {
  double longitude = 0.0;
  double latitude = 0.0;
};

// What one drive is asked for.
struct DriveArguments {
  // 13.04.2015 12:00:00 UTC, the day of the sample map version.
  static constexpr int64_t kDefaultStartTime = 1428926400000000;

  std::string mapFolder;
  std::string outPrefix;
  // --from, each --via in order, --to.
  std::vector<GivenPoint> stops;
  // Metres per second.
  double speed = 12.0;
  // Seconds between fixes.
  double interval = 1.0;
  // The fixes' position noise, σ in metres.
  double noise = 4.0;
  uint64_t seed = 1;
  // Microseconds since the epoch of the first fix.
  int64_t startTime = kDefaultStartTime;
  // Fixes hold the last position before a tunnel while the car is in it.
  bool holdInTunnels = false;
};

// Reads the arguments after the program name. False with `problem` naming the argument that
// is unknown, missing, repeated, malformed or out of range.
bool parseDriveArguments(const std::vector<std::string>& arguments, DriveArguments& drive,
                         std::string& problem);

// The usage lines.
const char* driveUsage();
