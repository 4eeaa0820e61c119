/*
 * Computes one demo route on the device in several ways over a scratch copy of a map version,
 * printing each result and keeping the whole printout for route-monaco.txt. runRouteDemo copies
 * the map, starts the offline engine, and then calls the other steps in order: solving every route
 * mode directly, asking the route manager through the flat interface, asking the route server and
 * the hybrid mode when a host is given, and asking in the route server's request form. Two
 * function-local statics hold the reports that engine slots deliver on another thread.
 * awaitManagerRoutes and askServerLike wait on those statics with condition variables. Each
 * printing step returns 0 or 1, and any 1 makes the final exit status 1.
 */
#include "app/demo/RouteDemo.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <shared_mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

#include <json/json.h>

#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/interface/data/VXNetworkInterface.h"
#include "shared/vxcc/interface/engine/VXCallbackInterface.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/interface/navigation/VXRouteQueryInterface.h"
#include "shared/vxcc/interface/navigation/VXRouteRequestInterface.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/router/manager/SRouteManagerInput.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/CRouterOutput.h"
#include "shared/vxcc/router/route/ComputeFlags.h"
#include "shared/vxcc/router/route/RouteUniqueId.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteStatus.h"
#include "shared/vxcc/router/vocabulary/VXRouteRequest.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tools/scratch_map/OfflineEngine.h"
#include "tools/scratch_map/ScratchMapVersion.h"

namespace {

// The manager's routes of the demo: the route reports of the routing thread, until the last.
constexpr auto kManagerRouteTimeout = std::chrono::seconds(120);
// With the route's points, its items (for the summary) and the countries crossed.
constexpr int kPointsItemsAndCountries = 1 | 2 | 8;
// Both values go into the request's alternativesKind: the online and hybrid requests use none, and
// the on-board manager request uses the default.
constexpr int32_t kNoAlternatives = 0;
constexpr int32_t kDefaultAlternatives = 1;
// The answers to the demo's requests in the route server's form.
constexpr auto kServerLikeAnswerTimeout = std::chrono::seconds(120);
// A main route counts as found only when the first manager report's code equals this, and a
// server-form answer only when its status.apiCode does.
constexpr int kApiCodeFound = 600;
// The Router log's lines in which the hybrid mode decides whether to ask the route server.
constexpr const char* kHybridDecisions[] = {"Hybrid mode: do NOT go online.", "Air distance is",
                                            "Routing rules", "On-board route failed"};

// What the routing thread reported, read by the demo's thread.
struct ManagerReports {
  // Guards routes and allCompleted, which the routing thread writes and the demo's thread reads.
  std::mutex mutex;
  // Notified after every change, so each waiter must recheck its own predicate.
  std::condition_variable changed;
  // Reports in arrival order, so front() is the first route reported.
  std::vector<ManagerRouteReport> routes;
  // Set only by the all-routes slot, and the only condition that ends awaitManagerRoutes' wait.
  bool allCompleted = false;
};

// A function-local static, so the plain function pointers handed to the engine reach shared state
// without captures; the language makes its first initialisation thread-safe.
ManagerReports& managerReports() {
  static ManagerReports reports;
  return reports;
}

// Called on the routing thread for each route. It appends under the lock and wakes waiters, but a
// single report does not end their wait.
void onRouteComplete(int code, int routeId, int distance, int time, int finalNotification) {
  ManagerReports& reports = managerReports();
  std::lock_guard guard(reports.mutex);
  reports.routes.push_back({code, routeId, distance, time, finalNotification});
  reports.changed.notify_all();
}

// Marks the end of a request's routes, which is the flag awaitManagerRoutes waits for.
void onAllRoutesCompleted() {
  ManagerReports& reports = managerReports();
  std::lock_guard guard(reports.mutex);
  reports.allCompleted = true;
  reports.changed.notify_all();
}

// How many answers to requests in the route server's form the
// server-like-computation-complete slot told.
struct ServerLikeAnswers {
  // Guards told.
  std::mutex mutex;
  // Notified after each answer that told counts.
  std::condition_variable changed;
  // A running total that is never reset, so a caller compares it against a snapshot it took before
  // asking.
  std::size_t told = 0;
};

ServerLikeAnswers& serverLikeAnswers() {
  static ServerLikeAnswers answers;
  return answers;
}

// Ignores the answer text and id and only counts the answer; askServerLike fetches the text
// afterwards with VX_GetOnboardJsonAnswer.
void onServerLikeAnswer(const char* /*answer*/, int /*id*/) {
  ServerLikeAnswers& answers = serverLikeAnswers();
  std::lock_guard guard(answers.mutex);
  ++answers.told;
  answers.changed.notify_all();
}

// What the demo prints: written to the terminal as it comes, line by line, so that it takes
// its place among the lines of the route server it asks, and kept for route-monaco.txt.
class PrintedAndKept : public std::streambuf {
 public:
  // Holds a reference to out, so that stream must outlive this buffer.
  explicit PrintedAndKept(std::ostream& out) : out_(out) {}
  const std::string& kept() const { return kept_; }

 protected:
  // No put area is ever set, so every single character written arrives here; it forwards to xsputn
  // so single characters are kept and flushed the same way as blocks.
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      const char byte = traits_type::to_char_type(c);
      xsputn(&byte, 1);
    }
    return traits_type::not_eof(c);
  }
  // Keeps the block, writes it, and flushes only when the block holds a newline, so output appears
  // line by line. It always reports all count bytes written, whatever state out_ is in.
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    kept_.append(bytes, static_cast<std::size_t>(count));
    out_.write(bytes, count);
    if (std::memchr(bytes, '\n', static_cast<std::size_t>(count)) != nullptr) {
      out_.flush();
    }
    return count;
  }

 private:
  std::ostream& out_;
  std::string kept_;
};

// Name and ref give "A (B)"; only a name gives the name; only a ref gives the ref; neither gives
// "unnamed road".
std::string streetOf(const RouteItem& item) {
  if (item.name.empty()) {
    return item.ref.empty() ? "unnamed road" : item.ref;
  }
  return item.ref.empty() ? item.name : item.name + " (" + item.ref + ")";
}

// The routing segment an item travels, or null when the routing map does not hold it.
const RoutingSegment* routingSegmentOf(const RouteItem& item) {
  // A segment is found only when tileId is between 1 and tileCount, its tile is loaded, and the
  // index lies inside that tile's segments.
  const RoutingGraphTables& tables = CRoutingMap::tables();
  // The low bit of segDir is dropped, so segDir 6 and 7 both give index 3 and both directions
  // share one entry.
  const uint32_t index = static_cast<uint32_t>(item.segDir) >> 1;
  if (item.tileId <= 0 || static_cast<uint32_t>(item.tileId) > tables.tileCount ||
      !tables.isLoaded(static_cast<uint32_t>(item.tileId)) ||
      index >= tables.tileSegments[item.tileId].size()) {
    return nullptr;
  }
  return &tables.tileSegments[item.tileId][index];
}

// The tile id goes above the low 13 bits of segDir, e.g. tileId 5 and segDir 6 give 5 << 13 =
// 40960, OR 6 = 40966; any segDir bits above 13 are dropped.
uint32_t directedIdOf(const RouteItem& item) {
  return static_cast<uint32_t>(item.tileId) << 13 | (static_cast<uint32_t>(item.segDir) & 0x1FFF);
}

// Roundabout entry and exit are decided by the items' attribute flag before any geometry. A
// segment missing from the routing map, or an unknown manoeuvre, gives "onto".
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
  // Each mode gets a fresh route with a new unique id under temporaryRoot. A failed mode sets
  // status 1 but is still printed, so its status shows.
  for (const int32_t mode : kDemoRouteModes) {
    CRoute route(generateRouteUniqueId(), temporaryRoot.string());
    const RouteStatus routeStatus = solver.RouteOnboard(demoRouteInput(mode), route, false);
    if (routeStatus != eSUCCESS) {
      err << "yonderpicks: the " << getRouteModeName(mode) << " route failed with "
          << getRouteStatusName(routeStatus) << '\n';
      status = 1;
    }
    // Held in shared mode for the whole print, so the route's fields are read under its lock.
    std::shared_lock<std::shared_mutex> reading(route.lock);
    printDemoRoute(mode, route, out);
  }
  return status;
}

// Only 1 prints "final"; any other value prints "start navigation".
const char* notificationName(int finalNotification) {
  return finalNotification == 1 ? "final" : "start navigation";
}

void printReport(const ManagerRouteReport& report, std::ostream& out) {
  out << "route " << report.code << " id " << report.routeId << ' ' << report.distance << " m "
      << report.time << " s " << notificationName(report.finalNotification) << '\n';
}

// The lines of the Router log that hold a hybrid decision, each from the decision's words on.
std::vector<std::string> hybridDecisions(const std::filesystem::path& routerLog) {
  std::vector<std::string> decisions;
  std::ifstream lines(routerLog);
  std::string line;
  while (std::getline(lines, line)) {
    for (const char* decision : kHybridDecisions) {
      const std::size_t at = line.find(decision);
      if (at != std::string::npos) {
        decisions.push_back(line.substr(at));
        break;
      }
    }
  }
  return decisions;
}

// A place as the route server's requests write it: latitude, then longitude.
std::string requestPlace(const DemoRoutePoint& point) {
  char text[64];
  // Six decimals, latitude first, e.g. latitude 1.5 and longitude 2.25 give "1.500000,2.250000".
  std::snprintf(text, sizeof text, "%.6f,%.6f", point.latitude, point.longitude);
  return text;
}

// Asks the engine the request in the route server's form and waits for its answer; the
// answer's text, or nothing when none came in time.
std::optional<std::string> askServerLike(const std::string& request, std::ostream& err) {
  ServerLikeAnswers& answers = serverLikeAnswers();
  std::size_t before = 0;
  {
    std::lock_guard guard(answers.mutex);
    before = answers.told;
  }
  VX_SetRouteByOnboardRequest(request);
  bool told = false;
  {
    std::unique_lock guard(answers.mutex);
    told = answers.changed.wait_for(guard, kServerLikeAnswerTimeout,
                                    [&] { return answers.told > before; });
  }
  // Fetched only after the slot fired. A timeout or a nonzero return here both give nothing.
  VXJsonAnswer answer;
  if (!told || VX_GetOnboardJsonAnswer(answer) != 0) {
    err << "yonderpicks: no answer to " << request << '\n';
    return std::nullopt;
  }
  return answer.text;
}

// The answer's JSON object; false when the text is not one.
bool parseAnswer(const std::string& text, Json::Value& root) {
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  // Fails unless parsing succeeds and the root is an object; the parser's error text is dropped.
  return reader->parse(text.data(), text.data() + text.size(), &root, &errors) && root.isObject();
}

// The member `name` of the answer's member object `part`; null when either is missing.
const Json::Value& nestedMember(const Json::Value& root, const char* part, const char* name) {
  // Indexing a const JSON value on a missing member gives null. The object check keeps name from
  // being looked up on a part that is some other kind of value.
  const Json::Value& object = root[part];
  return object.isObject() ? object[name] : Json::Value::nullSingleton();
}

// Prints the reports of a request for the demo route; false, told on `err`, when its main
// route was not found.
bool printMainRoute(const std::optional<std::vector<ManagerRouteReport>>& reported,
                    std::ostream& out, std::ostream& err) {
  // Nothing means the wait already told err, so this returns false without another message.
  if (!reported) {
    return false;
  }
  for (const ManagerRouteReport& report : *reported) {
    printReport(report, out);
  }
  // All reports are printed first, even when the main route was not found.
  if (reported->empty() || reported->front().code != kApiCodeFound) {
    err << "yonderpicks: the route manager found no main route\n";
    return false;
  }
  return true;
}

// The flat interface's request for the demo route by car the fastest way.
VXRouteRequest demoRouteRequest(int connectionMode, int requestBits, int32_t alternativesKind) {
  // Only the fields set below differ from a default-constructed request.
  VXRouteRequest request;
  request.startLongitude = kDemoRouteStart.longitude;
  request.startLatitude = kDemoRouteStart.latitude;
  request.destinationLongitude = kDemoRouteDestination.longitude;
  request.destinationLatitude = kDemoRouteDestination.latitude;
  request.connectionMode = connectionMode;
  request.routeMode = kRouteModeCarFastest;
  request.optionBits = requestBits;
  request.options.alternativesKind = alternativesKind;
  return request;
}

// Posts a request for the demo route with `post` and waits for the routing thread's reports
// until all routes are completed; nothing, told on `err`, when their end was not reported in
// time.
std::optional<std::vector<ManagerRouteReport>> awaitManagerRoutes(const std::function<void()>& post,
                                                                  std::ostream& err) {
  ManagerReports& reports = managerReports();
  {
    // Cleared before the slots are set, so reports from an earlier request cannot count for this
    // one.
    std::lock_guard guard(reports.mutex);
    reports.routes.clear();
    reports.allCompleted = false;
  }
  // The slots are set before post runs, so no report of this request is missed.
  VX_SetRouteCompleteCallback(&onRouteComplete);
  VX_SetAllRoutesCompletedCallback(&onAllRoutesCompleted);
  post();
  std::optional<std::vector<ManagerRouteReport>> routes;
  {
    std::unique_lock guard(reports.mutex);
    if (reports.changed.wait_for(guard, kManagerRouteTimeout,
                                 [&reports] { return reports.allCompleted; })) {
      // Copied under the lock, so the result is a snapshot that later reports cannot change.
      routes = reports.routes;
    }
  }
  // The slots are cleared whether or not the wait timed out.
  VX_SetRouteCompleteCallback(nullptr);
  VX_SetAllRoutesCompletedCallback(nullptr);
  if (!routes) {
    err << "yonderpicks: the route manager reported no end of its routes\n";
  }
  return routes;
}

// Asks the route manager for the demo route online without alternatives, keeping the road
// pages, with their cross pages, that the device rebuilds it from: the flat interface's
// request bits name no pages, so the request goes to the route manager itself.
std::optional<std::vector<ManagerRouteReport>> requestDemoRouteOnline(std::ostream& err) {
  // Built by hand, unlike requestDemoRouteFromManager, so computeFlags can ask for tiles with
  // their cross pages before going straight to startNewComputation.
  SRouteManagerInput input;
  input.reset();
  input.fromRouteRequest(demoRouteRequest(kOnlineConnection, 0, kNoAlternatives));
  input.continueWord = 0;
  input.computeFlags = kComputeTiles | static_cast<int32_t>(CRoute::kCrossPagesContent);
  return awaitManagerRoutes(
      [&] { VXEngineState::instance().routeManager->startNewComputation(input); }, err);
}

}  // namespace

std::optional<std::vector<ManagerRouteReport>> requestDemoRouteFromManager(int connectionMode,
                                                                           int requestBits,
                                                                           int32_t alternativesKind,
                                                                           std::ostream& err) {
  return awaitManagerRoutes(
      [&] { VX_SetRoute(demoRouteRequest(connectionMode, requestBits, alternativesKind), false); },
      err);
}

int printManagerRoutes(std::ostream& out, std::ostream& err) {
  out << "The route manager's routes, on board with the default alternatives:\n";
  const std::optional<std::vector<ManagerRouteReport>> reported = requestDemoRouteFromManager(
      kOnBoardConnection, kPointsItemsAndCountries, kDefaultAlternatives, err);
  if (!printMainRoute(reported, out, err)) {
    return 1;
  }
  // The first report is the main route, and its id keys all three queries below.
  const int mainId = reported->front().routeId;
  std::vector<std::string> summary;
  bool complete = false;
  // The complete flag is fetched but not used.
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
  // Coordinates come as a flat list of two values per point, so 10 doubles print as 5 points.
  out << "\n  points: " << coordinates.size() / 2 << '\n';
  out << "all routes completed\n";
  return 0;
}

SRouteSolverInput demoRouteInput(int32_t routeMode) {
  SRouteSolverInput input;
  input.routeProfile.fromRouteMode(routeMode);
  // Geo points are floats in longitude, latitude order. Both Mercator points are derived from
  // these floats, not from the doubles.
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
    // Consecutive items with the same name and ref are one street, so only the first item of each
    // run makes a turn.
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
    // The distance column is padded to 9 characters with at least one space, e.g. "120 m" gets 4
    // spaces. The manoeuvre column is padded to 18, and the longest label, "leave roundabout", has
    // 16 characters.
    out << "    " << distance << std::string(distance.size() < 9 ? 9 - distance.size() : 1, ' ')
        << turn.manoeuvre << std::string(18 - std::string(turn.manoeuvre).size(), ' ')
        << turn.street << '\n';
  }
}

int printRouteServerRoutes(const std::filesystem::path& logFolder, std::ostream& out,
                           std::ostream& err) {
  // The engine is set online before the online request is posted.
  VX_SetOnLine(1);
  int status = 0;
  out << "The demo route from the route server, asked online (connection mode 0):\n";
  const std::optional<std::vector<ManagerRouteReport>> online = requestDemoRouteOnline(err);
  if (!printMainRoute(online, out, err)) {
    status = 1;
  } else {
    std::shared_ptr<CRoute> route;
    // The route must still be kept by the manager and come from the server; otherwise status is 1.
    if (VXEngineState::instance().routeManager->findRoute(online->front().routeId, route) !=
        RouteManager::kAnswerDone) {
      err << "yonderpicks: the online route is not kept\n";
      status = 1;
    } else {
      std::shared_lock<std::shared_mutex> reading(route->lock);
      if (route->source == CRouterOutput::kSourceServer) {
        out << "  from the route server, rebuilt from " << route->pages.size() << " road pages\n";
      } else {
        err << "yonderpicks: the online route did not come from the route server\n";
        status = 1;
      }
    }
  }

  // The hybrid mode's decision is what the Router log, started for it, says.
  EngineLog& log = EngineLog::instance();
  // The Router log is set up only after the online request, so the file read below holds the
  // hybrid request's lines. A log-folder failure returns 1 at once, whatever the online part gave.
  log.setOutputBits(EngineLog::kAppendToFile);
  log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Router), true);
  if (!log.setLogFolder(logFolder.string(), 0)) {
    err << "yonderpicks: no log folder " << logFolder.string() << '\n';
    return 1;
  }
  out << "The same route in hybrid mode (connection mode 2):\n";
  const std::optional<std::vector<ManagerRouteReport>> hybrid = requestDemoRouteFromManager(
      kHybridConnection, kPointsItemsAndCountries, kNoAlternatives, err);
  // The log's decisions are printed before the hybrid reports.
  for (const std::string& decision : hybridDecisions(logFolder / "Router.appLog")) {
    out << "  Router log: " << decision << '\n';
  }
  if (!printMainRoute(hybrid, out, err)) {
    status = 1;
  }
  return status;
}

std::string demoRouteRequestText() {
  // Both request texts use requestPlace, so points are written latitude first with six decimals.
  return "calcroute?start=" + requestPlace(kDemoRouteStart) +
         "&dest=" + requestPlace(kDemoRouteDestination) + "&profile=carFastest";
}

std::string demoRouteInrixRequestText() {
  return "calcroute?apiMode=inrix&Action=FindRoute&WP_1=" + requestPlace(kDemoRouteStart) +
         "&WP_2=" + requestPlace(kDemoRouteDestination);
}

int printServerLikeRoutes(std::ostream& out, std::ostream& err) {
  // The slot stays set for both requests and is cleared at the end.
  VX_SetServerLikeComputationCompleteCallback(&onServerLikeAnswer);
  out << "The demo route asked on the device in the route server's own form and in the Inrix "
         "form:\n";
  int status = 0;
  for (const std::string& request : {demoRouteRequestText(), demoRouteInrixRequestText()}) {
    out << "  " << request << '\n';
    const std::optional<std::string> answer = askServerLike(request, err);
    Json::Value root;
    if (!answer || !parseAnswer(*answer, root)) {
      err << "yonderpicks: the answer to " << request << " is not a JSON object\n";
      status = 1;
      continue;
    }
    const Json::Value& apiCode = nestedMember(root, "status", "apiCode");
    const Json::Value& length = nestedMember(root, "route", "routelength");
    // A missing or non-numeric member prints as 0. Only a missing, unparsable or non-found answer
    // sets status 1; the route length is never checked.
    out << "    apiCode " << (apiCode.isInt() ? apiCode.asInt() : 0) << ", routelength "
        << (length.isNumeric() ? length.asDouble() : 0) << '\n';
    if (!apiCode.isInt() || apiCode.asInt() != kApiCodeFound) {
      status = 1;
    }
  }
  VX_SetServerLikeComputationCompleteCallback(nullptr);
  return status;
}

int runRouteDemo(const std::filesystem::path& versionFolder, const std::filesystem::path& outFolder,
                 const std::string& routeHost, std::ostream& out, std::ostream& err) {
  // Both folders are checked before anything is copied, and failure returns 1 with nothing
  // written.
  const std::filesystem::path routing = bundleRoutingFolder(err);
  if (routing.empty()) {
    return 1;
  }
  const std::filesystem::path scratch = makeScratchFolder("yonderpicks-route", err);
  if (scratch.empty()) {
    return 1;
  }
  PrintedAndKept printed(out);
  // All route output goes through printed, so it is shown and also kept; err bypasses it and is
  // not kept.
  std::ostream text(&printed);
  // Starts at 1, so a failed copy or a failed engine start leaves the status at 1.
  int status = 1;
  if (copyMapVersion(versionFolder, scratch, err)) {
    // An empty host gives an empty server URL, and the route-server step is then skipped.
    const std::string routeServerUrl = routeHost.empty() ? "" : "http://" + routeHost + "/";
    if (!startOfflineEngine(scratch, routing, routeServerUrl)) {
      err << "yonderpicks: the map engine did not start on " << scratch.string() << '\n';
    } else {
      status =
          computeRoutes(*VXEngineState::instance().mapAccess, routing, scratch / "Temp", text, err);
      if (printManagerRoutes(text, err) != 0) {
        status = 1;
      }
      if (!routeHost.empty() && printRouteServerRoutes(scratch / "logs", text, err) != 0) {
        status = 1;
      }
      if (printServerLikeRoutes(text, err) != 0) {
        status = 1;
      }
      // The routing map keeps no tiles of a map access that is about to go.
      if (const std::shared_ptr<CRoutingMap> routingMap = CRoutingMap::getInstance()) {
        routingMap->releaseMemory();
      }
    }
    // Called whenever the copy succeeded, whether or not the engine started.
    VX_Finalize();
  }
  std::error_code error;
  // Takes an error code so a failed removal does not throw; the scratch folder is removed on every
  // path once it exists.
  std::filesystem::remove_all(scratch, error);
  const std::filesystem::path file = outFolder / "route-monaco.txt";
  // The file is written even when a step failed. A write failure returns 1 whatever status held.
  std::filesystem::create_directories(outFolder, error);
  std::ofstream written(file);
  written << printed.kept();
  if (!written) {
    err << "yonderpicks: " << file.string() << " could not be written\n";
    return 1;
  }
  // Printed on out, not text, so the file's path is not part of the kept printout.
  out << file.string() << '\n';
  return status;
}
