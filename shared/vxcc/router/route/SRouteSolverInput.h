#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/vxcc/data/formats/SDirectionalBriefSegment.h"
#include "shared/vxcc/router/route/ComputeFlags.h"
#include "shared/vxcc/router/vocabulary/SRouteProfile.h"

class CRoute;
struct VXAlternateRouteMode;
struct VXRouteRequest;
struct VXViaPoint;

// One via point of a route computation.
struct ViaPointEntry {
  int32_t identifier = 0;
  float callerLongitude = 0.0f;
  float callerLatitude = 0.0f;
  float longitude = 0.0f;
  float latitude = 0.0f;
  int32_t mercatorX = 0;
  int32_t mercatorY = 0;
  int32_t viaState = 0;
  int32_t segDir = -1;
  int32_t sequence = -1;
  int32_t timeToVia = 0;
  int32_t distanceToVia = 0;
  int32_t reserved = 0;
};

struct AlternativeSetting {
  std::shared_ptr<CRoute> route;
  SRouteProfile profile;
  std::vector<float> factors;
  bool factorsCumulative = false;
  int32_t maxRoutes = 1000;
};

struct AlternativesRequest {
  int32_t kind = 0;
  int32_t count = 1;
  bool filter = true;
  std::vector<AlternativeSetting> settings;
};

struct RouteReference {
  std::shared_ptr<CRoute> route;
  int32_t oneWay = 0;
  int32_t firstElement = 0;
  int32_t distance = 0;
  float factor = 0.0f;
  int32_t firstSegment = -1;
};

// One element of a track matched onto the road network, six words.
using TrackElement = std::array<int32_t, 6>;
namespace TrackElementWord {
// Segment index << 1 | direction bit; -1 for a stretch off the road network.
inline constexpr std::size_t kSegment = 0;
// The routing tile; -1 off the road network.
inline constexpr std::size_t kTile = 3;
// The cumulative track length in whole metres where the element starts.
inline constexpr std::size_t kLength = 4;
// The index in the track coordinates of the y of the element's last point (2 * point + 1).
inline constexpr std::size_t kCoordinate = 5;
}  // namespace TrackElementWord

// The complete description of one route computation.
class SRouteSolverInput {
 public:
  static constexpr int kEnergyWeightCount = 2 * 15 + 1;
  // Middle of the 2^25 Mercator world.
  static constexpr int32_t kWorldCentre = 1 << 24;

  // Every default, with the route profile all zero.
  SRouteSolverInput();
  virtual ~SRouteSolverInput() = default;
  SRouteSolverInput(const SRouteSolverInput&) = default;
  SRouteSolverInput& operator=(const SRouteSolverInput&) = default;

  // Every default again (the route profile by its reset); the energy weights keep
  // their size, and the leg ends and the track index keep their values.
  virtual void reset();

  // The answer's parts from the map matcher's and the tracker's bits: 1 tiles, 2 full
  // tiles, 4 corridor, 8 countries, 16 tiles with elevation.
  void setComputeFlags(int32_t bits);
  // Ends, profile, connection, answer parts, corridor, switches, alternatives and via
  // points of a route request.
  void fromRouteRequest(const VXRouteRequest& request);
  // Replaces the via points, numbering them from 0.
  void setViaPoints(const std::vector<VXViaPoint>& points, int32_t type);
  // Inserts the point after the first via point with the identifier, or at the front
  // when none has it.
  void addViaPoint(const VXViaPoint& point, int32_t afterId);
  void removeViaPoint(int32_t identifier);
  // Whether the route or any alternative reads live traffic or its arrival times.
  bool needsLiveTraffic() const;
  // The alternatives the request asks for: none, the default list of its route mode,
  // the default list with traffic, or its own list.
  void setAlternatives(const VXRouteRequest& request);
  // The default alternatives of the route profile's mode, as a server-like request asks
  // for them: kind 1, three routes, filtered, the default list or the one with traffic.
  void setDefaultAlternatives(bool withTraffic);
  // Takes a missing start (destination) from the first (last) point of a valid track.
  void setEndsFromTrack();
  // Drops the road blocks: only the one-way references stay (in their order), and the
  // both-way factors and penalty polylines go; the one-way factors stay. True when the
  // number of references changed.
  bool removeRoadBlocks();

  int32_t connectionMode = 2;
  std::array<bool, 4> requestSwitches{false, false, true, true};
  SRouteProfile routeProfile{};
  bool shortExploration = false;
  bool reachRequest = false;
  bool roundTrip = false;
  // 0 seconds, 1 metres, 2 energy.
  int32_t unit = 0;
  // 0 car, 1 bike, 2 pedestrian, 3 bike45.
  int32_t transport = 1;
  bool nonReachable = false;
  int32_t range = 0;
  int32_t reachOption = 0;
  std::vector<float> energyWeights;
  std::vector<float> normalisedEnergyWeights;
  float weightFactor = 1.0f;
  int32_t viaType = 0;
  SDirectionalBriefSegment startSegment;
  SDirectionalBriefSegment destinationSegment;
  int32_t computeFlags = 0;
  int32_t adviceUnit = 2;
  std::string language = "en";
  int32_t startHeading = -1;
  std::array<int32_t, 2> startMercator{0, 0};
  std::array<int32_t, 2> destinationMercator{0, 0};
  std::array<float, 2> startGeo{0.0f, 0.0f};
  std::array<float, 2> destinationGeo{0.0f, 0.0f};
  std::vector<ViaPointEntry> viaPoints;
  int32_t viaPointCounter = 0;
  ViaPointEntry legStart = worldCentreEntry();
  ViaPointEntry legDestination = worldCentreEntry();
  float corridorWidth = 0.0f;
  std::shared_ptr<CRoute> referenceRoute;
  std::vector<std::shared_ptr<CRoute>> heldRoutes;
  AlternativesRequest alternatives;
  int32_t continueWord = 0;
  std::vector<RouteReference> routeReferences;
  std::unordered_map<int32_t, float> bothWayFactors;
  std::unordered_map<int32_t, float> oneWayFactors;
  std::vector<std::vector<int32_t>> penaltyPolylines;
  std::vector<TrackElement> trackElements;
  std::vector<int32_t> trackCoordinates;
  int32_t trackIndex = -1;
  float trackDuration = 0.0f;
  float trackLength = 0.0f;
  int32_t pieceFirstPoint = 0;
  int32_t pieceLastPoint = 0;
  bool trackMatched = false;

  // Operations that read a route; each holds the route's read lock while it reads.

  // Continues the route: the input becomes a copy of the route's own input and keeps only
  // the via points the traveller has not passed yet (with "best" via points, all of them
  // until one is passed); the route becomes the reference route and `word` the continue
  // word. Without a route only the last two change.
  void continueFromRoute(const std::shared_ptr<CRoute>& route, int32_t word);
  // Appends a reference to the route from element firstElement (negative: 0) for distance
  // metres (negative: to the route's end and 10 m beyond). Nothing without a route, for a
  // first element past the route's elements or for a distance below 1.
  void addRoutePiece(const std::shared_ptr<CRoute>& route, int32_t oneWay, int32_t firstElement,
                     int32_t distance, float factor);
  // Takes the track index from the track element of the route's current item, when it has
  // one. False, with nothing changed, without a route, its items or a current item.
  bool trackIndexFromRoute(const std::shared_ptr<CRoute>& route);

 private:
  static ViaPointEntry worldCentreEntry();
};

// An input point in the Mercator world, truncated; latitudes are held within
// +-89.999 degrees. NaN gives 0 and positions past the int range saturate.
std::array<int32_t, 2> inputMercatorOf(float longitude, float latitude);
// Longitude and latitude in degrees of a Mercator point.
std::array<float, 2> inputGeoOf(std::array<int32_t, 2> mercator);

// One custom alternative: the profile of the entry's mode with its flags (no incidents),
// cumulative factors 1.25, 1.25 x 1.1 ... for (routeCount - 1) factors, its route limit.
AlternativeSetting customAlternativeSetting(const VXAlternateRouteMode& entry, int64_t routeCount);

// Picks the routing profile for a route-server transport (0 car, 1 bike,
// 2 pedestrian, 3 bike45) and unit (0 time, 1 distance, 2 energy), storing both in
// the input. False when the pair has no profile (the profile is then -1).
bool selectRoutingProfile(SRouteSolverInput& input, int32_t transport, int32_t unit);
