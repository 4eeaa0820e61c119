#include "app/demo/DriveDemo.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <iomanip>
#include <limits>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <tinyxml.h>

#include "app/demo/DemoFrames.h"
#include "platform/gl/GLThread.h"
#include "platform/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/base/projection/PolylineDistance.h"
#include "shared/vxcc/interface/navigation/VXNavigationCallbacks.h"
#include "shared/vxcc/interface/navigation/VXPositionLoggingInterface.h"
#include "shared/vxcc/interface/navigation/VXPositionReportInterface.h"
#include "shared/vxcc/interface/navigation/VXPositioningInterface.h"
#include "shared/vxcc/interface/navigation/VXSimulationInterface.h"
#include "shared/vxcc/interface/overlays/VXObjectInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXCoordinateInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/positioning/filter/GpsFixFilter.h"
#include "shared/vxcc/positioning/records/GpsPosition.h"
#include "shared/vxcc/positioning/records/PositionLogger.h"
#include "shared/vxcc/positioning/records/VXFreedriveState.h"
#include "shared/vxcc/positioning/records/VXMatchedPositionCallback.h"
#include "shared/vxcc/positioning/sources/TunnelPositioner.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/support/DriveRoute.h"
#include "tools/maptiles/CompiledMapTiles.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRealSource = 0;
constexpr int kReplaySource = 1;
constexpr double kReplayRate = 8.0;
// The logging run: the harbour drive's first fixes reported as the device's, 10 a second,
// into a text log and then a GPX log, with a pause and a waypoint (fixes counted from 1); then
// the text log replayed.
constexpr std::size_t kLoggedFixes = 60;
constexpr auto kFixInterval = std::chrono::milliseconds(100);
constexpr std::size_t kFirstPausedFix = 21;
constexpr std::size_t kLastPausedFix = 25;
constexpr std::size_t kWaypointFix = 30;
constexpr double kLoggedReplayRate = 2.0;
constexpr const char* kTextLog = "drive-logged.log";
constexpr const char* kGpxLog = "drive-logged.gpx";
constexpr std::size_t kShownReplayedPositions = 5;
// The matcher takes a position per 300-ms step: the replay is over once the matched position
// stayed where it was for this long.
constexpr auto kQuietEnd = std::chrono::milliseconds(1500);
// A replay at a rate other than 1 times each entry from the step that took the one before, so
// it hands the matcher at most one fix per step however high the rate: the whole drive takes
// at least a step per fix. The wait ends at the latest after this long per fix.
constexpr auto kLongestPerFix = std::chrono::milliseconds(600);
constexpr auto kPoll = std::chrono::milliseconds(100);
constexpr int kRawLineIdentifier = 1;
constexpr int kMatchedLineIdentifier = 2;
constexpr int kRawLineWidth = 1;
constexpr int kMatchedLineWidth = 2;
constexpr std::size_t kShownPositions = 10;
// Pixels: the position marker drawn over the newest matched position covers about this much
// about it, and a position this near the picture's edge may have its line cut by it.
constexpr double kMarkerClearance = 48.0;
// The debug overlay marks the fix filter's recent fixes beside the newest matched positions,
// over the drives' lines: those positions are not shown.
constexpr std::size_t kUnderRecentFixes = GpsFixFilter::kMostRecentPositions;
constexpr double kEdgeClearance = 4.0;
// The drives' lines above the map's own pins and labels.
constexpr int kObjectsOverAnnotations[2] = {1, 0};
constexpr int kAnnotationsOverObjects[2] = {0, 1};

const float kRawLineColour[4] = {0.9f, 0.1f, 0.1f, 1.0f};

struct DriveView {
  const char* name;
  const char* file;
  float zoom;
};

constexpr DriveView kDrives[] = {
    {"harbour", "map-monaco-drive.png", 15.0f},
    {"tunnel", "map-monaco-drive-tunnel.png", 16.0f},
};

// What the engine reports during a replay.
struct DriveReport {
  std::vector<VXMatchedPositionRecord> matched;
  std::vector<std::string> streets;
  std::string country;
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::time_point lastMatched;
  // Seconds into the replay and the matched positions so far, when the tunnel was entered and
  // when it was left.
  std::optional<std::pair<double, std::size_t>> tunnelEntered;
  std::optional<std::pair<double, std::size_t>> tunnelLeft;
};

// The report as the matcher thread writes it, under a mutex of its own: the callbacks run
// under the matcher's lock, so nothing else is done while holding it.
struct DriveRecord : DriveReport {
  std::mutex mutex;

  void restart() {
    std::lock_guard guard(mutex);
    static_cast<DriveReport&>(*this) = DriveReport();
    start = std::chrono::steady_clock::now();
    lastMatched = start;
  }

  DriveReport copy() {
    std::lock_guard guard(mutex);
    return *this;
  }
};

DriveRecord& record() {
  static DriveRecord instance;
  return instance;
}

void onMatchedPosition(const VXMatchedPositionRecord& position) {
  DriveRecord& drive = record();
  std::lock_guard guard(drive.mutex);
  // Steps without a new fix report the same position again.
  if (!drive.matched.empty() && drive.matched.back().latitude == position.latitude &&
      drive.matched.back().longitude == position.longitude) {
    return;
  }
  drive.matched.push_back(position);
  drive.lastMatched = std::chrono::steady_clock::now();
}

void onFreedriveState(const VXFreedriveState& state) {
  DriveRecord& drive = record();
  std::lock_guard guard(drive.mutex);
  if (!state.streetName.empty() &&
      (drive.streets.empty() || drive.streets.back() != state.streetName)) {
    drive.streets.push_back(state.streetName);
  }
  if (!state.countryCode.empty()) {
    drive.country = state.countryCode;
  }
}

void onTunnelState(int state) {
  DriveRecord& drive = record();
  std::lock_guard guard(drive.mutex);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - drive.start).count();
  (state == 1 ? drive.tunnelEntered : drive.tunnelLeft) =
      std::make_pair(seconds, drive.matched.size());
}

bool readFixes(const fs::path& log, std::vector<GpsPosition>& fixes, std::ostream& err) {
  PositionLogger reader(log.string(), BaseLogger::Read);
  if (!reader.open()) {
    err << "yonderpicks: cannot read the drive " << log.string() << '\n';
    return false;
  }
  GpsPosition fix;
  while (reader.readPosition(fix)) {
    fixes.push_back(fix);
  }
  if (fixes.empty()) {
    err << "yonderpicks: the drive " << log.string() << " holds no fix\n";
    return false;
  }
  return true;
}

// The drive's path as the road tiles' segments.
bool readPath(const CompiledMapTiles& tiles, const fs::path& file,
              std::vector<SegmentForMatching>& segments, std::ostream& err) {
  std::vector<DrivePathSegment> path;
  std::string error;
  if (!readDrivePath(file.string(), path, error) ||
      !findPathSegments(tiles, path, segments, error)) {
    err << "yonderpicks: " << error << '\n';
    return false;
  }
  return true;
}

// Metres from the position to the nearest piece of the path.
double distanceToPath(double latitude, double longitude,
                      const std::vector<SegmentForMatching>& path) {
  const vec2<double> world = gpsToMercator(longitude, latitude);
  const MercatorPosition position{static_cast<int>(std::lround(world.x)),
                                  static_cast<int>(std::lround(world.y))};
  float nearest = std::numeric_limits<float>::infinity();
  for (const SegmentForMatching& segment : path) {
    std::size_t piece = 0;
    float distance = 0.0f;
    if (nearestPiece(position, segment.points, piece, distance)) {
      nearest = std::min(nearest, distance);
    }
  }
  return static_cast<double>(nearest) *
         static_cast<double>(VX_MercatorToMeters(static_cast<float>(latitude)));
}

// The nearest-rank percentile of the distances.
double percentile(std::vector<double> distances, double rank) {
  if (distances.empty()) {
    return std::nan("");
  }
  std::sort(distances.begin(), distances.end());
  const auto index =
      static_cast<std::size_t>(std::ceil(rank / 100.0 * static_cast<double>(distances.size())));
  return distances[std::clamp<std::size_t>(index, 1, distances.size()) - 1];
}

void printPercentiles(const char* what, const std::vector<double>& distances,
                      std::ostringstream& out) {
  out << "  " << what << " to the path: p50 " << percentile(distances, 50) << " m, p95 "
      << percentile(distances, 95) << " m\n";
}

// How far the fixes and the matched positions lie from the path.
void printDistancesToPath(const char* fixesName, const std::vector<GpsPosition>& fixes,
                          const std::vector<VXMatchedPositionRecord>& matched,
                          const std::vector<SegmentForMatching>& path, std::ostringstream& out) {
  std::vector<double> fixDistances;
  for (const GpsPosition& fix : fixes) {
    fixDistances.push_back(distanceToPath(fix.latitude, fix.longitude, path));
  }
  std::vector<double> matchedDistances;
  for (const VXMatchedPositionRecord& position : matched) {
    matchedDistances.push_back(distanceToPath(position.latitude, position.longitude, path));
  }
  printPercentiles(fixesName, fixDistances, out);
  printPercentiles("matched positions", matchedDistances, out);
}

// Replays the log at the rate and waits for its end: the drive's time at that rate at least,
// then until the matched positions stop coming.
bool replay(const fs::path& log, const std::vector<GpsPosition>& fixes, double rate,
            std::ostream& err) {
  record().restart();
  if (!VX_SelectPositioner(kReplaySource) || !VX_StartPositionReplay(log.c_str()) ||
      !VX_SetReplayRate(rate) || !VX_SetMatchedMode(1) || !VX_DebugPositions(1, 1)) {
    err << "yonderpicks: the engine did not replay " << log.string() << '\n';
    return false;
  }
  const auto driven = std::chrono::duration<double>(
      static_cast<double>(fixes.back().time - fixes.front().time) / 1e6 / rate);
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + kLongestPerFix * static_cast<int>(fixes.size());
  std::this_thread::sleep_for(driven);
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    {
      std::lock_guard guard(record().mutex);
      if (now - record().lastMatched >= kQuietEnd) {
        break;
      }
    }
    if (now >= deadline) {
      break;
    }
    std::this_thread::sleep_for(kPoll);
  }
  VX_StopPositionReplay();
  return true;
}

std::vector<VXCoordinate> coordinates(const std::vector<GpsPosition>& fixes) {
  std::vector<VXCoordinate> points;
  points.reserve(fixes.size());
  for (const GpsPosition& fix : fixes) {
    points.push_back({fix.latitude, fix.longitude});
  }
  return points;
}

std::vector<VXCoordinate> coordinates(const std::vector<VXMatchedPositionRecord>& positions) {
  std::vector<VXCoordinate> points;
  points.reserve(positions.size());
  for (const VXMatchedPositionRecord& position : positions) {
    points.push_back({position.latitude, position.longitude});
  }
  return points;
}

void printDrive(const char* name, double rate, std::size_t fixes, const DriveReport& recorded,
                double seconds, std::ostringstream& out) {
  out << "Drive " << name << ": " << fixes << " fixes, " << recorded.matched.size()
      << " matched positions, replayed at rate " << rate << " in " << std::setprecision(1)
      << std::fixed << seconds << " s\n";
  out << "  streets:";
  const char* separator = " ";
  for (const std::string& street : recorded.streets) {
    out << separator << street;
    separator = ", ";
  }
  out << (recorded.streets.empty() ? " none\n" : "\n");
  out << "  country: " << (recorded.country.empty() ? "unknown" : recorded.country) << '\n';
  for (const auto& [what, moment] : {std::make_pair("entered", recorded.tunnelEntered),
                                     std::make_pair("left", recorded.tunnelLeft)}) {
    if (moment) {
      out << "  tunnel " << what << " " << moment->first << " s into the replay, after "
          << moment->second << " matched positions\n";
    }
  }
}

bool writeDrive(platform::GLThread& gl, platform::OffscreenFramebuffer& target, int width,
                int height, const CompiledMapTiles& tiles, const DriveView& drive,
                const fs::path& drives, const fs::path& output, std::ostream& out,
                std::ostream& err) {
  const fs::path prefix = drives / drive.name;
  std::vector<GpsPosition> fixes;
  std::vector<SegmentForMatching> path;
  if (!readFixes(fs::path(prefix).concat(".log"), fixes, err) ||
      !readPath(tiles, fs::path(prefix).concat(".path"), path, err)) {
    return false;
  }
  const auto start = std::chrono::steady_clock::now();
  if (!replay(fs::path(prefix).concat(".log"), fixes, kReplayRate, err)) {
    return false;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const DriveReport recorded = record().copy();
  std::ostringstream report;
  printDrive(drive.name, kReplayRate, fixes.size(), recorded, seconds, report);
  printDistancesToPath("raw fixes", fixes, recorded.matched, path, report);
  out << report.str();

  const std::vector<VXCoordinate> rawLine = coordinates(fixes);
  const std::vector<VXCoordinate> matchedLine = coordinates(recorded.matched);
  // A drive through a tunnel is shown where the positions were reckoned through it.
  if (recorded.tunnelEntered && recorded.tunnelEntered->second < matchedLine.size()) {
    const std::size_t left = recorded.tunnelLeft ? std::max(recorded.tunnelLeft->second,
                                                            recorded.tunnelEntered->second + 1)
                                                 : matchedLine.size();
    centreOn(
        {matchedLine.begin() + static_cast<std::ptrdiff_t>(recorded.tunnelEntered->second),
         matchedLine.begin() + static_cast<std::ptrdiff_t>(std::min(left, matchedLine.size()))},
        drive.zoom);
  } else {
    centreOn(rawLine, drive.zoom);
  }
  VX_AddObjectPolyline(kRawLineIdentifier, rawLine, kRawLineColour, kRawLineWidth, nullptr, 0, 0, 0,
                       0);
  VX_AddObjectPolyline(kMatchedLineIdentifier, matchedLine, kDriveMatchedLineColour.data(),
                       kMatchedLineWidth, nullptr, 0, 0, 0, 0);
  VX_SetDrawingOrder(kObjectsOverAnnotations, 2);
  const DemoFrames frames = renderUntilComplete(gl, target, width, height);
  auto picture = gl.run([&target] { return target.readPixels(); }).value();
  VX_SetDrawingOrder(kAnnotationsOverObjects, 2);
  VX_RemoveAllObjects();
  const fs::path file = output / drive.file;
  if (!writeDemoPicture(picture, file, err)) {
    return false;
  }
  out << "Map " << drive.file << ": " << frames.frames
      << (frames.frames == 1 ? " frame" : " frames") << (frames.complete ? "" : " (incomplete)")
      << ", written to " << file.string() << '\n';
  // Pixels of the picture, from the view's screen points; shown are positions spread over
  // those that lie well inside it and clear of the position marker and the recent fixes.
  const double scale = VXEngineState::instance().renderer->frameView().screenScale;
  const auto pixel = [scale](const VXMatchedPositionRecord& position) {
    double x = 0.0;
    double y = 0.0;
    VX_GPSToScreen(position.longitude, position.latitude, &x, &y);
    return std::make_pair(std::floor(x * scale), std::floor(y * scale));
  };
  std::vector<std::size_t> shown;
  if (!recorded.matched.empty()) {
    const auto [markerX, markerY] = pixel(recorded.matched.back());
    const std::size_t clearOfRecentFixes =
        recorded.matched.size() - std::min(recorded.matched.size(), kUnderRecentFixes);
    for (std::size_t i = 0; i < clearOfRecentFixes; ++i) {
      const auto [x, y] = pixel(recorded.matched[i]);
      if (x >= kEdgeClearance && y >= kEdgeClearance && x < width - kEdgeClearance &&
          y < height - kEdgeClearance && std::hypot(x - markerX, y - markerY) > kMarkerClearance) {
        shown.push_back(i);
      }
    }
  }
  report.str("");
  const std::size_t count = std::min(shown.size(), kShownPositions);
  for (std::size_t k = 0; k < count; ++k) {
    const VXMatchedPositionRecord& position =
        recorded.matched[shown[(2 * k + 1) * shown.size() / (2 * count)]];
    const auto [x, y] = pixel(position);
    report << "  matched position " << std::setprecision(6) << position.latitude << ' '
           << position.longitude << " at pixel " << std::setprecision(0) << x << ' ' << y << '\n';
  }
  out << report.str();
  return true;
}

// Reports the fixes as the device's, 10 a second, logging them into the file: the first
// ones logged, then kFirstPausedFix to kLastPausedFix reported while paused, the rest logged
// again, with a waypoint at kWaypointFix.
bool logFixes(const fs::path& log, const std::vector<GpsPosition>& fixes, std::ostream& err) {
  if (!VX_StartLoggingPositions(log.c_str(), kRealSource)) {
    err << "yonderpicks: the engine did not log into " << log.string() << '\n';
    return false;
  }
  bool logged = true;
  auto next = std::chrono::steady_clock::now();
  for (std::size_t number = 1; number <= kLoggedFixes && logged; ++number) {
    if (number == kFirstPausedFix) {
      logged = VX_PauseLoggingPositions(kRealSource);
    } else if (number == kLastPausedFix + 1) {
      logged = VX_ResumeLoggingPositions(kRealSource);
    }
    std::this_thread::sleep_until(next);
    next += kFixInterval;
    const GpsPosition& fix = fixes[number - 1];
    logged = logged && VX_ReportNewPosition(fix.longitude, fix.latitude, fix.course, fix.speed,
                                            fix.accuracy, -1.0, -1.0);
    if (logged && number == kWaypointFix) {
      // No time: the log takes the current one.
      const VXLogWaypoint waypoint{.latitude = fix.latitude,
                                   .longitude = fix.longitude,
                                   .name = "Harbour drive",
                                   .description = "The 30th fix of the harbour drive"};
      logged = VX_AddPOILoggingPositions(waypoint, kRealSource);
    }
  }
  // Stopped whatever happened, so that no log stays open.
  if (!VX_StopLoggingPositions(kRealSource) || !logged) {
    err << "yonderpicks: the engine did not log the harbour drive into " << log.string() << '\n';
    return false;
  }
  return true;
}

std::size_t countLines(const fs::path& file) {
  std::ifstream text(file);
  std::size_t lines = 0;
  for (std::string line; std::getline(text, line);) {
    ++lines;
  }
  return lines;
}

// What a GPX log holds, as a GPX reader sees it.
struct GpxCounts {
  std::size_t segments = 0;
  std::size_t points = 0;
  std::size_t waypoints = 0;
};

bool countGpx(const fs::path& file, GpxCounts& counts, std::ostream& err) {
  TiXmlDocument document(file.string());
  const TiXmlElement* gpx = document.LoadFile() ? document.RootElement() : nullptr;
  if (gpx == nullptr || gpx->ValueStr() != "gpx") {
    err << "yonderpicks: " << file.string() << " is no GPX file\n";
    return false;
  }
  for (const TiXmlElement* waypoint = gpx->FirstChildElement("wpt"); waypoint != nullptr;
       waypoint = waypoint->NextSiblingElement("wpt")) {
    ++counts.waypoints;
  }
  for (const TiXmlElement* track = gpx->FirstChildElement("trk"); track != nullptr;
       track = track->NextSiblingElement("trk")) {
    for (const TiXmlElement* segment = track->FirstChildElement("trkseg"); segment != nullptr;
         segment = segment->NextSiblingElement("trkseg")) {
      ++counts.segments;
      for (const TiXmlElement* point = segment->FirstChildElement("trkpt"); point != nullptr;
           point = point->NextSiblingElement("trkpt")) {
        ++counts.points;
      }
    }
  }
  return true;
}

// The harbour drive's first fixes logged by the real source into a text log and a GPX log,
// then the text log replayed and matched.
bool writeDriveLogs(const CompiledMapTiles& tiles, const fs::path& drives, const fs::path& output,
                    std::ostream& out, std::ostream& err) {
  const fs::path prefix = drives / "harbour";
  std::vector<GpsPosition> fixes;
  std::vector<SegmentForMatching> path;
  if (!readFixes(fs::path(prefix).concat(".log"), fixes, err) ||
      !readPath(tiles, fs::path(prefix).concat(".path"), path, err)) {
    return false;
  }
  if (fixes.size() < kLoggedFixes) {
    err << "yonderpicks: the harbour drive holds fewer than " << kLoggedFixes << " fixes\n";
    return false;
  }
  const fs::path textLog = output / kTextLog;
  const fs::path gpxLog = output / kGpxLog;
  if (!VX_SelectPositioner(kRealSource) || !logFixes(textLog, fixes, err) ||
      !logFixes(gpxLog, fixes, err)) {
    return false;
  }
  GpxCounts gpx;
  if (!countGpx(gpxLog, gpx, err)) {
    return false;
  }
  out << "Position logs of the harbour drive's first " << kLoggedFixes
      << " fixes, reported as the device's 10 a second, fixes " << kFirstPausedFix << " to "
      << kLastPausedFix << " while paused, a waypoint at fix " << kWaypointFix << ":\n";
  out << "  " << textLog.string() << ": " << countLines(textLog) << " lines\n";
  out << "  " << gpxLog.string() << ": " << gpx.points << " points in " << gpx.segments
      << " track segments, " << gpx.waypoints
      << (gpx.waypoints == 1 ? " waypoint\n" : " waypoints\n");

  std::vector<GpsPosition> logged;
  if (!readFixes(textLog, logged, err)) {
    return false;
  }
  const auto start = std::chrono::steady_clock::now();
  if (!replay(textLog, logged, kLoggedReplayRate, err)) {
    return false;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const DriveReport recorded = record().copy();
  std::ostringstream report;
  printDrive("logged", kLoggedReplayRate, logged.size(), recorded, seconds, report);
  printDistancesToPath("logged fixes", logged, recorded.matched, path, report);
  const std::size_t count = std::min(recorded.matched.size(), kShownReplayedPositions);
  for (std::size_t k = 0; k < count; ++k) {
    const VXMatchedPositionRecord& position =
        recorded.matched[(2 * k + 1) * recorded.matched.size() / (2 * count)];
    report << "  matched position " << std::setprecision(6) << position.latitude << ' '
           << position.longitude << '\n';
  }
  out << report.str();
  return true;
}

}  // namespace

bool writeDriveDemo(platform::GLThread& gl, platform::OffscreenFramebuffer& target, int width,
                    int height, const fs::path& versionFolder, const fs::path& drives,
                    const fs::path& output, std::ostream& out, std::ostream& err) {
  CompiledMapTiles tiles;
  std::string error;
  if (!tiles.open(versionFolder.string(), error)) {
    err << "yonderpicks: " << error << '\n';
    return false;
  }
  VXCallbackRegistry::instance().set(kMatchedPositionSlot, &onMatchedPosition);
  VX_SetFreedriveStateUpdated(&onFreedriveState);
  VXCallbackRegistry::instance().set(kTunnelStateSlot, &onTunnelState);
  bool written = true;
  for (const DriveView& drive : kDrives) {
    if (!writeDrive(gl, target, width, height, tiles, drive, drives, output, out, err)) {
      written = false;
      break;
    }
  }
  if (written) {
    written = writeDriveLogs(tiles, drives, output, out, err);
  }
  VXCallbackRegistry::instance().set(kMatchedPositionSlot,
                                     static_cast<VXMatchedPositionCallback>(nullptr));
  VX_SetFreedriveStateUpdated(nullptr);
  VXCallbackRegistry::instance().set(kTunnelStateSlot, static_cast<VXTunnelStateCallback>(nullptr));
  VX_DebugPositions(0, 0);
  VX_SetMatchedMode(0);
  VX_SelectPositioner(0);
  return written;
}
