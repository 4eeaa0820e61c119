/*
 * Drives the route manager's demo car route through the engine's floating-car-data collector and
 * checks what the upload service received. The route is walked into fixes 10 m apart. The
 * collector is started with a shared atomic clock that the demo alone advances, 100 ms per fix,
 * and each fix is reported between a trip start and stop. The service's chunk folders for the trip
 * are then read back, and the uploaded positions are located as a run of the fixes. A summary is
 * printed, and a picture is written with the withheld and uploaded stretches as lines. Each step
 * must reach its collector state within 30 s or the demo fails.
 */
#include "app/demo/FcdTripDemo.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/demo/DemoFrames.h"
#include "app/demo/RouteDemo.h"
#include "platform/gl/GLThread.h"
#include "platform/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/fcd/VXFcd.h"
#include "shared/vxcc/interface/data/VXFcdInterface.h"
#include "shared/vxcc/interface/data/VXNetworkInterface.h"
#include "shared/vxcc/interface/navigation/VXPositionReportInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteQueryInterface.h"
#include "shared/vxcc/interface/overlays/VXObjectInterface.h"
#include "shared/vxcc/interface/view/VXDisplayInterface.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tools/fcd_service/FcdPartFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr double kFixMetres = 10.0;
constexpr int64_t kFixMicros = 100000;
// A fix 10 m after the one 100 ms before it.
constexpr double kFixSpeed = kFixMetres * 1000000.0 / kFixMicros;
// Passed twice per fix as `VX_ReportNewPosition`'s two accuracy arguments.
constexpr double kFixAccuracy = 5.0;
constexpr float kTripZoom = 14.0f;
// The route's points and no alternatives: the drive follows the main route.
constexpr int kRoutePoints = 1;
constexpr int32_t kNoAlternatives = 0;
// How long the collector's thread may take to begin the trip and to send its last chunk.
constexpr auto kPatience = std::chrono::seconds(30);
// `waitFor` sleeps this long between checks, so a full 30 s wait makes about 6000 checks.
constexpr auto kPoll = std::chrono::milliseconds(5);
// Handed to `VXFcd_UseSeams` together with the seams.
constexpr auto kCollectorWait = std::chrono::milliseconds(5);
// Per-axis tolerance for matching an uploaded position to a fix; 2e-5 degrees of latitude is about
// 2.2 m, well under the 10 m between fixes.
constexpr double kSameDegrees = 2e-5;

// The three polylines' identifiers; `VX_RemoveAllObjects` clears them together after the render.
constexpr int kUploadedLineIdentifier = 58001;
constexpr int kStartLineIdentifier = 58002;
constexpr int kEndLineIdentifier = 58003;
// A white casing under each line, 4 px wider than the 6 px line itself.
constexpr float kLineBackground[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr int kLineWidth = 6;
constexpr int kLineBackgroundWidth = 10;
// Passed to `VX_SetDrawingOrder`: the first puts the lines above the map's annotations for this
// picture only, and the second restores the order afterwards.
constexpr int kObjectsOverAnnotations[2] = {1, 0};
constexpr int kAnnotationsOverObjects[2] = {0, 1};

// A fix of the drive: where, and the course from it to the next.
struct DemoFix {
  VXCoordinate place;
  // Degrees clockwise from north in [0, 360); the last fix keeps the course of the segment it
  // ends.
  double course = 0.0;
};

// `VXCoordinate` holds latitude first, while the helper takes longitude first.
double metresBetween(const VXCoordinate& a, const VXCoordinate& b) {
  return greatCircleMetresOfDegrees(a.longitude, a.latitude, b.longitude, b.latitude);
}

// Initial great-circle bearing: for a = (0, 0) and b one degree east, y = sin 1°, x = 0, giving
// 90.
double courseFrom(const VXCoordinate& a, const VXCoordinate& b) {
  const double radians = M_PI / 180.0;
  const double dLongitude = (b.longitude - a.longitude) * radians;
  const double y = std::sin(dLongitude) * std::cos(b.latitude * radians);
  const double x =
      std::cos(a.latitude * radians) * std::sin(b.latitude * radians) -
      std::sin(a.latitude * radians) * std::cos(b.latitude * radians) * std::cos(dLongitude);
  const double degrees = std::atan2(y, x) / radians;
  // atan2 yields (-180, 180], so due west comes back as -90 and is turned into 270.
  return degrees < 0.0 ? degrees + 360.0 : degrees;
}

// The route's points (longitude, latitude pairs) walked in steps of 10 m, its last point the
// last fix.
std::vector<DemoFix> fixesAlong(const std::vector<double>& coordinates) {
  std::vector<VXCoordinate> points;
  // Reads longitude, latitude pairs into latitude-first coordinates; an odd trailing value is
  // dropped.
  for (std::size_t i = 0; i + 1 < coordinates.size(); i += 2) {
    points.push_back({coordinates[i + 1], coordinates[i]});
  }
  std::vector<DemoFix> fixes;
  if (points.empty()) {
    return fixes;
  }
  fixes.push_back({points.front(), 0.0});
  // Metres walked past the last fix at the end of the previous segment. Example: a 25 m segment
  // gives fixes at 10 and 20 m and carries 5, so the next fix lies 5 m into the next segment.
  double carried = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double length = metresBetween(points[i - 1], points[i]);
    const double course = courseFrom(points[i - 1], points[i]);
    // `at` starts in (0, 10], so a zero-length segment runs no steps and never divides by zero.
    for (double at = kFixMetres - carried; at <= length; at += kFixMetres) {
      const double part = at / length;
      fixes.push_back(
          {{points[i - 1].latitude + part * (points[i].latitude - points[i - 1].latitude),
            points[i - 1].longitude + part * (points[i].longitude - points[i - 1].longitude)},
           course});
    }
    // Continuing the example, a following 12 m segment gives one fix at 5 m and carries fmod(5 +
    // 12, 10) = 7.
    carried = std::fmod(carried + length, kFixMetres);
  }
  // The route's end is added only when it lies more than 1 m past the last 10 m step.
  if (metresBetween(fixes.back().place, points.back()) > 1.0) {
    fixes.push_back({points.back(), fixes.back().course});
  }
  // Replaces each segment's course with the course towards the next fix, including the first fix's
  // placeholder 0.
  for (std::size_t i = 0; i + 1 < fixes.size(); ++i) {
    fixes[i].course = courseFrom(fixes[i].place, fixes[i + 1].place);
  }
  return fixes;
}

// The demo route by car from the route manager, as fixes; empty after telling `err`.
std::vector<DemoFix> demoRouteFixes(std::ostream& err) {
  const std::optional<std::vector<ManagerRouteReport>> reported =
      requestDemoRouteFromManager(kOnBoardConnection, kRoutePoints, kNoAlternatives, err);
  // Only a non-empty answer whose first route reports code 600 is used.
  if (!reported || reported->empty() || reported->front().code != 600) {
    err << "yonderpicks: the route manager found no demo route for the trip\n";
    return {};
  }
  std::vector<double> coordinates;
  // Fills `coordinates` with flat longitude, latitude pairs, the order `fixesAlong` reads.
  VX_GetRouteByUniqueIdAsGPSPoints(reported->front().routeId, coordinates);
  return fixesAlong(coordinates);
}

// The condition is checked before the deadline, so one that turns true just at the deadline still
// counts.
bool waitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

bool collectorIn(FcdCollector::FcdState state) {
  const std::shared_ptr<FcdCollector> collector = VXFcd_Collector();
  // False while the module has no collector, as well as in any other state.
  return collector != nullptr && collector->state() == state;
}

// What the service wrote for the trip: the positions of each chunk, chunks in id order.
struct ReceivedTrip {
  // Counts only chunk folders that yielded at least one position.
  std::size_t chunks = 0;
  std::vector<VXCoordinate> positions;
};

// A missing folder gives an empty trip, because the error goes to `error` and the loop runs no
// iterations.
ReceivedTrip readReceivedTrip(const fs::path& folder) {
  std::vector<std::pair<long, fs::path>> chunks;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    char* end = nullptr;
    const long id = std::strtol(name.c_str(), &end, 10);
    // `*end == '\0'` admits only names that are whole numbers; the empty check is needed because
    // strtol on "" also leaves `end` on the terminator.
    if (entry.is_directory(error) && !name.empty() && *end == '\0') {
      chunks.emplace_back(id, entry.path());
    }
  }
  // Sorts by numeric id, so chunk 10 follows chunk 9, unlike name order.
  std::sort(chunks.begin(), chunks.end());
  ReceivedTrip trip;
  for (const auto& [id, chunk] : chunks) {
    std::ifstream positions(chunk / "positions.txt");
    bool any = false;
    for (std::string line; std::getline(positions, line);) {
      VXCoordinate place;
      // Lines not starting with two `|`-separated numbers are skipped; a chunk without
      // positions.txt reads no lines.
      if (std::sscanf(line.c_str(), "%lf|%lf|", &place.latitude, &place.longitude) == 2) {
        trip.positions.push_back(place);
        any = true;
      }
    }
    trip.chunks += any ? 1 : 0;
  }
  return trip;
}

// The index of the fix at the place, from `first` on; the fixes' count when none is.
std::size_t fixAt(const std::vector<DemoFix>& fixes, const VXCoordinate& place, std::size_t first) {
  // Linear scan; both latitude and longitude must be within `kSameDegrees`.
  for (std::size_t i = first; i < fixes.size(); ++i) {
    if (std::fabs(fixes[i].place.latitude - place.latitude) < kSameDegrees &&
        std::fabs(fixes[i].place.longitude - place.longitude) < kSameDegrees) {
      return i;
    }
  }
  return fixes.size();
}

std::vector<VXCoordinate> placesOf(const std::vector<DemoFix>& fixes, std::size_t from,
                                   std::size_t to) {
  std::vector<VXCoordinate> places;
  // Half-open [from, to), clipped to the fixes; `from` at or past the end gives an empty list.
  for (std::size_t i = from; i < std::min(to, fixes.size()); ++i) {
    places.push_back(fixes[i].place);
  }
  return places;
}

// Starts the module's collector with the demo's clock, uploading to the service at `host`.
bool startCollector(const std::string& host, const fs::path& cacheFolder,
                    const std::shared_ptr<std::atomic<int64_t>>& clock, std::ostream& err) {
  std::error_code error;
  fs::create_directories(cacheFolder, error);
  FcdSeams seams = systemFcdSeams();
  // The system seams, but with time taken from the shared atomic, so the collector sees time move
  // only when the demo adds to it.
  seams.nowMicros = [clock] { return clock->load(); };
  VXFcd_UseSeams(seams, kCollectorWait);
  VXFcdInitParams parameters;
  parameters.serverUrl = "http://" + host + "/tor";
  parameters.cachePath = cacheFolder.string();
  parameters.language = "en";
  parameters.pathSuffix = "demo";
  parameters.deviceId = "yonderpicks-demo-device";
  parameters.app = {"org.yonderpicks.demo", "yonderpicks", "1.0"};
  parameters.device.osName = "linux";
  VX_SetFcdParameters(parameters);
  // Uploads go out only while the engine is online.
  VX_SetOnLine(1);
  // Returns only after the collector reaches its idle state.
  if (!waitFor([] { return collectorIn(FcdCollector::kIdle); })) {
    err << "yonderpicks: the floating-car-data collector did not start\n";
    return false;
  }
  return true;
}

}  // namespace

bool writeFcdTripDemo(platform::GLThread& gl, platform::OffscreenFramebuffer& target, int width,
                      int height, const std::string& host, const fs::path& received,
                      const fs::path& cacheFolder, const fs::path& picture, std::ostream& out,
                      std::ostream& err) {
  const std::vector<DemoFix> fixes = demoRouteFixes(err);
  // One fix cannot make a line; an empty list means `err` was already told.
  if (fixes.size() < 2) {
    return false;
  }
  // Starts at wall-clock microseconds; shared so the seams' lambda keeps the clock alive.
  const auto clock = std::make_shared<std::atomic<int64_t>>(
      std::chrono::duration_cast<std::chrono::microseconds>(
          std::chrono::system_clock::now().time_since_epoch())
          .count());
  if (!startCollector(host, cacheFolder, clock, err)) {
    return false;
  }
  std::string tripId;
  VXFcd_StartTrip(1, kRouteModeCarFastest, &tripId);
  // An empty trip id means no trip was begun.
  if (tripId.empty() || !waitFor([] { return collectorIn(FcdCollector::kRecord); })) {
    err << "yonderpicks: the floating-car-data trip did not start\n";
    return false;
  }
  for (const DemoFix& fix : fixes) {
    *clock += kFixMicros;
    // The clock advanced 100 ms before each report, so consecutive fixes are 10 m and 100 ms
    // apart, matching `kFixSpeed` of 100 m/s.
    VX_ReportNewPosition(fix.place.longitude, fix.place.latitude, fix.course, kFixSpeed,
                         kFixAccuracy, kFixAccuracy, 0.0);
  }
  *clock += kFixMicros;
  // The clock has moved 100 ms past the last fix by now.
  VXFcd_StopTrip();
  // The idle state comes after the last chunk has been sent, so waiting here precedes reading the
  // received folder.
  if (!waitFor([] { return collectorIn(FcdCollector::kIdle); })) {
    err << "yonderpicks: the floating-car-data trip did not end\n";
    return false;
  }
  const fs::path tripFolder = received / standin::fcdTripFolderName(tripId);
  // The service writes a chunk's parts before it accepts it: once the trip has ended, every
  // chunk sent is on disk.
  const ReceivedTrip trip = readReceivedTrip(tripFolder);
  if (trip.positions.empty()) {
    err << "yonderpicks: the service wrote no positions of trip " << tripId << " into "
        << tripFolder.string() << '\n';
    return false;
  }
  // The uploaded positions are one run of the fixes: the rest was withheld.
  const std::size_t first = fixAt(fixes, trip.positions.front(), 0);
  // If the first position matched no fix, `first` is the fix count, this search starts past the
  // end, and the trip is rejected.
  const std::size_t last = fixAt(fixes, trip.positions.back(), first);
  if (last >= fixes.size()) {
    err << "yonderpicks: trip " << tripId << " uploaded positions that were never reported\n";
    return false;
  }
  // Show how far the withheld stretches reach: the uploaded position nearest to the route's start
  // and the one nearest to its end.
  double fromStart = std::numeric_limits<double>::max();
  double fromEnd = std::numeric_limits<double>::max();
  for (const VXCoordinate& place : trip.positions) {
    fromStart = std::min(fromStart, metresBetween(fixes.front().place, place));
    fromEnd = std::min(fromEnd, metresBetween(fixes.back().place, place));
  }
  // Withheld counts: `first` fixes before the run and size - 1 - last after it; with 500 fixes and
  // last = 479, 20 are withheld at the end.
  out << "FCD trip " << tripId << ": " << fixes.size() << " fixes, " << trip.positions.size()
      << " uploaded in " << trip.chunks << (trip.chunks == 1 ? " chunk, " : " chunks, ") << first
      << " withheld at the start, " << fixes.size() - 1 - last
      << " at the end; nearest uploaded fix " << std::lround(fromStart) << " m from the start and "
      << std::lround(fromEnd) << " m from the end\n";

  // The withheld stretches meet the uploaded run at its ends.
  centreOn(placesOf(fixes, 0, fixes.size()), kTripZoom);
  // Runs through fix `first` inclusive, so it shares that point with the uploaded line; the end
  // line likewise starts at `last`.
  VX_AddObjectPolyline(kStartLineIdentifier, placesOf(fixes, 0, first + 1),
                       kFcdWithheldColour.data(), kLineWidth, kLineBackground, kLineBackgroundWidth,
                       0, 0, 0);
  VX_AddObjectPolyline(kEndLineIdentifier, placesOf(fixes, last, fixes.size()),
                       kFcdWithheldColour.data(), kLineWidth, kLineBackground, kLineBackgroundWidth,
                       0, 0, 0);
  VX_AddObjectPolyline(kUploadedLineIdentifier, placesOf(fixes, first, last + 1),
                       kFcdUploadedColour.data(), kLineWidth, kLineBackground, kLineBackgroundWidth,
                       0, 0, 0);
  VX_SetDrawingOrder(kObjectsOverAnnotations, 2);
  const DemoFrames frames = renderUntilComplete(gl, target, width, height);
  auto pixels = gl.run([&target] { return target.readPixels(); }).value();
  // The order is restored and the lines removed before the picture is written, so a failing write
  // leaves neither in place.
  VX_SetDrawingOrder(kAnnotationsOverObjects, 2);
  VX_RemoveAllObjects();
  if (!writeDemoPicture(pixels, picture, err)) {
    return false;
  }
  // "(incomplete)" marks a render that stopped before the map finished drawing.
  out << "Map " << picture.filename().string() << ": " << frames.frames
      << (frames.frames == 1 ? " frame" : " frames") << (frames.complete ? "" : " (incomplete)")
      << ", written to " << picture.string() << '\n';
  out << "FCD trip " << tripId << " as received: " << tripFolder.string() << '\n';
  return true;
}
