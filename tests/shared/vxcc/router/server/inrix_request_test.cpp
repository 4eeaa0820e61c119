/*
 * Runs Inrix-style query strings through parseRequestQuery and parseServerRouteRequest, and checks
 * the code returned, the SRouteServerInput it fills and the answer flags. Numbered waypoints give
 * the start, via points and destination. The other keys set traffic use, route type, avoid
 * criteria, units, alternatives and the output parts to compute. The last test shows that this
 * dialect refuses reachable-area requests.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/router/server/CRouteAsJson.h"
#include "shared/vxcc/router/server/CRouteServerRequestInrix.h"
#include "shared/vxcc/router/server/RequestApiCode.h"
#include "shared/vxcc/router/server/RequestDialect.h"
#include "shared/vxcc/router/server/RequestValueReaders.h"
#include "shared/vxcc/router/server/RouteAnswerFlags.h"
#include "shared/vxcc/router/vocabulary/RouteApiCode.h"

namespace {

// WP_1 alone is not a route: without WP_2 the request gets 682.
const std::string kFindRoute = "apiMode=inrix&Action=FindRoute&WP_1=43.7384,7.4246";
// A route across Monaco in the Inrix keys.
const std::string kRoute = kFindRoute + "&WP_2=43.7311,7.4197";

struct Parsed {
  int32_t code = 0;
  SRouteServerInput input;
  uint32_t answerFlags = 0;
};

// Every query must split into parameters; only the route parsing may fail, and its code is kept
// for the test to compare.
Parsed parseRoute(const std::string& query) {
  Parsed parsed;
  RequestParameters parameters;
  EXPECT_EQ(parseRequestQuery(query, parameters), kApiCodeSuccess) << query;
  parsed.code = parseServerRouteRequest(parameters, parsed.input, parsed.answerFlags);
  return parsed;
}

TEST(InrixRequestTest, AnswersEachRequestWithItsCode) {
  const struct {
    std::string query;
    int32_t code;
  } cases[] = {
      {kRoute, 600},
      {kRoute + "&WP_3=43.73,7.42", 600},
      {kRoute + "&WP_3=43.73,7.42&WP_5=43.72,7.41", 684},
      {kRoute + "&WP_4=43.72,7.41", 684},
      {kFindRoute + "&WP_3=43.73,7.42", 682},
      {kFindRoute, 682},
      {kRoute + "&WP_11=43.73,7.42", 611},
      {kRoute + "&WP_0=43.73,7.42", 611},
      {kRoute + "&WP_x=43.73,7.42", 611},
      {kFindRoute + "&WP_2=86,7.4197", 681},
      {"apiMode=inrix&Action=FindRoute&WP_1=86,7.4246&WP_2=43.7311,7.4197", 681},
      {kRoute + "&WP_3=-86,7.42", 681},
      {kRoute + "&WP_3=nan,7.42", 611},
      {"apiMode=inrix&WP_1=43.7384,7.4246&WP_2=43.7311,7.4197", 610},
      {"apiMode=inrix&Action=findroute&WP_1=43.7384,7.4246&WP_2=43.7311,7.4197", 611},
      {"apiMode=inrix&Action=FindRoute&WP_2=43.7311,7.4197", 610},
      {"apiMode=inrix&Action=FindRoute&WP_1=43.7384,7.4246,east&WP_2=43.7311,7.4197", 611},
      {"apiMode=inrix&Action=FindRoute&WP_1=43.7384,7.4246,90,1&WP_2=43.7311,7.4197", 611},
      {"apiMode=inrix&Action=FindRoute&WP_1=43.7384&WP_2=43.7311,7.4197", 611},
      {kRoute + "&WP_Heading=north", 611},
      {kRoute + "&UseTraffic=maybe", 611},
      {kRoute + "&RouteType=-1", 611},
      {kRoute + "&RouteType=2", 611},
      {kRoute + "&Criteria=T,X", 611},
      {kRoute + "&Units=2", 611},
      {kRoute + "&MaxAlternates=3", 611},
      {kRoute + "&MaxAlternates=-1", 611},
      {kRoute + "&RouteOutputFields=P,Pictures", 611},
  };
  // 600 is the success code, the one later tests assert as kApiCodeSuccess for the same route. A
  // gap in the waypoint numbering gives 684, a missing WP_2 gives 682, a latitude of 86 or -86
  // gives 681, and a missing Action or WP_1 gives 610. Bad waypoints give 611: an index of 0, 11
  // or a non-number, a NaN coordinate, or one or four parts. A lowercase action, a text heading
  // and unknown values of the other keys also give 611.
  for (const auto& c : cases) {
    EXPECT_EQ(parseRoute(c.query).code, c.code) << c.query;
  }
}

// With three waypoints, the last one (WP_3) is the destination and WP_2 becomes the single via
// point, with sequence 0 and identifier 0; each waypoint is read as latitude, then longitude.
TEST(InrixRequestTest, PlacesWaypointsAsStartViaPointsAndDestination) {
  const Parsed parsed = parseRoute(kRoute + "&WP_3=43.73,7.42&WP_Heading=10");
  ASSERT_EQ(parsed.code, kApiCodeSuccess);
  const SRouteServerInput& input = parsed.input;
  EXPECT_FALSE(input.reachRequest);
  EXPECT_EQ(input.startMercator, inputMercatorOf(7.4246f, 43.7384f));
  EXPECT_EQ(input.startHeading, 10);
  EXPECT_EQ(input.destinationGeo, (std::array<float, 2>{7.42f, 43.73f}));
  EXPECT_EQ(input.destinationMercator, inputMercatorOf(7.42f, 43.73f));
  ASSERT_EQ(input.viaPoints.size(), 1u);
  const ViaPointEntry& via = input.viaPoints[0];
  EXPECT_EQ(via.identifier, 0);
  EXPECT_EQ(via.sequence, 0);
  EXPECT_EQ(via.callerLongitude, 7.4197f);
  EXPECT_EQ(via.latitude, 43.7311f);
  EXPECT_EQ((std::array<int32_t, 2>{via.mercatorX, via.mercatorY}),
            inputMercatorOf(7.4197f, 43.7311f));
  EXPECT_EQ(input.viaPointCounter, 1);
  EXPECT_EQ(input.viaType, 0);

  // A heading in the first waypoint replaces "WP_Heading".
  const Parsed headed = parseRoute(
      "apiMode=inrix&Action=FindRoute&WP_1=43.7384, 7.4246 ,90&WP_2=43.7311,7.4197&WP_Heading=10");
  ASSERT_EQ(headed.code, kApiCodeSuccess);
  EXPECT_EQ(headed.input.startHeading, 90);
  // Spaces around the longitude in WP_1 are accepted, and the position is the same as without
  // them.
  EXPECT_EQ(headed.input.startMercator, inputMercatorOf(7.4246f, 43.7384f));
}

// With no extra keys, the route is car fastest with live traffic and its arrival times, no
// avoidance, advice unit 4, no alternatives and no compute flags.
TEST(InrixRequestTest, ReadsTheRouteSwitches) {
  const Parsed defaults = parseRoute(kRoute);
  ASSERT_EQ(defaults.code, kApiCodeSuccess);
  const SRouteProfile& profile = defaults.input.routeProfile;
  EXPECT_EQ(profile.toRouteMode(), kRouteModeCarFastest);
  EXPECT_TRUE(profile.useLiveTraffic);
  EXPECT_TRUE(profile.useLiveTrafficETA);
  EXPECT_FALSE(profile.avoidTollRoads);
  EXPECT_EQ(defaults.input.adviceUnit, 4);
  EXPECT_EQ(defaults.input.alternatives.kind, 0);
  EXPECT_EQ(defaults.input.computeFlags, 0);

  // UseTraffic=FALSE switches off live routing but leaves live arrival times on. RouteType 1 picks
  // car shortest, Criteria T sets toll avoidance with the space after the comma accepted, and
  // Units 1 gives advice unit 2.
  const Parsed chosen = parseRoute(kRoute + "&UseTraffic=FALSE&RouteType=1&Criteria=T, V&Units=1");
  ASSERT_EQ(chosen.code, kApiCodeSuccess);
  EXPECT_FALSE(chosen.input.routeProfile.useLiveTraffic);
  EXPECT_TRUE(chosen.input.routeProfile.useLiveTrafficETA);
  EXPECT_EQ(chosen.input.routeProfile.toRouteMode(), kRouteModeCarShortest);
  EXPECT_TRUE(chosen.input.routeProfile.avoidTollRoads);
  EXPECT_FALSE(chosen.input.routeProfile.avoidHighways);
  EXPECT_FALSE(chosen.input.routeProfile.avoidFerryLines);
  EXPECT_EQ(chosen.input.adviceUnit, 2);

  // Traffic values are matched regardless of case, and yes and 0 are also accepted.
  for (const auto& [value, expected] :
       std::vector<std::pair<std::string, bool>>{{"TRUE", true}, {"yes", true}, {"0", false}}) {
    const Parsed traffic = parseRoute(kRoute + "&UseTraffic=" + value);
    ASSERT_EQ(traffic.code, kApiCodeSuccess) << value;
    EXPECT_EQ(traffic.input.routeProfile.useLiveTraffic, expected) << value;
  }
}

TEST(InrixRequestTest, AsksForCustomAlternativesOfTheRouteMode) {
  // MaxAlternates 2 gives kind 2 and count 3, the main route plus two, with filter off. It has one
  // setting in the route's own mode and avoid flags, and that setting does not use live traffic
  // although the main route does.
  const Parsed two = parseRoute(kRoute + "&Criteria=H&MaxAlternates=2");
  ASSERT_EQ(two.code, kApiCodeSuccess);
  const AlternativesRequest& alternatives = two.input.alternatives;
  EXPECT_EQ(alternatives.kind, 2);
  EXPECT_EQ(alternatives.count, 3);
  EXPECT_FALSE(alternatives.filter);
  ASSERT_EQ(alternatives.settings.size(), 1u);
  const AlternativeSetting& setting = alternatives.settings[0];
  EXPECT_EQ(setting.factors, std::vector<float>{1.25f});
  EXPECT_TRUE(setting.factorsCumulative);
  EXPECT_EQ(setting.maxRoutes, -1);
  EXPECT_EQ(setting.profile.toRouteMode(), kRouteModeCarFastest);
  EXPECT_TRUE(setting.profile.avoidHighways);
  EXPECT_FALSE(setting.profile.useLiveTraffic);

  // MaxAlternates 1 gives count 2 and a setting with no factors, against one factor for 2.
  const Parsed one = parseRoute(kRoute + "&MaxAlternates=1");
  ASSERT_EQ(one.code, kApiCodeSuccess);
  EXPECT_EQ(one.input.alternatives.count, 2);
  ASSERT_EQ(one.input.alternatives.settings.size(), 1u);
  EXPECT_TRUE(one.input.alternatives.settings[0].factors.empty());
}

// All gives exactly the bitwise OR of the other rows: 0x10000 | 0x60000 | 0x4009 | 0x8000 =
// 0x7C009 for answer flags, and 0x5410 | 0xC12 | 0x8000 = 0xDC12 for compute flags. Single letters
// and full names can be mixed in one list.
TEST(InrixRequestTest, ComputesWhatTheOutputFieldsAskFor) {
  const struct {
    const char* fields;
    uint32_t answerFlags;
    int32_t computeFlags;
  } cases[] = {
      {"All", 0x7C009, 0xDC12},         {"BoundingBox", 0x10000, 0}, {"D,Summary", 0x60000, 0x5410},
      {"Maneuvers,P,I", 0x4009, 0xC12}, {"W", 0x8000, 0x8000},
  };
  for (const auto& c : cases) {
    const Parsed parsed = parseRoute(kRoute + "&RouteOutputFields=" + c.fields);
    ASSERT_EQ(parsed.code, kApiCodeSuccess) << c.fields;
    EXPECT_EQ(parsed.answerFlags, c.answerFlags) << c.fields;
    EXPECT_EQ(parsed.input.computeFlags, c.computeFlags) << c.fields;
  }
  // Parts the common keys asked for count as well.
  Parsed preset;
  preset.answerFlags = RouteAnswerFlags::kPoints;
  RequestParameters parameters;
  ASSERT_EQ(parseRequestQuery(kRoute, parameters), kApiCodeSuccess);
  ASSERT_EQ(parseServerRouteRequest(parameters, preset.input, preset.answerFlags), kApiCodeSuccess);
  EXPECT_EQ(preset.input.computeFlags, kComputeTiles);
}

// A reachable-area request in this dialect gets kApiCodeNotComputable and leaves both the input
// and the form unchanged.
TEST(InrixRequestTest, HasNoReachableAreas) {
  RequestParameters parameters;
  ASSERT_EQ(parseRequestQuery("apiMode=inrix&start=43.7384,7.4246&transport=car&units=sec&range=60",
                              parameters),
            kApiCodeSuccess);
  SRouteServerInput input;
  int32_t form = CRouteAsJson::kMercatorForm;
  EXPECT_EQ(parseServerDriveHullRequest(parameters, input, form), kApiCodeNotComputable);
  EXPECT_FALSE(input.reachRequest);
  EXPECT_EQ(form, CRouteAsJson::kMercatorForm);
}

}  // namespace
