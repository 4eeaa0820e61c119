/*
 * Checks how SRouteSolverInput is set up and normalised: the defaults that construction and reset
 * give, how VXRouteRequest values and matcher bits become its fields, and how out-of-range,
 * non-finite and duplicate inputs end up as defined results. Small helpers build requests and via
 * points, read identifiers and sequences back out of the via-point list, and compare whole
 * alternative lists against expected rows. Tests whose result depends on the traffic service
 * install a fake source through TrafficSourceScope. The scope sets the global routing traffic
 * getter for its lifetime and clears it on exit, so it must outlive the setAlternatives calls that
 * read it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <limits>
#include <string>

#include "shared/vxcc/router/route/SRouteSolverInput.h"
#include "shared/vxcc/router/vocabulary/VXRouteRequest.h"
#include "shared/vxcc/traffic/RoutingTrafficSource.h"

namespace {

// Non-finite floats are fed to the conversions and request fields to check that each one lands on
// a defined value instead of spreading through the input.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A traffic source that only answers its service state.
class ServiceStateSource : public RoutingTrafficSource {
 public:
  explicit ServiceStateSource(int32_t state) : state_(state) {}
  void addRoutingObserver(TrafficObserver*) override {}
  void removeRoutingObserver(TrafficObserver*) override {}
  // No flow tiles are ever returned; only the service state matters to the tests here.
  std::shared_ptr<const TileTrafficInfo> getFlowTileForRouting(uint32_t) override { return {}; }
  void copyRoutingTraffic(IncidentRoutingTiles&, CustomSegmentIncidents&) override {}
  // setAlternatives reads this value: in the traffic test, states 2 and 3 turn on live-traffic
  // arrival times, while states 0 and 1 leave them off.
  int32_t getServiceState() override { return state_; }
  void requestTrafficForNavigation(double, double) override {}

 private:
  int32_t state_;
};

// The getter lambda captures nothing and reaches the source only through this global, which also
// keeps the source alive for as long as the scope lasts.
std::shared_ptr<RoutingTrafficSource> installedSource;

// Installs the source (empty: no traffic manager) until the end of the scope.
class TrafficSourceScope {
 public:
  explicit TrafficSourceScope(std::shared_ptr<RoutingTrafficSource> source) {
    // The source is stored before the getter is installed, so the first call through the getter
    // already sees it; an empty pointer means no traffic manager.
    installedSource = std::move(source);
    setRoutingTrafficSourceGetter([] { return installedSource; });
  }
  ~TrafficSourceScope() {
    // The getter is cleared before the source is released, so later tests run with no getter at
    // all rather than one returning a leftover source.
    setRoutingTrafficSourceGetter(nullptr);
    installedSource.reset();
  }
};

// Every other field keeps the VXRouteRequest defaults, so a test sees only the effect of the mode
// and of what it sets itself.
VXRouteRequest requestOfMode(int32_t mode) {
  VXRouteRequest request;
  request.routeMode = mode;
  return request;
}

// The default coordinates lie in Monaco, well inside the Mercator range, so only callers that pass
// their own latitude reach the pole clamp.
VXViaPoint viaPoint(int32_t identifier, float longitude = 7.42f, float latitude = 43.73f) {
  VXViaPoint point;
  point.identifier = identifier;
  point.longitude = longitude;
  point.latitude = latitude;
  return point;
}

// Identifiers are read in list order, which is how the insertion tests see where addViaPoint
// placed each point.
std::vector<int32_t> identifiersOf(const SRouteSolverInput& input) {
  std::vector<int32_t> identifiers;
  for (const ViaPointEntry& entry : input.viaPoints)
    identifiers.push_back(entry.identifier);
  return identifiers;
}

// sequence is the number a point got when it was added, so it differs from the point's position
// once points are inserted in the middle.
std::vector<int32_t> sequencesOf(const SRouteSolverInput& input) {
  std::vector<int32_t> sequences;
  for (const ViaPointEntry& entry : input.viaPoints)
    sequences.push_back(entry.sequence);
  return sequences;
}

// One expected alternative: its profile's three fields, factors, cumulation, maximum.
struct ExpectedSetting {
  int32_t profile;
  int32_t option;
  int32_t speedKind;
  std::vector<float> factors;
  bool cumulative;
  int32_t maxRoutes;
};

// The size check uses ASSERT so that a length mismatch returns before the loop can index past
// either list. Every setting must also come with no computed route attached, and what labels the
// failing case.
void expectSettings(const std::vector<AlternativeSetting>& settings,
                    const std::vector<ExpectedSetting>& expected, const std::string& what) {
  ASSERT_EQ(settings.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const AlternativeSetting& s = settings[i];
    EXPECT_EQ(s.route, nullptr);
    EXPECT_EQ(s.profile.profile, expected[i].profile) << what << " #" << i;
    EXPECT_EQ(s.profile.option, expected[i].option) << what << " #" << i;
    EXPECT_EQ(s.profile.speedKind, expected[i].speedKind) << what << " #" << i;
    EXPECT_EQ(s.factors, expected[i].factors) << what << " #" << i;
    EXPECT_EQ(s.factorsCumulative, expected[i].cumulative) << what << " #" << i;
    EXPECT_EQ(s.maxRoutes, expected[i].maxRoutes) << what << " #" << i;
  }
}

// Each row gives a transport and unit, whether selectRoutingProfile accepts the pair, and the
// expected route mode or, for unit 2, the energy profile number. Units 0 and 1 give different
// modes for transports 0, 1 and 3, but the same mode 3 for transport 2. Transport 2 is also the
// only transport refused with unit 2.
TEST(RouteProfileTest, RoutingProfileByTransportAndUnit) {
  const struct {
    int32_t transport;
    int32_t unit;
    bool selected;
    int32_t mode;  // -1: compare the energy profile instead
    int32_t energyProfile;
  } cases[] = {
      {0, 0, true, 1, 0},    {1, 0, true, 4, 0},     {2, 0, true, 3, 0},    {3, 0, true, 7, 0},
      {0, 1, true, 0, 0},    {1, 1, true, 5, 0},     {2, 1, true, 3, 0},    {3, 1, true, 8, 0},
      {0, 2, true, -1, 1},   {1, 2, true, -1, 3},    {3, 2, true, -1, 4},   {2, 2, false, -1, -1},
      {4, 0, false, -1, -1}, {-1, 1, false, -1, -1}, {0, 3, false, -1, -1},
  };
  for (const auto& c : cases) {
    SRouteSolverInput input;
    EXPECT_EQ(selectRoutingProfile(input, c.transport, c.unit), c.selected)
        << c.transport << "/" << c.unit;
    // Transport and unit are stored even for refused pairs such as 4/0 or 0/3, so the input
    // records what was asked for.
    EXPECT_EQ(input.transport, c.transport);
    EXPECT_EQ(input.unit, c.unit);
    // Unit-2 rows carry no route mode, so their profile number is compared instead.
    if (c.mode >= 0) {
      EXPECT_EQ(input.routeProfile.toRouteMode(), c.mode);
    } else {
      EXPECT_EQ(input.routeProfile.profile, c.energyProfile);
    }
    // Every accepted unit-2 pair also gets option 4, speed kind 0 and slope use, whatever the
    // transport.
    if (c.unit == 2 && c.selected) {
      EXPECT_EQ(input.routeProfile.option, 4);
      EXPECT_EQ(input.routeProfile.speedKind, 0);
      EXPECT_TRUE(input.routeProfile.useSlopes);
    }
  }
}

// Construction and reset do not give the same values: reset keeps legStart and trackIndex, and
// restores language, start heading and the empty via-point list.
TEST(RouteSolverInputTest, DefaultsAndResetKeepTheLegsAndTrackIndex) {
  SRouteSolverInput input;
  EXPECT_EQ(input.connectionMode, 2);
  EXPECT_EQ(input.energyWeights, std::vector<float>(31, 1.0f));
  EXPECT_EQ(input.normalisedEnergyWeights.size(), 31u);
  EXPECT_EQ(input.language, "en");
  EXPECT_EQ(input.startSegment.tileId, -1);
  EXPECT_EQ(input.destinationSegment.direction, 3);
  // 1 << 24 is half of the 1 << 25 world width used by inputMercatorOf, which is the x that
  // longitude 0 maps to.
  EXPECT_EQ(input.legStart.mercatorX, 1 << 24);
  EXPECT_EQ(input.legDestination.sequence, -1);
  EXPECT_EQ(input.bothWayFactors.max_load_factor(), 1.0f);
  EXPECT_EQ(input.routeProfile.option, 0);

  input.legStart.identifier = 77;
  input.trackIndex = 12;
  input.energyWeights.assign(5, 3.0f);
  input.viaPoints.resize(3);
  input.language = "de";
  input.startHeading = 90;
  input.reset();
  EXPECT_EQ(input.legStart.identifier, 77);
  EXPECT_EQ(input.trackIndex, 12);
  // Five weights were set, so reset gives five ones: the size survives and only the values are
  // restored, not the 31 entries of construction.
  EXPECT_EQ(input.energyWeights, std::vector<float>(5, 1.0f));
  EXPECT_TRUE(input.viaPoints.empty());
  EXPECT_EQ(input.language, "en");
  EXPECT_EQ(input.startHeading, -1);
  // Reset leaves option 1 where construction gives 0, so the two paths differ in this profile
  // default.
  EXPECT_EQ(input.routeProfile.option, 1);
}

}  // namespace

namespace {

// Both copy construction and copy assignment must carry the reset values, and assignment must
// overwrite the target's own language.
TEST(RouteSolverInputTest, CopyAfterResetKeepsTheDefaults) {
  SRouteSolverInput input;
  input.language = "fr";
  input.connectionMode = 0;
  input.alternatives.count = 4;
  input.startSegment.tileId = 9;
  input.destinationSegment.segmentIndex = 3;
  input.reset();
  SRouteSolverInput assigned;
  assigned.language = "de";
  assigned = input;
  // The braced list holds one copy-constructed input and one assigned input, so both copy paths go
  // through the same checks.
  for (const SRouteSolverInput& copy : {SRouteSolverInput(input), assigned}) {
    EXPECT_EQ(copy.language, "en");
    EXPECT_EQ(copy.connectionMode, 2);
    EXPECT_EQ(copy.alternatives.count, 1);
    EXPECT_EQ(copy.startSegment.tileId, -1);
    EXPECT_EQ(copy.startSegment.segmentIndex, -1);
    EXPECT_EQ(copy.destinationSegment.tileId, -1);
    EXPECT_EQ(copy.destinationSegment.segmentIndex, -1);
  }
}

// Each of the five low bits maps to its own flag: bit 0 to 0x2, bit 1 to 0x10, bit 2 to 0x20, bit
// 3 to 0x100, and bit 4 to 514 (0x202), which already contains 0x2. So 0b01011 gives 0x2 | 0x10 |
// 0x100 = 274, 0b10001 gives 514 again, and all five bits give 0x332. -1 also gives 0x332, so bits
// above bit 4 are ignored.
TEST(RouteSolverInputTest, ComputeFlagsFromMatcherBits) {
  const struct {
    int32_t bits;
    int32_t flags;
  } cases[] = {
      {0b10000, 514}, {0b01011, 274}, {0b00001, 0x2},   {0b00110, 0x30},
      {0b10001, 514}, {0, 0},         {0b11111, 0x332}, {-1, 0x332},
  };
  for (const auto& c : cases) {
    SRouteSolverInput input;
    input.setComputeFlags(c.bits);
    EXPECT_EQ(input.computeFlags, c.flags) << c.bits;
  }
}

TEST(RouteSolverInputTest, PositionsConvertWithTheLatitudeHeldWithinTheWorld) {
  // Latitudes at and past the poles convert as 89.999 degrees.
  EXPECT_EQ(inputMercatorOf(7.0f, 90.0f), inputMercatorOf(7.0f, 89.999f));
  EXPECT_EQ(inputMercatorOf(7.0f, -90.0f), inputMercatorOf(7.0f, -89.999f));
  // The clamp holds for any size, up to 1000 degrees and negative infinity, not only at the poles
  // themselves.
  EXPECT_EQ(inputMercatorOf(7.0f, 1000.0f), inputMercatorOf(7.0f, 89.999f));
  EXPECT_EQ(inputMercatorOf(7.0f, -kInfinity), inputMercatorOf(7.0f, -89.999f));

  // Monaco, and back within a unit's width.
  const std::array<int32_t, 2> monaco = inputMercatorOf(7.4156f, 43.7276f);
  // x is the longitude shifted by 180, scaled to a world width of 1 << 25 units and then
  // truncated: 187.4156 / 360 × 33554432 is about 17468400.
  EXPECT_EQ(monaco[0], static_cast<int32_t>((7.4156f + 180.0) / 360.0 * (1 << 25)));
  // One unit is 360 / 33554432, about 1.1e-5 degrees, so the loss from truncation stays well
  // inside the 1e-4 tolerance.
  const std::array<float, 2> back = inputGeoOf(monaco);
  EXPECT_NEAR(back[0], 7.4156f, 1e-4f);
  EXPECT_NEAR(back[1], 43.7276f, 1e-4f);
  // x 0 is the west edge at -180 degrees, and y 1 << 24 is the equator.
  EXPECT_EQ(inputGeoOf({0, 1 << 24}), (std::array<float, 2>{-180.0f, 0.0f}));

  // Hostile values give defined positions (outside the world or 0); the solver refuses
  // them when it matches the ends.
  const struct {
    float longitude;
    float latitude;
    std::array<int32_t, 2> mercator;
  } hostile[] = {
      {kNaN, kNaN, {0, 0}},
      {kInfinity, 0.0f, {INT_MAX, 1 << 24}},
      {-kInfinity, 0.0f, {INT_MIN, 1 << 24}},
      {1e30f, 0.0f, {INT_MAX, 1 << 24}},
      {540.0f, 0.0f, {1 << 26, 1 << 24}},
  };
  // NaN gives {0, 0}, and infinities and 1e30 saturate to INT_MAX or INT_MIN. 540 degrees is not
  // wrapped: (540 + 180) / 360 × 2^25 = 2^26, one full world width east of the edge. A latitude of
  // 0 keeps y at 1 << 24 in every row.
  for (const auto& h : hostile) {
    EXPECT_EQ(inputMercatorOf(h.longitude, h.latitude), h.mercator) << h.longitude;
  }
}

// fromRouteRequest copies the ends, profile, connection mode, switches and via points. The
// destination latitude of 90 goes through the same pole clamp as inputMercatorOf, and a negative
// corridor width becomes 0.
TEST(RouteSolverInputTest, RouteRequestFillsEndsProfileAndAnswerParts) {
  VXRouteRequest request = requestOfMode(kRouteModeCarFastest);
  request.startLongitude = 7.4156;
  request.startLatitude = 43.7276;
  request.destinationLongitude = 7.4350;
  request.destinationLatitude = 90.0;
  request.connectionMode = 1;
  request.options.routeFlags.avoidTollRoads = true;
  request.options.corridorWidth = -5.0f;
  request.options.requestSwitches = {false, true, false, true};
  request.options.viaPoints = {viaPoint(4), viaPoint(5)};
  request.options.viaMode = 3;
  SRouteSolverInput input;
  // Both flags are set before the call to show which ones fromRouteRequest resets:
  // shortExploration is cleared, while reachRequest is kept.
  input.shortExploration = true;
  input.reachRequest = true;
  input.fromRouteRequest(request);

  EXPECT_EQ(input.startGeo, (std::array<float, 2>{7.4156f, 43.7276f}));
  EXPECT_EQ(input.startMercator, inputMercatorOf(7.4156f, 43.7276f));
  EXPECT_EQ(input.destinationMercator, inputMercatorOf(7.4350f, 89.999f));
  EXPECT_EQ(input.routeProfile.toRouteMode(), kRouteModeCarFastest);
  EXPECT_TRUE(input.routeProfile.avoidTollRoads);
  EXPECT_FALSE(input.shortExploration);
  EXPECT_TRUE(input.reachRequest);
  EXPECT_EQ(input.connectionMode, 1);
  EXPECT_EQ(input.corridorWidth, 0.0f);
  EXPECT_EQ(input.requestSwitches, request.options.requestSwitches);
  EXPECT_EQ(identifiersOf(input), (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(input.viaType, 3);
  // The request gives no alternatives kind, so the kind stays 0.
  EXPECT_EQ(input.alternatives.kind, 0);

  request.options.corridorWidth = kNaN;
  request.options.viaMode = 4;
  // The same input is filled again, so the NaN width and the out-of-range via mode must overwrite
  // the earlier values rather than keep them.
  input.fromRouteRequest(request);
  EXPECT_EQ(input.corridorWidth, 0.0f);
  // Via mode 3 is kept, while 4 and -1 both fall back to 0.
  EXPECT_EQ(input.viaType, 0);
  request.options.viaMode = -1;
  input.fromRouteRequest(request);
  EXPECT_EQ(input.viaType, 0);

  // Option bits 0-4 and the corridor switch.
  const struct {
    int32_t options;
    bool corridorSwitch;
    int32_t flags;
  } parts[] = {
      {0b00001, false, 0x2},   {0b00010, false, 0x10}, {0b00100, false, 0x20},
      {0b00100, true, 0x20},   {0b00000, true, 0x20},  {0b01000, false, 0x100},
      {0b10000, false, 0x202}, {0b10000, true, 0x222}, {0b11111, false, 0x332},
      {0b11111, true, 0x332},  {0b00000, false, 0},
  };
  // The request keeps its other fields between rows, so only optionBits and the first switch
  // change. Option bits map as in setComputeFlags. The corridor switch adds 0x20, the same flag as
  // bit 2, so 0b00100 with the switch stays 0x20, and 0b10000 with it gives 0x202 | 0x20 = 0x222.
  for (const auto& p : parts) {
    request.optionBits = p.options;
    request.options.requestSwitches[0] = p.corridorSwitch;
    input.fromRouteRequest(request);
    EXPECT_EQ(input.computeFlags, p.flags) << p.options << " " << p.corridorSwitch;
  }
}

// setViaPoints numbers the points 0, 1, 2 in list order and sets the counter to the count.
// addViaPoint keeps counting from there, and removeViaPoint drops points by identifier.
TEST(RouteSolverInputTest, ViaPointsAreNumberedInsertedAndRemoved) {
  SRouteSolverInput input;
  input.setViaPoints({viaPoint(10, 7.4f, 90.0f), viaPoint(20), viaPoint(30)}, 2);
  EXPECT_EQ(input.viaType, 2);
  EXPECT_EQ(input.viaPointCounter, 3);
  EXPECT_EQ(sequencesOf(input), (std::vector<int32_t>{0, 1, 2}));
  const ViaPointEntry& first = input.viaPoints[0];
  // The caller's latitude of 90 is kept as given in both fields, while the Mercator position uses
  // the clamped 89.999.
  EXPECT_EQ(first.callerLatitude, 90.0f);
  EXPECT_EQ(first.latitude, 90.0f);
  EXPECT_EQ((std::array<int32_t, 2>{first.mercatorX, first.mercatorY}),
            inputMercatorOf(7.4f, 89.999f));
  EXPECT_EQ(first.segDir, -1);
  EXPECT_EQ(first.viaState, 0);

  // The second argument names the point to insert after: 25 goes after 20 and 31 after 30. Point
  // 5, whose anchor 99 is not in the list, goes to the front. The new points get sequences 3, 4
  // and 5 in call order, whatever their position.
  input.addViaPoint(viaPoint(25), 20);
  input.addViaPoint(viaPoint(5), 99);
  input.addViaPoint(viaPoint(31), 30);
  EXPECT_EQ(identifiersOf(input), (std::vector<int32_t>{5, 10, 20, 25, 30, 31}));
  EXPECT_EQ(sequencesOf(input), (std::vector<int32_t>{4, 0, 1, 3, 2, 5}));

  // A second point with identifier 20 is added after 5, and the removal then drops both entries
  // with that identifier.
  input.addViaPoint(viaPoint(20), 5);
  input.removeViaPoint(20);
  EXPECT_EQ(identifiersOf(input), (std::vector<int32_t>{5, 10, 25, 30, 31}));
  // An identifier that is not in the list leaves the list unchanged.
  input.removeViaPoint(77);
  EXPECT_EQ(identifiersOf(input), (std::vector<int32_t>{5, 10, 25, 30, 31}));

  // A new list starts the numbering again.
  input.setViaPoints({viaPoint(1)}, 0);
  EXPECT_EQ(sequencesOf(input), (std::vector<int32_t>{0}));
  EXPECT_EQ(input.viaPointCounter, 1);
}

// With kind 1, each route mode gets a fixed list of settings. Count becomes 3 and filter becomes
// true whatever the input held before, and the request's avoid flags are copied into every
// setting. The two car modes share entries but swap the first two, and the bicycle modes list
// their own option first, then the other one.
TEST(RouteSolverInputTest, DefaultAlternativesByRouteMode) {
  constexpr int32_t kFastest = kProfileCarFastest;
  const struct {
    int32_t mode;
    std::vector<ExpectedSetting> settings;
  } cases[] = {
      {kRouteModeCarFastest,
       {{kFastest, kOptionIrrelevant, 0, {1.25f, 1.35f}, true, 1000},
        {kFastest, kOptionIrrelevant, kSpeedKindAverage, {1.25f}, true, 1000},
        {kFastest, kOptionIrrelevant, kSpeedKindFreeFlow, {}, true, 1000}}},
      {kRouteModeCarEfficient,
       {{kFastest, kOptionIrrelevant, kSpeedKindAverage, {1.25f}, true, 1000},
        {kFastest, kOptionIrrelevant, 0, {1.25f, 1.35f}, true, 1000},
        {kFastest, kOptionIrrelevant, kSpeedKindFreeFlow, {}, true, 1000}}},
      {kRouteModeBicycleFast25,
       {{kProfileBicycle25, kOptionFast, 0, {1.15f}, true, 1000},
        {kProfileBicycle25, kOptionQuiet, 0, {}, false, 1000}}},
      {kRouteModeBicycleQuiet45,
       {{kProfileBicycle45, kOptionQuiet, 0, {1.15f}, true, 1000},
        {kProfileBicycle45, kOptionFast, 0, {}, false, 1000}}},
      {kRouteModePedestrian,
       {{kProfilePedestrian, kOptionIrrelevant, 0, {1.15f, 1.25f}, true, 1000}}},
      {kRouteModeBicycleEco25, {{kProfileBicycle25, kOptionEnergy, 0, {}, false, 1000}}},
      {kRouteModeCarShortest, {{kProfileCarShortest, kOptionIrrelevant, 0, {}, false, 1000}}},
      // A profile without a route mode keeps its own.
      {12, {{-1, -1, 0, {1.15f, 1.25f}, true, 1000}}},
  };
  for (const auto& c : cases) {
    VXRouteRequest request = requestOfMode(c.mode);
    request.options.alternativesKind = 1;
    request.options.routeFlags.avoidHighways = true;
    // A list the filter would cut off after the main route before.
    SRouteSolverInput input;
    input.alternatives.count = 1;
    input.alternatives.filter = false;
    input.setAlternatives(request);
    EXPECT_EQ(input.alternatives.kind, 1);
    EXPECT_EQ(input.alternatives.count, 3);
    EXPECT_TRUE(input.alternatives.filter);
    expectSettings(input.alternatives.settings, c.settings, "mode " + std::to_string(c.mode));
    // avoidHighways comes only from the request flags, so finding it in every setting shows that
    // the flags reach each entry.
    for (const AlternativeSetting& setting : input.alternatives.settings) {
      EXPECT_TRUE(setting.profile.avoidHighways);
    }
  }
}

// Kind 3 gives the car modes a two-entry traffic list. The first entry uses live traffic and
// allows up to 2 routes; the second does not, adds a factor of 1.1 and allows up to 3 routes.
// Live-traffic arrival times depend only on the service state: they are off without a manager and
// for states 0 and 1, and on for states 2 and 3.
TEST(RouteSolverInputTest, DefaultAlternativesWithTrafficFollowTheServiceState) {
  const struct {
    bool manager;
    int32_t state;
    bool arrivalTimes;
  } states[] = {
      {false, 0, false}, {true, 0, false}, {true, 1, false}, {true, 2, true}, {true, 3, true}};
  for (const auto& s : states) {
    // A new scope is made for each row and destroyed at the end of the iteration, so each row sees
    // only its own source.
    TrafficSourceScope scope(s.manager ? std::make_shared<ServiceStateSource>(s.state) : nullptr);
    for (const int32_t mode : {kRouteModeCarFastest, kRouteModeCarEfficient}) {
      VXRouteRequest request = requestOfMode(mode);
      request.options.alternativesKind = 3;
      SRouteSolverInput input;
      input.setAlternatives(request);
      EXPECT_EQ(input.alternatives.kind, 3);
      EXPECT_EQ(input.alternatives.count, 3);
      EXPECT_TRUE(input.alternatives.filter);
      // The speed kind follows the mode: average for the efficient mode, none for fastest.
      const int32_t kind = mode == kRouteModeCarEfficient ? kSpeedKindAverage : kSpeedKindNo;
      expectSettings(input.alternatives.settings,
                     {{kProfileCarFastest, kOptionIrrelevant, kind, {1.25f, 1.35f}, true, 2},
                      {kProfileCarFastest, kOptionIrrelevant, kind, {1.25f, 1.35f, 1.1f}, true, 3}},
                     "traffic");
      ASSERT_EQ(input.alternatives.settings.size(), 2u);
      EXPECT_TRUE(input.alternatives.settings[0].profile.useLiveTraffic);
      EXPECT_FALSE(input.alternatives.settings[1].profile.useLiveTraffic);
      for (const AlternativeSetting& setting : input.alternatives.settings) {
        EXPECT_EQ(setting.profile.useLiveTrafficETA, s.arrivalTimes) << s.state;
      }
      // needsLiveTraffic is true here because the first setting uses live traffic, whatever the
      // service state.
      EXPECT_TRUE(input.needsLiveTraffic());
    }
  }
  // Other modes take the default list.
  VXRouteRequest request = requestOfMode(kRouteModePedestrian);
  request.options.alternativesKind = 3;
  SRouteSolverInput input;
  input.setAlternatives(request);
  expectSettings(input.alternatives.settings,
                 {{kProfilePedestrian, kOptionIrrelevant, 0, {1.15f, 1.25f}, true, 1000}},
                 "pedestrian");
  // The pedestrian default list has no setting that uses live traffic, so nothing asks for it.
  EXPECT_FALSE(input.needsLiveTraffic());
}

// Kind 2 builds one setting for each requested mode entry. The first entry whose mode and flags
// equal the request's own moves to the front. The rest, including ownAgain with the same mode and
// flags, keep their request order. Each setting takes its own entry's flags, which is why only the
// first one avoids ferry lines, and takes its maxRoutes as given, -1 included.
TEST(RouteSolverInputTest, CustomAlternativesPutTheRequestsOwnModeFirst) {
  VXRouteRequest request = requestOfMode(kRouteModeCarFastest);
  request.options.routeFlags.avoidFerryLines = true;
  request.options.alternativesKind = 2;
  request.options.alternativesCount = 3;
  // alternativesFlag false carries over as filter false.
  request.options.alternativesFlag = false;
  VXAlternateRouteMode shortest{kRouteModeCarShortest, 3, -1, {}};
  VXAlternateRouteMode fastestOtherFlags{kRouteModeCarFastest, 1, 5, {}};
  VXAlternateRouteMode own{kRouteModeCarFastest, 2, 7, request.options.routeFlags};
  VXAlternateRouteMode ownAgain = own;
  ownAgain.routeCount = 0;
  request.options.alternativeModes = {shortest, fastestOtherFlags, own, ownAgain};
  SRouteSolverInput input;
  input.setAlternatives(request);
  EXPECT_EQ(input.alternatives.kind, 2);
  EXPECT_EQ(input.alternatives.count, 3);
  EXPECT_FALSE(input.alternatives.filter);
  // The second factor is 1.25 × 1.1 = 1.375, computed in float so that the comparison can be
  // exact.
  const float third = 1.25f * 1.1f;
  expectSettings(input.alternatives.settings,
                 {{kProfileCarFastest, kOptionIrrelevant, 0, {1.25f, third}, true, 7},
                  {kProfileCarShortest, kOptionIrrelevant, 0, {1.25f, third}, true, -1},
                  {kProfileCarFastest, kOptionIrrelevant, 0, {}, true, 5},
                  {kProfileCarFastest, kOptionIrrelevant, 0, {}, true, 7}},
                 "custom");
  EXPECT_TRUE(input.alternatives.settings[0].profile.avoidFerryLines);
  EXPECT_FALSE(input.alternatives.settings[1].profile.avoidFerryLines);

  // A count below 2 asks for one route; a hostile number of routes is held to the largest
  // a setting can yield.
  request.options.alternativesCount = -4;
  // A routeCount of INT_MAX yields exactly 1000 factors, the cap, and the count of -4 gives a
  // count of 1.
  request.options.alternativeModes = {{kRouteModePedestrian, INT_MAX, -1, {}}};
  input.setAlternatives(request);
  EXPECT_EQ(input.alternatives.count, 1);
  ASSERT_EQ(input.alternatives.settings.size(), 1u);
  EXPECT_EQ(input.alternatives.settings[0].factors.size(), 1000u);

  // None, and kinds without a meaning, clear the request.
  for (const int32_t kind : {0, 4, -1}) {
    // Kinds 0, 4 and -1 all reset kind, count, filter and settings, overwriting the values set
    // just before each call.
    request.options.alternativesKind = kind;
    input.alternatives.count = 5;
    input.alternatives.filter = false;
    input.setAlternatives(request);
    EXPECT_EQ(input.alternatives.kind, 0);
    EXPECT_EQ(input.alternatives.count, 1);
    EXPECT_TRUE(input.alternatives.filter);
    EXPECT_TRUE(input.alternatives.settings.empty());
  }
}

// needsLiveTraffic is true when the route profile wants live-traffic arrival times or when any
// alternative uses live traffic. Default settings use neither, and it is enough for only the
// second of two settings to use it.
TEST(RouteSolverInputTest, LiveTrafficIsNeededByTheRouteOrAnAlternative) {
  SRouteSolverInput input;
  EXPECT_FALSE(input.needsLiveTraffic());
  input.routeProfile.useLiveTrafficETA = true;
  EXPECT_TRUE(input.needsLiveTraffic());
  input.routeProfile.useLiveTrafficETA = false;
  input.alternatives.settings.resize(2);
  EXPECT_FALSE(input.needsLiveTraffic());
  input.alternatives.settings[1].profile.useLiveTraffic = true;
  EXPECT_TRUE(input.needsLiveTraffic());
}

// Here setEndsFromTrack fills the missing ends from the first and last x, y pairs of
// trackCoordinates, {100, 200} and {1 << 24, 1 << 24}, and sets the geographic ends to match. The
// last pair is the world centre, which gives 0, 0 degrees.
TEST(RouteSolverInputTest, MissingEndsComeFromAValidTrack) {
  // A fresh valid track is built each time because the same input variable is reused across the
  // cases below.
  const auto trackInput = [] {
    SRouteSolverInput input;
    input.trackElements.resize(2);
    input.trackCoordinates = {100, 200, 300, 400, 1 << 24, 1 << 24};
    return input;
  };
  SRouteSolverInput input = trackInput();
  input.setEndsFromTrack();
  EXPECT_EQ(input.startMercator, (std::array<int32_t, 2>{100, 200}));
  EXPECT_EQ(input.startGeo, inputGeoOf({100, 200}));
  EXPECT_EQ(input.destinationMercator, (std::array<int32_t, 2>{1 << 24, 1 << 24}));
  EXPECT_EQ(input.destinationGeo, (std::array<float, 2>{0.0f, 0.0f}));

  // Ends already given stay.
  input = trackInput();
  // One nonzero coordinate is enough for an end to count as given: both {5, 0} and {0, 6} stay.
  input.startMercator = {5, 0};
  input.destinationMercator = {0, 6};
  input.setEndsFromTrack();
  EXPECT_EQ(input.startMercator, (std::array<int32_t, 2>{5, 0}));
  EXPECT_EQ(input.destinationMercator, (std::array<int32_t, 2>{0, 6}));

  // Invalid tracks change nothing.
  const std::function<void(SRouteSolverInput&)> spoilers[] = {
      [](SRouteSolverInput& i) { i.trackElements.clear(); },
      [](SRouteSolverInput& i) { i.trackCoordinates.clear(); },
      [](SRouteSolverInput& i) { i.trackCoordinates.pop_back(); },
      [](SRouteSolverInput& i) { i.trackDuration = -1.0f; },
      [](SRouteSolverInput& i) { i.trackLength = -0.5f; },
      [](SRouteSolverInput& i) { i.trackLength = kNaN; },
      [](SRouteSolverInput& i) { i.pieceFirstPoint = -1; },
      [](SRouteSolverInput& i) { i.pieceLastPoint = -3; },
  };
  // Each spoiler breaks one condition: no elements, no coordinates, an odd number of coordinates,
  // a negative duration or length, a NaN length, or a negative piece point. Each one leaves both
  // ends at {0, 0}.
  for (const auto& spoil : spoilers) {
    input = trackInput();
    spoil(input);
    input.setEndsFromTrack();
    EXPECT_EQ(input.startMercator, (std::array<int32_t, 2>{0, 0}));
    EXPECT_EQ(input.destinationMercator, (std::array<int32_t, 2>{0, 0}));
  }
}

// removeRoadBlocks keeps only the references with oneWay 1, in their original order, and returns
// true only when it dropped one. In every row, including those that return false, it clears
// bothWayFactors and penaltyPolylines but leaves oneWayFactors alone.
TEST(RouteSolverInputTest, RemovingRoadBlocksKeepsTheOneWayReferences) {
  const struct {
    std::vector<int32_t> oneWays;
    bool changed;
    std::size_t kept;
  } cases[] = {{{0, 1, 0, 1}, true, 2}, {{1, 1}, false, 2}, {{}, false, 0}, {{0}, true, 0}};
  for (const auto& c : cases) {
    SRouteSolverInput input;
    for (std::size_t i = 0; i < c.oneWays.size(); ++i) {
      RouteReference reference;
      reference.oneWay = c.oneWays[i];
      reference.firstElement = static_cast<int32_t>(i);
      input.routeReferences.push_back(reference);
    }
    input.bothWayFactors[(5 << 13) | 3] = 1000.0f;
    input.oneWayFactors[(5 << 13) | 2] = 25.0f;
    input.penaltyPolylines = {{1, 2, 3, 4}};
    EXPECT_EQ(input.removeRoadBlocks(), c.changed) << c.oneWays.size();
    ASSERT_EQ(input.routeReferences.size(), c.kept);
    for (std::size_t i = 1; i < input.routeReferences.size(); ++i) {
      EXPECT_LT(input.routeReferences[i - 1].firstElement, input.routeReferences[i].firstElement);
    }
    for (const RouteReference& reference : input.routeReferences) {
      EXPECT_EQ(reference.oneWay, 1);
    }
    EXPECT_TRUE(input.bothWayFactors.empty());
    EXPECT_TRUE(input.penaltyPolylines.empty());
    EXPECT_EQ(input.oneWayFactors.size(), 1u);
  }
}

}  // namespace
