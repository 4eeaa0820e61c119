/*
 * Reads command-line options in option and value pairs into a DriveArguments, storing each value
 * as soon as it is read and checking it against fixed bounds. Every option except --via may appear
 * only once, and --map, --out, --from and --to are required. The stops are assembled only after
 * all pairs pass: from, then each via, then to. On failure `drive` may already hold some of the
 * values.
 */
#include "tools/drivegen/DriveArguments.h"

#include <charconv>
#include <cmath>

namespace {

// Bounds that keep a drive's fix count and times sane.
constexpr double kMinSpeed = 0.1;
// The bounds are inclusive, checked through readBounded.
constexpr double kMaxSpeed = 100.0;
constexpr double kMinInterval = 0.1;
constexpr double kMaxInterval = 3600.0;
constexpr double kMaxNoise = 1000.0;
constexpr std::size_t kMaxVias = 100;
// 01.01.2100 00:00:00 UTC.
constexpr int64_t kLatestStartTime = 4102444800000000;

// The whole text as a finite number.
bool readNumber(const std::string& text, double& value) {
  // from_chars takes no leading whitespace or '+', and the stop check rejects trailing text such
  // as "12m". "inf" and "nan" parse but fail isfinite, and an empty string fails.
  const char* end = text.data() + text.size();
  const auto [stop, failure] = std::from_chars(text.data(), end, value);
  return failure == std::errc() && stop == end && std::isfinite(value);
}

// A value that does not fit sets a failure, and for the unsigned seed a leading '-' does not
// parse.
template <typename Integer>
bool readInteger(const std::string& text, Integer& value) {
  const char* end = text.data() + text.size();
  const auto [stop, failure] = std::from_chars(text.data(), end, value);
  return failure == std::errc() && stop == end;
}

// Splits at the first comma: "13.4,52.5" gives longitude 13.4 and latitude 52.5, while "13,52,1"
// fails because "52,1" has trailing text. Latitude is limited to 85 degrees either way.
bool readPoint(const std::string& text, GivenPoint& point) {
  const std::size_t comma = text.find(',');
  return comma != std::string::npos && readNumber(text.substr(0, comma), point.longitude) &&
         readNumber(text.substr(comma + 1), point.latitude) &&
         std::fabs(point.longitude) <= 180.0 && std::fabs(point.latitude) <= 85.0;
}

bool readBounded(const std::string& text, double low, double high, double& value) {
  return readNumber(text, value) && value >= low && value <= high;
}

}  // namespace

const char* driveUsage() {
  return "usage: drivegen --map VERSION_FOLDER --out PREFIX --from LON,LAT [--via LON,LAT]...\n"
         "                --to LON,LAT [--speed 12] [--interval 1] [--noise 4] [--seed 1]\n"
         "                [--start-time US] [--tunnel-fixes hold]\n"
         "  writes PREFIX.log, PREFIX.truth.log, PREFIX.path and PREFIX.gpx: a drive along the\n"
         "  shortest car path through the given points, one fix per interval\n";
}

bool parseDriveArguments(const std::vector<std::string>& arguments, DriveArguments& drive,
                         std::string& problem) {
  GivenPoint from;
  GivenPoint to;
  std::vector<GivenPoint> vias;
  std::vector<std::string> seen;
  // Walks the list in pairs, so an odd count leaves a last option without a value.
  for (std::size_t i = 0; i < arguments.size(); i += 2) {
    const std::string& option = arguments[i];
    if (i + 1 >= arguments.size()) {
      problem = "missing value after " + option;
      return false;
    }
    const std::string& value = arguments[i + 1];
    // --via is exempt so it can repeat; every other option is looked for in seen by a linear
    // search.
    if (option != "--via") {
      for (const std::string& earlier : seen) {
        if (earlier == option) {
          problem = option + " given twice";
          return false;
        }
      }
      seen.push_back(option);
    }
    bool valid = true;
    if (option == "--map") {
      drive.mapFolder = value;
      valid = !value.empty();
    } else if (option == "--out") {
      drive.outPrefix = value;
      valid = !value.empty();
    } else if (option == "--from") {
      valid = readPoint(value, from);
    } else if (option == "--to") {
      valid = readPoint(value, to);
    } else if (option == "--via") {
      GivenPoint via;
      // The count is checked before the push, so the 101st --via fails. The push on failure is
      // harmless because the function returns just below.
      valid = readPoint(value, via) && vias.size() < kMaxVias;
      vias.push_back(via);
    } else if (option == "--speed") {
      valid = readBounded(value, kMinSpeed, kMaxSpeed, drive.speed);
    } else if (option == "--interval") {
      valid = readBounded(value, kMinInterval, kMaxInterval, drive.interval);
    } else if (option == "--noise") {
      valid = readBounded(value, 0.0, kMaxNoise, drive.noise);
    } else if (option == "--seed") {
      valid = readInteger(value, drive.seed);
    } else if (option == "--start-time") {
      // Start times below zero or after the latest bound fail.
      valid = readInteger(value, drive.startTime) && drive.startTime >= 0 &&
              drive.startTime <= kLatestStartTime;
    } else if (option == "--tunnel-fixes") {
      // Only "hold" is valid; any other value sets holdInTunnels to false and is reported as a bad
      // value.
      valid = drive.holdInTunnels = value == "hold";
    } else {
      problem = "unknown option " + option;
      return false;
    }
    if (!valid) {
      problem = "bad value for " + option + ": " + value;
      return false;
    }
  }
  // seen holds every option except --via, so this finds the required options that were never
  // given.
  for (const char* needed : {"--map", "--out", "--from", "--to"}) {
    bool given = false;
    for (const std::string& option : seen) {
      given = given || option == needed;
    }
    if (!given) {
      problem = std::string("missing ") + needed;
      return false;
    }
  }
  // Cleared so that a reused DriveArguments keeps no stops from an earlier parse.
  drive.stops.clear();
  drive.stops.push_back(from);
  drive.stops.insert(drive.stops.end(), vias.begin(), vias.end());
  drive.stops.push_back(to);
  return true;
}
