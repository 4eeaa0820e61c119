#include "app/demo/RouteDemo.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <shared_mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/demo/DemoMapVersion.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/interface/engine/VXCallbackInterface.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/navigation/VXRouteQueryInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteRequestInterface.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/RouteUniqueId.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteStatus.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/state/VXInitParameters.h"

namespace {

// The manager's routes of the demo: the route reports of the routing thread, until the last.
constexpr auto kManagerRouteTimeout = std::chrono::seconds(120);
// On board, with the route's points, its items (for the summary) and the countries crossed.
constexpr int kOnBoard = 1;
constexpr int kPointsItemsAndCountries = 1 | 2 | 8;
constexpr int32_t kDefaultAlternatives = 1;

// What the routing thread reported, read by the demo's thread.
struct ManagerReports {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<ManagerRouteReport> routes;
  bool allCompleted = false;
};

ManagerReports& managerReports() {
  static ManagerReports reports;
  return reports;
}

void onRouteComplete(int code, int routeId, int distance, int time, int finalNotification) {
  ManagerReports& reports = managerReports();
  std::lock_guard guard(reports.mutex);
  reports.routes.push_back({code, routeId, distance, time, finalNotification});
  reports.changed.notify_all();
}

void onAllRoutesCompleted() {
  ManagerReports& reports = managerReports();
  std::lock_guard guard(reports.mutex);
  reports.allCompleted = true;
  reports.changed.notify_all();
}

std::string streetOf(const RouteItem& item) {
  if (item.name.empty()) {
    return item.ref.empty() ? "unnamed road" : item.ref;
  }
  return item.ref.empty() ? item.name : item.name + " (" + item.ref + ")";
}

// The routing segment an item travels, or null when the routing map does not hold it.
const RoutingSegment* routingSegmentOf(const RouteItem& item) {
  const RoutingGraphTables& tables = CRoutingMap::tables();
  const uint32_t index = static_cast<uint32_t>(item.segDir) >> 1;
  if (item.tileId <= 0 || static_cast<uint32_t>(item.tileId) > tables.tileCount ||
      !tables.isLoaded(static_cast<uint32_t>(item.tileId)) ||
      index >= tables.tileSegments[item.tileId].size()) {
    return nullptr;
  }
  return &tables.tileSegments[item.tileId][index];
}

uint32_t directedIdOf(const RouteItem& item) {
  return static_cast<uint32_t>(item.tileId) << 13 | (static_cast<uint32_t>(item.segDir) & 0x1FFF);
}

const char* manoeuvreBetween(const RouteItem& from, const RouteItem& to) {
  if (to.hasAttributeFlag1() && !from.hasAttributeFlag1()) {
    return "roundabout";
  }
  if (from.hasAttributeFlag1() && !to.hasAttributeFlag1()) {
    return "leave roundabout";
  }
  const RoutingSegment* arriving = routingSegmentOf(from);
  const RoutingSegment* leaving = routingSegmentOf(to);
  if (arriving == nullptr || leaving == nullptr) {
    return "onto";
  }
  switch (
      RouteSolver::manoeuvreBetween(*arriving, directedIdOf(from), *leaving, directedIdOf(to))) {
    case RouteSolver::Manoeuvre::kStraight:
      return "straight";
    case RouteSolver::Manoeuvre::kLeft:
      return "left";
    case RouteSolver::Manoeuvre::kRight:
      return "right";
    case RouteSolver::Manoeuvre::kTurningBack:
      return "turn back";
    case RouteSolver::Manoeuvre::kUnknown:
      break;
  }
  return "onto";
}

void printPoint(const char* name, const DemoRoutePoint& point, std::ostream& out) {
  out << name << " (" << point.latitude << ", " << point.longitude << ")";
}

// Computes and prints the demo route in every demo mode over the engine's map; the exit
// status.
int computeRoutes(MapAccess& access, const std::filesystem::path& routing,
                  const std::filesystem::path& temporaryRoot, std::ostream& out,
                  std::ostream& err) {
  VxRouterInitParameters router;
  router.routingConfigPath = routing.string() + "/";
  int status = 0;
  // The route manager's kind of solver, without live traffic.
  RouteSolver solver(&access, nullptr, 0, true, router, false);
  out << "The demo route across Monaco, from ";
  printPoint("the Stade Louis II", kDemoRouteStart, out);
  out << " to ";
  printPoint("Larvotto beach", kDemoRouteDestination, out);
  out << '\n';
  for (const int32_t mode : kDemoRouteModes) {
    CRoute route(generateRouteUniqueId(), temporaryRoot.string());
    const RouteStatus routeStatus = solver.RouteOnboard(demoRouteInput(mode), route, false);
    if (routeStatus != eSUCCESS) {
      err << "yonderpicks: the " << getRouteModeName(mode) << " route failed with "
          << getRouteStatusName(routeStatus) << '\n';
      status = 1;
    }
    std::shared_lock<std::shared_mutex> reading(route.lock);
    printDemoRoute(mode, route, out);
  }
  return status;
}

// Starts the engine, without drawing, on the map version copied into `scratch`, with the
// routing files of `routing`; false when it does not start.
bool startEngine(const std::filesystem::path& scratch, const std::filesystem::path& routing) {
  const std::filesystem::path style = scratch / "style.json";
  constexpr char kEmptyStyle[] = "{}";
  if (!writeFile(style.string(), kEmptyStyle, sizeof kEmptyStyle - 1)) {
    return false;
  }
  VXInitParameters parameters;
  parameters.dataPaths[0] = scratch.string();
  // Nobody listens there: the demo is offline.
  parameters.mapServerUrl = "http://127.0.0.1:9/maps/";
  parameters.styleFolderPath = scratch.string();
  parameters.styleFilePath = style.string();
  parameters.router.routingConfigPath = routing.string() + "/";
  parameters.advisor.visualAdvicePath = (scratch / "routes").string();
  return VX_Initialize(parameters);
}

const char* notificationName(int finalNotification) {
  return finalNotification == 1 ? "final" : "start navigation";
}

}  // namespace

std::optional<std::vector<ManagerRouteReport>> requestDemoRouteFromManager(int requestBits,
                                                                           int32_t alternativesKind,
                                                                           std::ostream& err) {
  ManagerReports& reports = managerReports();
  {
    std::lock_guard guard(reports.mutex);
    reports.routes.clear();
    reports.allCompleted = false;
  }
  VX_SetRouteCompleteCallback(&onRouteComplete);
  VX_SetAllRoutesCompletedCallback(&onAllRoutesCompleted);
  VXRouteRequestOptions options;
  options.alternativesKind = alternativesKind;
  VX_SetRouteLongLat(kDemoRouteStart.longitude, kDemoRouteStart.latitude,
                     kDemoRouteDestination.longitude, kDemoRouteDestination.latitude, kOnBoard,
                     kRouteModeCarFastest, requestBits, false, options);
  std::optional<std::vector<ManagerRouteReport>> routes;
  {
    std::unique_lock guard(reports.mutex);
    if (reports.changed.wait_for(guard, kManagerRouteTimeout,
                                 [&reports] { return reports.allCompleted; })) {
      routes = reports.routes;
    }
  }
  VX_SetRouteCompleteCallback(nullptr);
  VX_SetAllRoutesCompletedCallback(nullptr);
  if (!routes) {
    err << "yonderpicks: the route manager reported no end of its routes\n";
  }
  return routes;
}

int printManagerRoutes(std::ostream& out, std::ostream& err) {
  out << "The route manager's routes, on board with the default alternatives:\n";
  const std::optional<std::vector<ManagerRouteReport>> reported =
      requestDemoRouteFromManager(kPointsItemsAndCountries, kDefaultAlternatives, err);
  if (!reported) {
    return 1;
  }
  const std::vector<ManagerRouteReport>& routes = *reported;
  for (const ManagerRouteReport& report : routes) {
    out << "route " << report.code << " id " << report.routeId << ' ' << report.distance << " m "
        << report.time << " s " << notificationName(report.finalNotification) << '\n';
  }
  if (routes.empty() || routes.front().code != 600) {
    err << "yonderpicks: the route manager found no main route\n";
    return 1;
  }
  const int mainId = routes.front().routeId;
  std::vector<std::string> summary;
  bool complete = false;
  VX_GetRouteSummary(mainId, summary, complete);
  out << "  summary:";
  const char* separator = " ";
  for (const std::string& street : summary) {
    out << separator << street;
    separator = ", ";
  }
  std::vector<std::string> countries;
  VX_GetRouteByUniqueIdAsTraversedCountries(mainId, countries);
  out << "\n  countries:";
  separator = " ";
  for (const std::string& country : countries) {
    out << separator << country;
    separator = ", ";
  }
  std::vector<double> coordinates;
  VX_GetRouteByUniqueIdAsGPSPoints(mainId, coordinates);
  out << "\n  points: " << coordinates.size() / 2 << '\n';
  out << "all routes completed\n";
  return 0;
}

SRouteSolverInput demoRouteInput(int32_t routeMode) {
  SRouteSolverInput input;
  input.routeProfile.fromRouteMode(routeMode);
  input.startGeo = {static_cast<float>(kDemoRouteStart.longitude),
                    static_cast<float>(kDemoRouteStart.latitude)};
  input.destinationGeo = {static_cast<float>(kDemoRouteDestination.longitude),
                          static_cast<float>(kDemoRouteDestination.latitude)};
  input.startMercator = inputMercatorOf(input.startGeo[0], input.startGeo[1]);
  input.destinationMercator = inputMercatorOf(input.destinationGeo[0], input.destinationGeo[1]);
  input.computeFlags = static_cast<int32_t>(CRoute::kMercatorPointsContent | CRoute::kItemsContent |
                                            CRoute::kCountriesContent | CRoute::kGpsPointsContent);
  return input;
}

std::vector<RouteTurn> routeTurns(const CRoute& route) {
  std::vector<RouteTurn> turns;
  const RouteItem* previous = nullptr;
  for (const std::shared_ptr<RouteItem>& item : route.items) {
    if (previous != nullptr && previous->name == item->name && previous->ref == item->ref) {
      continue;
    }
    RouteTurn turn;
    turn.manoeuvre = previous == nullptr ? "start" : manoeuvreBetween(*previous, *item);
    turn.street = streetOf(*item);
    // Items keep what remains of the route from their start in whole metres.
    turn.distanceFromStart =
        previous == nullptr
            ? 0
            : static_cast<int32_t>(
                  std::lround(route.routeLength - static_cast<float>(item->distanceToDestination)));
    turns.push_back(std::move(turn));
    previous = item.get();
  }
  return turns;
}

void printDemoRoute(int32_t routeMode, const CRoute& route, std::ostream& out) {
  out << getRouteModeName(routeMode) << ": status " << static_cast<int32_t>(route.status) << " ("
      << getRouteStatusName(route.status) << "), length " << std::lround(route.routeLength)
      << " m, duration " << std::lround(route.duration) << " s\n";
  out << "  summary:";
  const char* separator = " ";
  for (const std::string& street : route.summary) {
    out << separator << street;
    separator = ", ";
  }
  out << '\n';
  out << "  turns (distance from the start, manoeuvre, street):\n";
  for (const RouteTurn& turn : routeTurns(route)) {
    const std::string distance = std::to_string(turn.distanceFromStart) + " m";
    out << "    " << distance << std::string(distance.size() < 9 ? 9 - distance.size() : 1, ' ')
        << turn.manoeuvre << std::string(18 - std::string(turn.manoeuvre).size(), ' ')
        << turn.street << '\n';
  }
}

int runRouteDemo(const std::filesystem::path& versionFolder, const std::filesystem::path& outFolder,
                 std::ostream& out, std::ostream& err) {
  const std::filesystem::path routing = bundleRoutingFolder(err);
  if (routing.empty()) {
    return 1;
  }
  const std::filesystem::path scratch = makeScratchFolder("yonderpicks-route", err);
  if (scratch.empty()) {
    return 1;
  }
  std::ostringstream text;
  int status = 1;
  if (copyMapVersion(versionFolder, scratch, err)) {
    if (!startEngine(scratch, routing)) {
      err << "yonderpicks: the map engine did not start on " << scratch.string() << '\n';
    } else {
      status =
          computeRoutes(*VXEngineState::instance().mapAccess, routing, scratch / "Temp", text, err);
      if (printManagerRoutes(text, err) != 0) {
        status = 1;
      }
      // The routing map keeps no tiles of a map access that is about to go.
      if (const std::shared_ptr<CRoutingMap> routingMap = CRoutingMap::getInstance()) {
        routingMap->releaseMemory();
      }
    }
    VX_Finalize();
  }
  std::error_code error;
  std::filesystem::remove_all(scratch, error);
  out << text.str();
  const std::filesystem::path file = outFolder / "route-monaco.txt";
  std::filesystem::create_directories(outFolder, error);
  std::ofstream written(file);
  written << text.str();
  if (!written) {
    err << "yonderpicks: " << file.string() << " could not be written\n";
    return 1;
  }
  out << file.string() << '\n';
  return status;
}
