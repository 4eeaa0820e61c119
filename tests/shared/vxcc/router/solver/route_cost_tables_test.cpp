// The route-cost tables over hand attribute records: speed classes, legal speeds and the
// map's configured speeds, the car-fastest slow flags, roads closed to cars, avoided toll
// roads and ferries, the driving directions of each profile, and the bicycle tables. The
// routing map is one per process: this executable's map holds only these records; the
// speed profiles and parameters are the kit bundle's.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/versions/MapVersionRegistry.h"
#include "shared/vxcc/router/config/CRoutingProfile.h"
#include "shared/vxcc/router/config/MapSpecificConfig.h"
#include "shared/vxcc/router/solver/RouteSolver.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "shared/vxcc/state/VXInitParameters.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kVersion = 20240601;

// Attribute flag bits as the map compiler writes them.
constexpr uint16_t kOneWay = 0x1;
constexpr uint16_t kRoundabout = 0x2;
constexpr uint16_t kToll = 0x8;
constexpr uint16_t kCarsAllowed = 0x100;
constexpr uint16_t kOneWayForBicycles = 0x800;
constexpr uint16_t kMph = 0x8000;
constexpr uint16_t kSpeedClass1 = 1 << 6;
constexpr uint16_t kSpeedClass3 = 3 << 6;
constexpr uint8_t kBicycleRoute = 0x8;

constexpr int16_t kMotorway = 9;
constexpr int16_t kPrimary = 13;
constexpr int16_t kResidential = 19;
constexpr int16_t kFerry = 5;

struct Attribute {
  uint16_t flags;
  uint8_t legalSpeed;
  uint8_t flagByte;
  int16_t type;
};

// Car-fastest factors of the bundle's default profile: motorway 130, 90, 90 km/h,
// primary 80, 50, 50, residential 30, 25, 25, ferry 20.
const Attribute kAttributes[] = {
    {kCarsAllowed, 50, 0, kMotorway},                        // 0 legal 50 km/h
    {kCarsAllowed | kMph, 50, 0, kMotorway},                 // 1 legal 50 mph
    {kCarsAllowed | kSpeedClass3, 100, 0, kMotorway},        // 2 class 3: the legal speed
    {kCarsAllowed | kRoundabout, 0, 0, kMotorway},           // 3
    {kCarsAllowed | kToll, 0, 0, kMotorway},                 // 4
    {0, 0, 0, kResidential},                                 // 5 closed to cars
    {kCarsAllowed | kSpeedClass1, 0, 0, kPrimary},           // 6 class 1: second speed
    {kCarsAllowed, 0, 0, kFerry},                            // 7
    {kCarsAllowed, 50, 0, kResidential},                     // 8 legal speed not faster
    {kCarsAllowed, 0, kBicycleRoute, kMotorway},             // 9
    {kCarsAllowed | kOneWay, 0, 0, kResidential},            // 10
    {kCarsAllowed | kOneWayForBicycles, 0, 0, kResidential}  // 11
};

std::string attributeBytes() {
  std::string bytes;
  for (const Attribute& a : kAttributes) {
    const char record[8] = {static_cast<char>(a.flags & 0xFF),
                            static_cast<char>(a.flags >> 8),
                            static_cast<char>(a.legalSpeed),
                            static_cast<char>(a.flagByte),
                            static_cast<char>(a.type & 0xFF),
                            static_cast<char>(a.type >> 8),
                            0,
                            0};
    bytes.append(record, sizeof record);
  }
  return bytes;
}

// Two bike-attribute records by their class byte: gravel, narrow, class 0; and every class
// bit set, past the surface and last-class tables.
std::string bikeAttributeBytes() {
  const uint8_t classes[] = {2 << 2 | 1, 0xFF};
  std::string bytes;
  for (const uint8_t classByte : classes) {
    const char record[8] = {3, 0, static_cast<char>(classByte), 0, 0, 0, 0, 0};
    bytes.append(record, sizeof record);
  }
  return bytes;
}

class RouteCostTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch = new ScratchFolder;
    registry = new MapVersionRegistry;
    const fs::path meta =
        fs::path(scratch->path()) / "data" / "v1" / std::to_string(kVersion) / "meta";
    fs::create_directories(meta);
    writeWholeFile((meta / "attributes").string(), attributeBytes());
    writeWholeFile((meta / "bikeAttributes").string(), bikeAttributeBytes());
    VXInitParameters parameters;
    parameters.dataPaths[0] = scratch->path() + "/data";
    access = new MapAccess(parameters, 102400, *registry);
    VxRouterInitParameters router;
    router.routingConfigPath = YPK_BUILT_ROUTING;
    solver = new RouteSolver(access, nullptr, 0, false, router, true);
  }
  static void TearDownTestSuite() {
    delete solver;
    delete access;
    delete registry;
    delete scratch;
  }
  void TearDown() override { MapSpecificConfig::instance().useCarConfigurationSpeeds = true; }

  // The tables of profile 0 for the mode and flags.
  static RouteStatus tablesFor(int32_t mode, void (*flags)(SRouteProfile&) = nullptr) {
    SRouteSolverInput input;
    input.routeProfile.fromRouteMode(mode);
    if (flags != nullptr)
      flags(input.routeProfile);
    solver->input = input;
    return solver->prepareProfiles(input, true);
  }
  static const std::vector<float>& costs() { return solver->costFactors.at(0); }
  static const std::vector<float>& times() { return solver->timeFactors.at(0); }

  static inline ScratchFolder* scratch = nullptr;
  static inline MapVersionRegistry* registry = nullptr;
  static inline MapAccess* access = nullptr;
  static inline RouteSolver* solver = nullptr;
};

TEST_F(RouteCostTables, CarFastestFactorsFollowSpeedClassesAndLegalSpeeds) {
  ASSERT_EQ(access->getAttributes(0).count, std::size(kAttributes));
  const float noLegal = 130.0f / 30.0f;
  const struct {
    bool configuredSpeeds;
    std::vector<float> expected;
  } cases[] = {
      // Configured speeds blend in a faster legal speed: 1.0 × 0.65 + 2.6 × 0.35.
      {true,
       {1.56f, 0.65f + 1.625f * 0.35f, 1.3f, 1.5f, 1.0f, noLegal * 10.0f, 2.6f, 6.5f, noLegal, 1.5f,
        noLegal, noLegal}},
      // Without them the legal speed replaces the configured one.
      {false,
       {2.6f, 1.625f, 1.3f, 1.5f, 1.0f, noLegal * 10.0f, 2.6f, 6.5f, 2.6f, 1.5f, noLegal, noLegal}},
  };
  for (const auto& c : cases) {
    MapSpecificConfig::instance().useCarConfigurationSpeeds = c.configuredSpeeds;
    ASSERT_EQ(tablesFor(kRouteModeCarFastest), eSUCCESS);
    ASSERT_EQ(costs().size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_NEAR(costs()[i], c.expected[i], 1e-4) << i << " configured " << c.configuredSpeeds;
      // Roads closed to cars cost more, but take no longer.
      const float f = i == 5 ? c.expected[i] / 10.0f : c.expected[i];
      EXPECT_NEAR(times()[i], f * 3.6f / 130.0f, 1e-6) << i;
    }
  }
}

TEST_F(RouteCostTables, AvoidedRoadsCostMore) {
  ASSERT_EQ(tablesFor(kRouteModeCarFastest, [](SRouteProfile& p) { p.avoidTollRoads = true; }),
            eSUCCESS);
  EXPECT_FLOAT_EQ(costs()[4], 8.0f);
  EXPECT_FLOAT_EQ(costs()[3], 1.5f);
  // Car-fastest avoiding ferries: ferries ten times, then everything halved.
  ASSERT_EQ(tablesFor(kRouteModeCarFastest, [](SRouteProfile& p) { p.avoidFerryLines = true; }),
            eSUCCESS);
  EXPECT_FLOAT_EQ(costs()[7], 6.5f * 10.0f * 0.5f);
  EXPECT_FLOAT_EQ(costs()[0], 1.56f * 0.5f);
  // Avoiding both halves once.
  ASSERT_EQ(tablesFor(kRouteModeCarFastest,
                      [](SRouteProfile& p) { p.avoidFerryLines = p.avoidHighways = true; }),
            eSUCCESS);
  EXPECT_FLOAT_EQ(costs()[0], 1.56f * 10.0f * 0.5f);
  EXPECT_FLOAT_EQ(costs()[7], 6.5f * 10.0f * 0.5f);
  EXPECT_FLOAT_EQ(costs()[6], 2.6f * 0.5f);
  // Car-shortest doubles them.
  ASSERT_EQ(tablesFor(kRouteModeCarShortest,
                      [](SRouteProfile& p) { p.avoidFerryLines = p.avoidHighways = true; }),
            eSUCCESS);
  EXPECT_FLOAT_EQ(costs()[0], 2.0f);
  EXPECT_FLOAT_EQ(costs()[7], 2.0f);
  EXPECT_FLOAT_EQ(costs()[6], 1.0f);
  EXPECT_FLOAT_EQ(costs()[5], 10.0f);
}

TEST_F(RouteCostTables, EachProfileHasItsDrivingDirections) {
  const struct {
    int32_t mode;
    int32_t oneWay;
    int32_t oneWayForBicycles;
  } cases[] = {{kRouteModeCarFastest, 1, 3},
               {kRouteModeCarShortest, 1, 3},
               {kRouteModePedestrian, 3, 3},
               {kRouteModeBicycleEco45, 1, 1}};
  for (const auto& c : cases) {
    ASSERT_EQ(tablesFor(c.mode), eSUCCESS) << c.mode;
    ASSERT_EQ(solver->drivingDirections.size(), std::size(kAttributes));
    EXPECT_EQ(solver->drivingDirections[10], c.oneWay) << c.mode;
    EXPECT_EQ(solver->drivingDirections[11], c.oneWayForBicycles) << c.mode;
    EXPECT_EQ(solver->drivingDirections[0], 3) << c.mode;
  }
}

TEST_F(RouteCostTables, PedestriansWalkEverywhereAndShunMotorways) {
  ASSERT_EQ(tablesFor(kRouteModePedestrian, [](SRouteProfile& p) { p.avoidFerryLines = true; }),
            eSUCCESS);
  EXPECT_FLOAT_EQ(costs()[0], 10.0f);
  EXPECT_FLOAT_EQ(costs()[5], 1.0f);
  EXPECT_FLOAT_EQ(costs()[7], 2.0f);
  for (const float time : times())
    EXPECT_FLOAT_EQ(time, 0.72f);
}

TEST_F(RouteCostTables, BicycleTablesHoldEveryClassAndNoEndlessTime) {
  ASSERT_EQ(tablesFor(kRouteModeBicycleEco45), eSUCCESS);
  const CRoutingParameters& parameters = *solver->routingParameters;
  // Motorways have no bicycle speed: unusable, and never endless.
  EXPECT_EQ(costs()[0], 0.0f);
  EXPECT_EQ(times()[0], 0.0f);
  ASSERT_EQ(solver->bikeAttributeFactors.size(), 2u);
  EXPECT_FLOAT_EQ(
      solver->bikeAttributeFactors[0],
      parameters.surfaceFactors[2] * parameters.widthFactors[1] * parameters.lFactors[0]);
  EXPECT_FLOAT_EQ(solver->bikeAttributeTimeFactors[0], parameters.surfaceFactors[2]);
  // Classes past the tables count as 1.
  EXPECT_FLOAT_EQ(solver->bikeAttributeFactors[1], parameters.widthFactors[3]);
  EXPECT_FLOAT_EQ(solver->bikeAttributeTimeFactors[1], 1.0f);
  ASSERT_EQ(solver->nodeClassCosts.size(), 12u);
  EXPECT_EQ(solver->nodeClassCosts[0], 0);
  for (std::size_t k = 1; k < 12; ++k) {
    const BarrierCost& barrier = parameters.barriers[k];
    EXPECT_EQ(solver->barrierClassTimes[k], barrier.seconds) << k;
    EXPECT_EQ(solver->nodeClassCosts[k],
              std::lround(barrier.seconds * parameters.bicycleScalingSpeed / 3.6))
        << k;
  }
  // Avoiding carrying the bicycle counts a carried barrier's second time.
  ASSERT_EQ(tablesFor(kRouteModeBicycleEco45, [](SRouteProfile& p) { p.avoidBicycleCarry = true; }),
            eSUCCESS);
  for (std::size_t k = 1; k < 12; ++k) {
    const BarrierCost& barrier = parameters.barriers[k];
    const int32_t seconds =
        barrier.mode == kBarrierCarry ? barrier.avoidedSeconds : barrier.seconds;
    EXPECT_EQ(solver->nodeClassCosts[k],
              std::lround(seconds * parameters.bicycleScalingSpeed / 3.6))
        << k;
  }
}

TEST_F(RouteCostTables, AProfileWithoutARoadTypeFailsItsTable) {
  ScratchFolder folder;
  writeWholeFile(folder / "partial.txt", "H:residential\t19\t30\t25\t25\n");
  CRoutingProfile partial;
  ASSERT_EQ(partial.read(folder.path(), "partial.txt"), eSUCCESS);
  ASSERT_EQ(tablesFor(kRouteModeCarFastest), eSUCCESS);
  std::vector<float> costTable;
  std::vector<float> timeTable;
  EXPECT_EQ(solver->computeCostFactors(solver->input, partial, *solver->routingParameters,
                                       costTable, timeTable),
            eINCONSISTENT_ROUTE_PROFILES);
}

}  // namespace
