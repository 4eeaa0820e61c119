/*
 * Tests how route and drive-hull requests are read once their query text is split into parameters.
 * The tests cover choosing a dialect from the apiMode key, and the result codes and answer flags
 * for many route queries. They also check how each key fills SRouteServerInput: ends, switches,
 * reroute segment, context records, alternatives and energy weights. The helpers run
 * parseRequestQuery first and then the route or area parser on the same parameter table. The
 * tables of cases report the query text on any mismatch.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"
#include "shared/vxcc/router/server/CRouteServerRequestInrix.h"
#include "shared/vxcc/router/server/CRouteServerRequestTs.h"
#include "shared/vxcc/router/server/RequestApiCode.h"
#include "shared/vxcc/router/server/RequestDialect.h"
#include "shared/vxcc/router/server/RequestValueReaders.h"
#include "shared/vxcc/router/server/RouteAnswerFlags.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"

namespace {

// A route across Monaco in the own dialect's keys.
const std::string kRoute = "start=43.7384,7.4246&dest=43.7311,7.4197&profile=carFastest";
// A car area of ten minutes from the same start.
const std::string kArea = "start=43.7384,7.4246&transport=car&units=sec&range=600";

// Collects what one parse gives back: the result code, the filled input, and the answer flags and
// answer form, which the parsers update in place.
struct Parsed {
  int32_t code = 0;
  SRouteServerInput input;
  uint32_t answerFlags = 0;
  // Starts at the Mercator form, so a test can tell whether the area parser replaced the form or
  // left the caller's value.
  int32_t answerForm = CRouteAsJson::kMercatorForm;
};

// The caller's answerFlags are set before the call and passed by reference, so bits the caller
// already set can be seen to survive the parse.
Parsed parseRoute(const std::string& query, uint32_t answerFlags = 0) {
  Parsed parsed;
  parsed.answerFlags = answerFlags;
  RequestParameters parameters;
  // A query that fails to split is recorded as a test failure, but the route parser still runs on
  // whatever pairs were read.
  EXPECT_EQ(parseRequestQuery(query, parameters), kApiCodeSuccess) << query;
  parsed.code = parseServerRouteRequest(parameters, parsed.input, parsed.answerFlags);
  return parsed;
}

// Runs the drive-hull parser, which writes the answer form instead of answer flags.
Parsed parseArea(const std::string& query) {
  Parsed parsed;
  RequestParameters parameters;
  EXPECT_EQ(parseRequestQuery(query, parameters), kApiCodeSuccess) << query;
  parsed.code = parseServerDriveHullRequest(parameters, parsed.input, parsed.answerForm);
  return parsed;
}

// The apiMode value is matched without regard to case, and an absent key chooses the ts dialect.
// An unknown or empty value chooses neither dialect.
TEST(RequestDialectTest, ChoosesTheDialectByTheApiModeInAnyCase) {
  static const CRouteServerRequestTs ownType;
  static const CRouteServerRequestInrix inrixType;
  const struct {
    const char* query;
    bool own;
    bool inrix;
  } cases[] = {
      {"", true, false},
      {"apiMode=ts", true, false},
      {"apiMode=TS", true, false},
      {"apiMode=inrix", false, true},
      {"apiMode=INRIX", false, true},
      {"apiMode=foo", false, false},
      {"apiMode=", false, false},
  };
  for (const auto& c : cases) {
    RequestParameters parameters;
    ASSERT_EQ(parseRequestQuery(c.query, parameters), kApiCodeSuccess);
    const CRouteServerRequest* dialect = selectRequestDialect(parameters);
    // dynamic_cast identifies which dialect object came back. Any other object, or none, fails
    // both checks.
    EXPECT_EQ(dynamic_cast<const CRouteServerRequestTs*>(dialect) != nullptr, c.own) << c.query;
    EXPECT_EQ(dynamic_cast<const CRouteServerRequestInrix*>(dialect) != nullptr, c.inrix)
        << c.query;
  }
  // With an unknown apiMode, both parsers answer kApiCodeInvalidValue and read no further keys.
  EXPECT_EQ(parseRoute(kRoute + "&apiMode=foo").code, kApiCodeInvalidValue);
  EXPECT_EQ(parseArea(kArea + "&apiMode=foo").code, kApiCodeInvalidValue);
  EXPECT_EQ(parseRoute(kRoute + "&apiMode=TS").code, kApiCodeSuccess);
}

// Each case gives a query, the code the parser must answer, and on success the answer flags it
// must leave. In the tables 600 marks success, 610 an absent required key and 611 a malformed
// value. 681 and 682 mark a start and a destination outside the world.
TEST(OwnDialectRouteTest, AnswersEachRequestWithItsCodeAndAnswerParts) {
  const struct {
    std::string query;
    int32_t code;
    uint32_t answerFlags;
  } cases[] = {
      {kRoute, 600, 0},
      {kRoute + "&response_type=tiles&segTiles=yes", 600, 0x3002},
      // A reroute names its start segment and needs no context.
      {kRoute + "&response_type=tiles&segTiles=yes&reRouteInfo=5", 600, 0x2002},
      // A profile code replaces only the route switches: the answer's parts are still read.
      {"start=43.7384,7.4246&dest=43.7311,7.4197&profileCode=1&response_type=tiles&segTiles=yes",
       600, 0x3002},
      {kRoute + "&response_type=fullTiles", 600, 0x1004},
      {kRoute + "&response_type=mercators", 600, 0x20},
      {kRoute + "&response_type=segments&points=yes&advice=yes", 600, 0x809},
      {kRoute + "&response_type=none&points=no", 600, 0},
      {kRoute + "&countries=yes&incidentsInfo=yes&elevation=yes&HyNLike=yes", 600, 0x4540},
      {kRoute + "&corridorWidth=50", 600, 0x80},
      {kRoute + "&finish=1,2&destMercator=17,18&finishMercator=x", 600, 0},
      {"dest=43.7311,7.4197&profile=carFastest", 610, 0},
      {"start=43.7384,7.4246&profile=carFastest", 610, 0},
      {"start=43.7384,7.4246&dest=43.7311,7.4197", 610, 0},
      {"start=86,7.4246&dest=43.7311,7.4197&profile=carFastest", 681, 0},
      {"startMercator=33554432,5&dest=43.7311,7.4197&profile=carFastest", 681, 0},
      {"start=43.7384,7.4246&dest=-86,7.4197&profile=carFastest", 682, 0},
      {"start=43.7384,7.4246&destMercator=-1,5&profile=carFastest", 682, 0},
      {"start=nan,7.4246&dest=43.7311,7.4197&profile=carFastest", 611, 0},
      {"start=43.7384,inf&dest=43.7311,7.4197&profile=carFastest", 611, 0},
      {"start=43.7384,7.4246&dest=43.7311,1e999&profile=carFastest", 611, 0},
      {kRoute + "&startHeading=north", 611, 0},
      {kRoute + "&reRouteInfo=-1", 611, 0},
      {kRoute + "&reRouteInfo=18446744073709551616", 611, 0},
      {kRoute + "&FFR=perhaps", 611, 0},
      {"start=43.7384,7.4246&dest=43.7311,7.4197&profile=carfastest", 611, 0},
      {"start=43.7384,7.4246&dest=43.7311,7.4197&transport=car&profile=eco", 611, 0},
      {"start=43.7384,7.4246&dest=43.7311,7.4197&transport=boat", 611, 0},
      {"start=43.7384,7.4246&dest=43.7311,7.4197&profileCode=x", 611, 0},
      {kRoute + "&toll=maybe", 611, 0},
      {kRoute + "&liveTraffic=yes&incidentsOnlyRouting=2", 611, 0},
      {kRoute + "&response_type=tile", 611, 0},
      {kRoute + "&response_type=tiles&segTiles=ja", 611, 0},
      {kRoute + "&adviceUnit=inch", 611, 0},
      {kRoute + "&corridorWidth=-1", 611, 0},
      {kRoute + "&corridorWidth=nan", 611, 0},
      {kRoute + "&corridorWidth=1e39", 611, 0},
      {kRoute + "&timeout=-1", 611, 0},
      {kRoute + "&timeout=inf", 611, 0},
      {kRoute + "&HyNLike=2", 611, 0},
      {kRoute + "&alternates=some", 611, 0},
      {kRoute + "&ctx0S=1&ctx0DT=2&ctx0F=nan", 611, 0},
      {kRoute + "&v1=1,2&vM1=0,33554432", 681, 0},
  };
  // Answer flags are compared only for successful cases, because a failed parse may stop before
  // setting them.
  for (const auto& c : cases) {
    const Parsed parsed = parseRoute(c.query);
    EXPECT_EQ(parsed.code, c.code) << c.query;
    if (c.code == kApiCodeSuccess) {
      EXPECT_EQ(parsed.answerFlags, c.answerFlags) << c.query;
    }
  }
}

// One request with most of the route keys set, checked field by field. The caller sets
// kCountryObjects beforehand to show that the parser adds its own bits to it.
TEST(OwnDialectRouteTest, FillsTheInputFromTheRequestsKeys) {
  const Parsed parsed =
      parseRoute(kRoute +
                     "&startHeading=90&FFR=yes&toll=no&ferrylines=no&liveTraffic=yes"
                     "&incidentsOnlyRouting=yes&liveTrafficETA=yes&slopes=yes&adviceUnit=yard"
                     "&corridorWidth=12.5&timeout=90&v2=43.73,7.42&v1=43.74,7.43"
                     "&vM3=4371231,2923117",
                 RouteAnswerFlags::kCountryObjects);
  ASSERT_EQ(parsed.code, kApiCodeSuccess);
  const SRouteServerInput& input = parsed.input;
  EXPECT_FALSE(input.reachRequest);
  // The query gives latitude first, but startGeo holds longitude first: 43.7384,7.4246 becomes
  // {7.4246, 43.7384}.
  EXPECT_EQ(input.startGeo, (std::array<float, 2>{7.4246f, 43.7384f}));
  EXPECT_EQ(input.startMercator, inputMercatorOf(7.4246f, 43.7384f));
  EXPECT_EQ(input.destinationMercator, inputMercatorOf(7.4197f, 43.7311f));
  EXPECT_EQ(input.startHeading, 90);
  // FFR=yes turns on shortExploration.
  EXPECT_TRUE(input.shortExploration);
  EXPECT_EQ(input.routeProfile.toRouteMode(), kRouteModeCarFastest);
  // toll=no and ferrylines=no are read as avoid switches, so both avoid fields become true.
  EXPECT_TRUE(input.routeProfile.avoidTollRoads);
  EXPECT_FALSE(input.routeProfile.avoidHighways);
  EXPECT_TRUE(input.routeProfile.avoidFerryLines);
  // Recorded only: the computation switches the solver to live traffic and back.
  EXPECT_TRUE(input.routeProfile.useLiveTraffic);
  EXPECT_TRUE(input.routeProfile.useIncidents);
  EXPECT_TRUE(input.routeProfile.useLiveTrafficETA);
  EXPECT_TRUE(input.routeProfile.useSlopes);
  // adviceUnit=yard is stored as 3.
  EXPECT_EQ(input.adviceUnit, 3);
  EXPECT_EQ(input.corridorWidth, 12.5f);
  // Both this test's timeout=90 and the area test's timeout=80 come out as 55.
  EXPECT_EQ(input.timeout, 55.0f);
  EXPECT_EQ(parsed.answerFlags,
            RouteAnswerFlags::kCorridorPages | RouteAnswerFlags::kCountryObjects);
  // Giving corridorWidth both requests corridor pages in the answer and asks the computation for a
  // corridor.
  EXPECT_EQ(input.computeFlags, kComputeCorridor);
  // v2, v1 and vM3 are stored in order of their numbers 1, 2 and 3, whatever their order in the
  // query. Entry 2 keeps the Mercator x given by vM3.
  ASSERT_EQ(input.viaPoints.size(), 3u);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(input.viaPoints[i].sequence, i + 1);
  }
  EXPECT_EQ(input.viaPoints[2].mercatorX, 4371231);
}

// Ends may be given as Mercator points, with finish standing for the destination. Longitudes above
// 180 are moved into the world.
TEST(OwnDialectRouteTest, TakesEndsInMercatorUnitsOrDegreesEastOf180IntoTheWorld) {
  const Parsed mercator =
      parseRoute("startMercator=4371231,2923117&finishMercator=4371000,2923000&profile=pedestrian");
  ASSERT_EQ(mercator.code, kApiCodeSuccess);
  // The geographic ends are derived from the Mercator points through inputGeoOf.
  EXPECT_EQ(mercator.input.startGeo, inputGeoOf({4371231, 2923117}));
  EXPECT_EQ(mercator.input.destinationGeo, inputGeoOf({4371000, 2923000}));
  EXPECT_EQ(mercator.input.routeProfile.toRouteMode(), kRouteModePedestrian);

  // 200 degrees east is 160 degrees west.
  const Parsed east = parseRoute("start=10,200&finish=-10,359.5&transport=bike");
  ASSERT_EQ(east.code, kApiCodeSuccess);
  // start=10,200 becomes longitude -160, and finish=-10,359.5 becomes -0.5, which is 359.5 minus
  // 360.
  EXPECT_EQ(east.input.startMercator, inputMercatorOf(-160.0f, 10.0f));
  EXPECT_EQ(east.input.destinationMercator, inputMercatorOf(-0.5f, -10.0f));
  // transport=bike with no profile key gives kRouteModeBicycleFast25.
  EXPECT_EQ(east.input.routeProfile.toRouteMode(), kRouteModeBicycleFast25);
}

// A profileCode gives the whole route profile. toll=no and liveTraffic=yes in the same query leave
// it unchanged, while the answer keys still set their answer and compute flags.
TEST(OwnDialectRouteTest, AProfileCodeKeepsItsOwnSwitchesAndTheSolverComputesTheAnswersParts) {
  SRouteProfile coded;
  coded.fromRouteMode(kRouteModeCarShortest);
  coded.avoidHighways = true;
  const Parsed parsed = parseRoute(
      "start=43.7384,7.4246&dest=43.7311,7.4197&profileCode=" +
      std::to_string(coded.encodeProfileCode()) +
      "&toll=no&liveTraffic=yes&response_type=tiles&segTiles=yes&countries=yes&corridorWidth=10"
      "&elevation=yes&incidentsInfo=yes&advice=yes");
  ASSERT_EQ(parsed.code, kApiCodeSuccess);
  // The decoded profile equals the one encoded, including avoidHighways, and avoidTollRoads stays
  // as coded despite toll=no.
  EXPECT_EQ(parsed.input.routeProfile, coded);
  EXPECT_EQ(parsed.answerFlags, 0x74CAu);
  EXPECT_EQ(parsed.input.computeFlags, 0x4 | kComputeCountries | kComputeCorridor |
                                           kComputeElevation | kComputeIncidents | 0x10 |
                                           kComputeAdvice);
}

TEST(OwnDialectRouteTest, ReadsTheStartSegmentOfAReroute) {
  // Direction 1, tile 5, segment 7; the point index in the high word.
  const uint64_t packed = (uint64_t{9} << 32) | (7u << 20) | (5u << 2) | 1u;
  // packed is 9·2^32 + 7·2^20 + 5·2^2 + 1. The test expects the point index from the high 32 bits,
  // the segment from bit 20, the tile from bit 2 and the direction from the lowest bits.
  const Parsed parsed = parseRoute(kRoute + "&reRouteInfo=" + std::to_string(packed));
  ASSERT_EQ(parsed.code, kApiCodeSuccess);
  EXPECT_EQ(parsed.input.startSegment.tileId, 5);
  EXPECT_EQ(parsed.input.startSegment.segmentIndex, 7);
  EXPECT_EQ(parsed.input.startSegment.pointIndex, 9);
  EXPECT_EQ(parsed.input.startSegment.direction, 1);
}

// Context records are read by index from 0 upwards, each made of the keys ctxNS, ctxNDT and ctxNF.
// Index 3 is never read, because scanning ends at the first index with no key.
TEST(OwnDialectRouteTest, KeepsOnlyWholeContextRecords) {
  // Index 0 lacks its factor: skipped, and index 1 still counts; index 2 has no key.
  const Parsed parsed =
      parseRoute(kRoute + "&ctx0S=100&ctx0DT=17&ctx1S=8199&ctx1DT=" + std::to_string(250 << 3 | 1) +
                 "&ctx1F=1.5&ctx3S=1&ctx3DT=1&ctx3F=1");
  ASSERT_EQ(parsed.code, kApiCodeSuccess);
  // Only index 1 has all three keys, so exactly one record is kept.
  ASSERT_EQ(parsed.input.contextRecords.size(), 1u);
  const RouteReference& record = parsed.input.contextRecords[0];
  EXPECT_EQ(record.firstSegment, 8199);
  // ctx1DT is 250<<3 | 1 = 2001, which gives oneWay 1 from the low bits and distance 250 from the
  // rest.
  EXPECT_EQ(record.oneWay, 1);
  EXPECT_EQ(record.distance, 250);
  EXPECT_EQ(record.factor, 1.5f);
  // The fields the query cannot give keep their empty values: no first element and no route.
  EXPECT_EQ(record.firstElement, -1);
  EXPECT_EQ(record.route, nullptr);
}

// Custom alternatives with the required keys and the descriptors given.
std::string customAlternates(int32_t descriptors, int32_t routes, const std::string& rest) {
  // Builds a custom alternatives query with the three keys that custom requires: the descriptor
  // count, the filter switch and the route count. rest adds the per-descriptor keys.
  return kRoute + "&alternates=custom&alNbDescriptors=" + std::to_string(descriptors) +
         "&alFilter=no&alNbRoutes=" + std::to_string(routes) + rest;
}

TEST(OwnDialectAlternatesTest, BuildsEachDescriptorsSetting) {
  const Parsed named = parseRoute(customAlternates(1, 2, "&al0Profile=carShortest"));
  ASSERT_EQ(named.code, kApiCodeSuccess);
  const AlternativesRequest& alternatives = named.input.alternatives;
  // alternates=custom gives kind 2. The two lists of defaults give kind 1, and none gives kind 0.
  EXPECT_EQ(alternatives.kind, 2);
  EXPECT_EQ(alternatives.count, 2);
  EXPECT_FALSE(alternatives.filter);
  ASSERT_EQ(alternatives.settings.size(), 1u);
  EXPECT_EQ(alternatives.settings[0].profile.toRouteMode(), kRouteModeCarShortest);
  EXPECT_TRUE(alternatives.settings[0].factors.empty());
  EXPECT_EQ(alternatives.settings[0].maxRoutes, 1);

  SRouteProfile coded;
  coded.fromRouteMode(kRouteModePedestrian);
  coded.avoidFerryLines = true;
  const Parsed factors = parseRoute(customAlternates(
      2, 3,
      "&al0Profile=carFastest&al0NbFact=3&al0FactCumul=yes&al0Fact0=1.5&al0Fact1=2"
      "&al0Fact2=nothing&al1ProfileCode=" +
          std::to_string(coded.encodeProfileCode()) + "&al1NbFact=2&al1Fact0=3&al1MaxNRoutes=4"));
  // A malformed factor, al0Fact2=nothing, refuses the whole request even though al0Fact1 is
  // present.
  ASSERT_EQ(factors.code, kApiCodeInvalidValue);

  const Parsed cut = parseRoute(customAlternates(
      2, 3,
      "&al0Profile=carFastest&al0NbFact=3&al0FactCumul=yes&al0Fact0=1.5&al0Fact2=2"
      "&al1ProfileCode=" +
          std::to_string(coded.encodeProfileCode()) + "&al1NbFact=2&al1Fact0=3&al1MaxNRoutes=4"));
  // Here al0Fact1 is missing, so al0Fact2=2 is never read and the request succeeds.
  ASSERT_EQ(cut.code, kApiCodeSuccess);
  const std::vector<AlternativeSetting>& settings = cut.input.alternatives.settings;
  ASSERT_EQ(settings.size(), 2u);
  // The factors end at the first one absent; the rest keep 0.
  EXPECT_EQ(settings[0].factors, (std::vector<float>{1.5f, 0.0f, 0.0f}));
  EXPECT_TRUE(settings[0].factorsCumulative);
  EXPECT_EQ(settings[0].maxRoutes, 4);
  // A descriptor given by al1ProfileCode decodes to the same profile as the one encoded above.
  EXPECT_EQ(settings[1].profile, coded);
  EXPECT_EQ(settings[1].factors, (std::vector<float>{3.0f, 0.0f}));
  EXPECT_FALSE(settings[1].factorsCumulative);
  EXPECT_EQ(settings[1].maxRoutes, 4);
}

// The keyword forms of alternates are checked against what setDefaultAlternatives builds for the
// same route profile.
TEST(OwnDialectAlternatesTest, TakesTheDefaultListsOfTheRouteMode) {
  const struct {
    const char* alternates;
    int32_t kind;
    bool withTraffic;
  } cases[] = {
      {"none", 0, false},          {"no", 0, false},  {"0", 0, false},
      {"default", 1, false},       {"yes", 1, false}, {"1", 1, false},
      {"defaultTraffic", 1, true},
  };
  for (const auto& c : cases) {
    const Parsed parsed = parseRoute(kRoute + "&alternates=" + c.alternates);
    ASSERT_EQ(parsed.code, kApiCodeSuccess) << c.alternates;
    SRouteSolverInput expected;
    expected.routeProfile = parsed.input.routeProfile;
    // Kind 0 is compared with an input that never had default alternatives set.
    if (c.kind != 0) {
      expected.setDefaultAlternatives(c.withTraffic);
    }
    const AlternativesRequest& alternatives = parsed.input.alternatives;
    EXPECT_EQ(alternatives.kind, c.kind) << c.alternates;
    EXPECT_EQ(alternatives.count, expected.alternatives.count) << c.alternates;
    ASSERT_EQ(alternatives.settings.size(), expected.alternatives.settings.size()) << c.alternates;
    for (std::size_t i = 0; i < alternatives.settings.size(); ++i) {
      EXPECT_EQ(alternatives.settings[i].profile, expected.alternatives.settings[i].profile);
      EXPECT_EQ(alternatives.settings[i].factors, expected.alternatives.settings[i].factors);
    }
  }
}

// Checks the limits on custom alternatives: 16 descriptors, 16 routes and 16 factors are accepted,
// and 17 of any is refused. A count of 0 or -1, a missing profile and a malformed descriptor key
// are also refused.
TEST(OwnDialectAlternatesTest, RefusesMissingKeysAndListsBeyondTheCaps) {
  // As many descriptors as a request may hold, each with a profile.
  std::string largest;
  // Builds one al<i>Profile key for every descriptor index up to kMaxAlternateDescriptors.
  for (int32_t i = 0; i < CRouteServerRequestTs::kMaxAlternateDescriptors; ++i) {
    largest += "&al" + std::to_string(i) + "Profile=carFastest";
  }
  // al0NbFact=16 is followed by one factor key for every index below kMaxAlternateFactors.
  std::string factors = "&al0Profile=carFastest&al0NbFact=16";
  for (int32_t j = 0; j < CRouteServerRequestTs::kMaxAlternateFactors; ++j) {
    factors += "&al0Fact" + std::to_string(j) + "=1.1";
  }
  const struct {
    std::string query;
    int32_t code;
  } cases[] = {
      {customAlternates(16, 16, largest), 600},
      {customAlternates(1, 2, factors), 600},
      {customAlternates(17, 2, largest), 611},
      {customAlternates(1, 17, "&al0Profile=carFastest"), 611},
      {customAlternates(1, 2, "&al0Profile=carFastest&al0NbFact=17"), 611},
      {customAlternates(0, 2, ""), 611},
      {customAlternates(1, 2, "&al0Profile=carFastest&al0NbFact=-1"), 611},
      {customAlternates(1, 2, ""), 610},
      {customAlternates(1, 2, "&al0Profile=car"), 611},
      {customAlternates(1, 2, "&al0ProfileCode=1.5"), 611},
      {customAlternates(1, 2, "&al0Profile=carFastest&al0NbFact=1&al0FactCumul=maybe"), 611},
      {customAlternates(1, 2, "&al0Profile=carFastest&al0NbFact=1&al0Fact0=inf"), 611},
      {customAlternates(1, 2, "&al0Profile=carFastest&al0MaxNRoutes=many"), 611},
      {kRoute + "&alternates=custom&alFilter=yes&alNbRoutes=2&al0Profile=carFastest", 610},
      {kRoute + "&alternates=custom&alNbDescriptors=1&alNbRoutes=2&al0Profile=carFastest", 610},
      {kRoute + "&alternates=custom&alNbDescriptors=1&alFilter=yes&al0Profile=carFastest", 610},
  };
  // Only the code is checked here, since every refused case fails before the alternatives are
  // used.
  for (const auto& c : cases) {
    const Parsed parsed = parseRoute(c.query);
    EXPECT_EQ(parsed.code, c.code) << c.query;
  }
}

// An area request needs start, transport, units and range. The table shows 610 when any of them is
// missing, and 683 for a transport whose units it cannot use, as pedestrian with mWh.
TEST(OwnDialectDriveHullTest, ReadsTheAreaRequest) {
  const Parsed parsed = parseArea(kArea + "&toll=no&roundTrip=yes&nonReachable=maybe&timeout=80");
  ASSERT_EQ(parsed.code, kApiCodeSuccess);
  const SRouteServerInput& input = parsed.input;
  // The area parser marks the input as a reach request, which the route parser leaves false.
  EXPECT_TRUE(input.reachRequest);
  EXPECT_EQ(input.startMercator, inputMercatorOf(7.4246f, 43.7384f));
  EXPECT_EQ(input.transport, 0);
  // transport=car is stored as 0 and units=sec as 0.
  EXPECT_EQ(input.unit, 0);
  EXPECT_EQ(input.routeProfile.toRouteMode(), kRouteModeCarFastest);
  EXPECT_TRUE(input.routeProfile.avoidTollRoads);
  EXPECT_TRUE(input.roundTrip);
  // nonReachable=maybe leaves the request valid and the flag false.
  EXPECT_FALSE(input.nonReachable);
  EXPECT_EQ(input.range, 600);
  EXPECT_EQ(input.timeout, 55.0f);
  // With no response_type the form becomes geographic. The cases below show mercators and gps
  // choosing their forms, while tiles leaves the caller's Mercator form.
  EXPECT_EQ(parsed.answerForm, CRouteAsJson::kGeographicForm);

  const struct {
    std::string query;
    int32_t code;
    int32_t form;
  } cases[] = {
      {kArea + "&response_type=mercators", 600, CRouteAsJson::kMercatorForm},
      {kArea + "&response_type=gps", 600, CRouteAsJson::kGeographicForm},
      // Another answer form keeps the one the caller set.
      {kArea + "&response_type=tiles", 600, CRouteAsJson::kMercatorForm},
      {"transport=car&units=sec&range=600", 610, 0},
      {"start=43.7384,7.4246&units=sec&range=600", 610, 0},
      {"start=43.7384,7.4246&transport=car&range=600", 610, 0},
      {"start=43.7384,7.4246&transport=car&units=sec", 610, 0},
      {"start=43.7384,7.4246&transport=boat&units=sec&range=600", 611, 0},
      {"start=43.7384,7.4246&transport=car&units=hours&range=600", 611, 0},
      {"start=43.7384,7.4246&transport=pedestrian&units=mWh&range=600", 683, 0},
      {"start=86,7.4246&transport=car&units=sec&range=600", 681, 0},
      {kArea + "&slopes=steep", 611, 0},
      {kArea + "&roundTrip=twice", 611, 0},
      {kArea + "&timeout=-1", 611, 0},
      {kArea + "&timeout=nan", 611, 0},
      {"start=43.7384,7.4246&transport=car&units=sec&range=1e3", 611, 0},
  };
  for (const auto& c : cases) {
    const Parsed area = parseArea(c.query);
    EXPECT_EQ(area.code, c.code) << c.query;
    if (c.code == kApiCodeSuccess) {
      EXPECT_EQ(area.answerForm, c.form) << c.query;
    }
  }
}

// w0 is the middle weight, w1 and following fill the upper side, and wn1 and following fill the
// lower side. A missing index repeats its inner neighbour out to the end of the list.
TEST(OwnDialectDriveHullTest, SpreadsEnergyWeightsOutwardsAndNormalisesThem) {
  const Parsed parsed = parseArea(
      "start=43.7384,7.4246&transport=bike&units=watthour&range=900&w0=2&w1=3&wn1=1&wn3=0.5");
  ASSERT_EQ(parsed.code, kApiCodeSuccess);
  const std::vector<float>& weights = parsed.input.energyWeights;
  ASSERT_EQ(weights.size(), static_cast<std::size_t>(SRouteSolverInput::kEnergyWeightCount));
  const std::size_t middle = weights.size() / 2;
  // w0=2 is at the middle. w1=3 fills middle+1, and with no w2 it is repeated up to the last
  // entry.
  EXPECT_EQ(weights[middle], 2.0f);
  EXPECT_EQ(weights[middle + 1], 3.0f);
  EXPECT_EQ(weights.back(), 3.0f);
  // wn1=1 fills middle-1. wn2 is absent, so middle-2 also takes 1, and wn3=0.5 fills middle-3 down
  // to the first entry.
  EXPECT_EQ(weights[middle - 1], 1.0f);
  EXPECT_EQ(weights[middle - 2], 1.0f);
  EXPECT_EQ(weights[middle - 3], 0.5f);
  EXPECT_EQ(weights.front(), 0.5f);
  // The weight factor 0.5 here equals the smallest weight. The normalised weights are each weight
  // divided by it: 2/0.5 = 4 in the middle and 0.5/0.5 = 1 at the front.
  EXPECT_EQ(parsed.input.weightFactor, 0.5f);
  EXPECT_EQ(parsed.input.normalisedEnergyWeights[middle], 4.0f);
  EXPECT_EQ(parsed.input.normalisedEnergyWeights.front(), 1.0f);

  // Without "w0" the weights stay as they were, whatever else is given.
  const Parsed untouched = parseArea(kArea + "&units=mWh&w1=3");
  ASSERT_EQ(untouched.code, kApiCodeSuccess);
  // Without w0 the whole list keeps the default of SRouteSolverInput, even when w1 is given.
  EXPECT_EQ(untouched.input.energyWeights, SRouteSolverInput().energyWeights);
  // A non-finite side weight such as wn2=-inf refuses the request.
  EXPECT_EQ(parseArea(kArea + "&units=mWh&w0=2&wn2=-inf").code, kApiCodeInvalidValue);

  // parseEnergyWeights is called directly on an input whose list has 30 entries. With that even
  // length it answers kApiCodeNotComputable.
  const CRouteServerRequestTs own;
  RequestParameters parameters;
  ASSERT_EQ(parseRequestQuery("w0=2", parameters), kApiCodeSuccess);
  SRouteServerInput even;
  even.energyWeights.resize(30, 1.0f);
  EXPECT_EQ(own.parseEnergyWeights(parameters, even), kApiCodeNotComputable);
}

}  // namespace
