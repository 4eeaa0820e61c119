#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "shared/vxcc/router/route/SRouteSolverInput.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"

class CRoute;

// The demo route across Monaco, the one every demo of routes, advice, navigation, drawing
// and floating-car data takes: from the Stade Louis II in Fontvieille to Larvotto beach, by
// car. The stadium (43.7276, 7.4156) and the beach (43.7460, 7.4350) lie off the roads: the
// start is taken 150 m east, on the road beside the stadium, and the destination 135 m
// north-west, on Avenue Princesse Grace, so that both lie within 30 m of a car road and the
// car-fastest route takes roundabouts, turns left and right and ends in a named street.
struct DemoRoutePoint {
  double latitude = 0;
  double longitude = 0;
};
inline constexpr DemoRoutePoint kDemoRouteStart{43.7274, 7.4174};
inline constexpr DemoRoutePoint kDemoRouteDestination{43.7469, 7.4339};
// The route modes the demo computes the route in, in the order it prints them.
inline constexpr int32_t kDemoRouteModes[] = {kRouteModeCarFastest, kRouteModeCarShortest,
                                              kRouteModePedestrian};

// The solver input of the demo route in `routeMode`, asking for route items, Mercator and
// geographic points with heights, and the countries crossed.
SRouteSolverInput demoRouteInput(int32_t routeMode);

// One turn of a route: where the street name or road number changes, the manoeuvre onto the
// new street and how far from the start that happens.
struct RouteTurn {
  // "start", "straight", "left", "right", "turn back", "roundabout", "leave roundabout",
  // or "onto" when the roads keep no heading there.
  const char* manoeuvre = "";
  // "name (road number)", the name or the road number alone, or "unnamed road".
  std::string street;
  int32_t distanceFromStart = 0;
};

// The route's turns, from its items; the manoeuvres read the routing segments' headings.
// The caller holds the route.
std::vector<RouteTurn> routeTurns(const CRoute& route);

// Prints the route computed in `routeMode`: its status, length in metres, duration in
// seconds, the summary streets and the turn list. The caller holds the route.
void printDemoRoute(int32_t routeMode, const CRoute& route, std::ostream& out);

// The route manager's connection modes the demo asks the demo route in.
inline constexpr int kOnlineConnection = 0;
inline constexpr int kOnBoardConnection = 1;
inline constexpr int kHybridConnection = 2;

// One report of the route manager's routing thread (callback slot 36): the api code (600
// found, 907 too like a route before it), the route's id, its whole metres and seconds, and 1
// for the final report of a route.
struct ManagerRouteReport {
  int code = 0;
  int routeId = 0;
  int distance = 0;
  int time = 0;
  int finalNotification = 0;
};

// Asks the route manager of the started engine, through the flat interface, for the demo route
// by car the fastest way, in the connection mode, with the route request bits and alternatives
// given, and waits for the routing thread's reports until all routes are completed: they come
// in order, the main route first. Nothing, told on `err`, when the end of the routes was not
// reported in time.
std::optional<std::vector<ManagerRouteReport>> requestDemoRouteFromManager(int connectionMode,
                                                                           int requestBits,
                                                                           int32_t alternativesKind,
                                                                           std::ostream& err);

// Asks the route manager of the started engine for the demo route by car, on board with the
// default alternatives, through the flat interface, and prints one line per route report
// ("route 600 id 1234567 2841 m 402 s final"; "start navigation" for an early report), then
// the main route's summary, countries and number of points, then "all routes completed".
// Answers the exit status: 0 when the main route was found.
int printManagerRoutes(std::ostream& out, std::ostream& err);

// Sets the started engine online and asks its route manager, whose route server is set, for
// the demo route by car without alternatives online, then in hybrid mode, and prints each
// step's report lines. Online: "from the route server, rebuilt from N road pages" (the request
// asks for the route's road pages, which the flat interface's request bits cannot, so it goes
// to the route manager itself; the device rebuilds the route page by page from its own road
// tiles and keeps the pages). Hybrid, through the flat interface: first the lines of the
// Router log, which is written into `logFolder` from then on, that decide whether the
// device's route is checked against the server's. Answers the exit status: 0 when both found the route.
int printRouteServerRoutes(const std::filesystem::path& logFolder, std::ostream& out,
                           std::ostream& err);

// The demo route as the route server's own form asks for it, by car the fastest way, and as
// the Inrix form does.
std::string demoRouteRequestText();
std::string demoRouteInrixRequestText();

// Asks the started engine for the demo route in the route server's own form and in the Inrix
// form (VX_SetRouteByOnboardRequest) and prints each request with its answer's "apiCode" and
// the route's "routelength". Answers the exit status: 0 when both answered 600.
int printServerLikeRoutes(std::ostream& out, std::ostream& err);

// Starts the engine on a scratch copy of the compiled map version folder `versionFolder`
// with the built kit bundle's routing files, computes the demo route with a solver in each
// demo route mode, then through the route manager (printManagerRoutes), with a route server
// at `routeHost` ("HOST:PORT", empty: none) online and in hybrid mode
// (printRouteServerRoutes), and on the device in the route server's forms
// (printServerLikeRoutes). Prints it all to `out` as it goes and to
// `outFolder`/route-monaco.txt. Answers the exit status: 0 when every step found its routes.
int runRouteDemo(const std::filesystem::path& versionFolder, const std::filesystem::path& outFolder,
                 const std::string& routeHost, std::ostream& out, std::ostream& err);
