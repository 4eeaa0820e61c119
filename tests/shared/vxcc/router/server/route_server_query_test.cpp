/*
 * Tests the route server URL builder and the query writer CRouteServerRequestTs, comparing exact
 * strings. buildRouteServerUrl also reads request parameters from ServerSettings, which
 * ScopedRequestParameters sets for one case and clears afterwards. buildRouteQuery writes keys in
 * a fixed order from an SRouteSolverInput and reports, as ServerAnswerParts flags, which parts the
 * answer will carry. fixedRouteInput gives a baseline, and each table case edits it with a lambda
 * and checks only the part of the query after "&FFR=". Further tests cover the packed start
 * segment, alternatives, context records, reachable-area queries and energy weights.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/router/route/SRouteSolverInput.h"
#include "shared/vxcc/router/server/CRouteServerRequestTs.h"
#include "shared/vxcc/router/server/RequestKind.h"
#include "shared/vxcc/router/server/RouteServerUrl.h"
#include "shared/vxcc/router/server/ServerAnswerParts.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"

namespace {

using namespace ServerAnswerParts;

// Request parameters for the length of one test.
class ScopedRequestParameters {
 public:
  // The parameters are process-wide, and the destructor resets them to an empty map so that no
  // case leaks them into the next.
  explicit ScopedRequestParameters(const std::map<std::string, std::string>& parameters) {
    ServerSettings::setRequestParameters(parameters);
  }
  ~ScopedRequestParameters() { ServerSettings::setRequestParameters({}); }
};

struct UrlCase {
  const char* what;
  std::string base;
  std::string name;
  std::string version;
  std::string language;
  int32_t kind;
  std::map<std::string, std::string> parameters;
  std::string url;
};

TEST(RouteServerUrl, IsBuiltFromBaseNameVersionLanguageAndKind) {
  const std::string routeBase = "http://host/calcroute/json/1.0/en/?";
  // The cases expect an empty base, version or language to return the base as given. Otherwise a
  // slash is added when it is missing, a non-empty name inserts tor/<name>/, and the kind picks
  // the service folder, with none for kEcho. Request parameters follow, sorted by key, with spaces
  // written as %20 and an & after each one.
  const std::vector<UrlCase> cases = {
      {"a base naming the route service stays as it is", routeBase, "x", "1.0", "en",
       RequestKind::kRoute, {{"client", "a"}}, routeBase},
      {"an empty version gives the base alone", "http://host", "", "", "en",
       RequestKind::kRoute, {}, "http://host"},
      {"an empty language gives the base alone", "http://host/", "", "1.0", "", RequestKind::kRoute,
       {}, "http://host/"},
      {"an empty base stays empty", "", "x", "1.0", "en", RequestKind::kRoute, {}, ""},
      {"route", "http://host", "", "1.0", "en", RequestKind::kRoute, {},
       "http://host/calcroute/json/1.0/en/?"},
      {"a named server", "http://host/", "x", "1.0", "en", RequestKind::kRoute, {},
       "http://host/tor/x/calcroute/json/1.0/en/?"},
      {"reachable area", "http://host/base", "", "2.1", "en", RequestKind::kDriveHull, {},
       "http://host/base/DriveHull/json/2.1/en/?"},
      {"a kind without a service", "http://host", "", "1.0", "en", RequestKind::kEcho, {},
       "http://host/json/1.0/en/?"},
      {"request parameters add one &", "http://host", "", "1.0", "en", RequestKind::kRoute,
       {{"b", "2"}, {"a", "x y"}}, "http://host/calcroute/json/1.0/en/?a=x%20y&b=2&"},
  };
  // The scope ends with each iteration, so every case sees only its own parameters.
  for (const UrlCase& c : cases) {
    const ScopedRequestParameters parameters(c.parameters);
    EXPECT_EQ(buildRouteServerUrl(c.base, c.name, c.version, c.language, c.kind), c.url)
        << c.what;
  }
}

// Berlin, from the Brandenburg Gate to Alexanderplatz over one via point, asking for
// tiles and countries, avoiding tolls.
SRouteSolverInput fixedRouteInput() {
  SRouteSolverInput input;
  input.startGeo = {13.37770f, 52.516288f};
  input.destinationGeo = {13.4050f, 52.5200f};
  // Mercator values are given directly instead of derived, so the query carries exactly these
  // numbers.
  input.startMercator = {18024106, 10981392};
  input.destinationMercator = {18026650, 10981013};
  input.routeProfile.fromRouteMode(kRouteModeCarFastest);
  input.routeProfile.avoidTollRoads = true;
  ViaPointEntry via;
  via.latitude = 52.51f;
  via.longitude = 13.39f;
  // The caller coordinates differ from latitude and longitude, and the expected query shows only
  // the latter.
  via.callerLatitude = 1.0f;
  via.callerLongitude = 2.0f;
  via.mercatorX = 18025250;
  via.mercatorY = 10982040;
  // Sequence 0 gives the keys v0 and vM0.
  via.sequence = 0;
  input.viaPoints = {via};
  // Tiles and countries give the response_type=tiles, segTiles and countries keys and the parts
  // kContextAndPages | kCountries.
  input.computeFlags = kComputeTiles | kComputeCountries;
  return input;
}

const std::string kFixedQuery =
    "start=52.5163,13.3777&dest=52.52,13.405&startMercator=18024106,10981392"
    "&destMercator=18026650,10981013&startHeading=-1&profile=carFastest&profileCode=512"
    "&FFR=no&viaType=exact&v0=52.51,13.39&vM0=18025250,10982040"
    "&response_type=tiles&segTiles=yes&countries=yes";

TEST(RouteServerQuery, WritesTheFixedRouteKeyForKeyInOrder) {
  const CRouteServerRequestTs writer;
  // Both outputs start with junk and end up equal to the expected values, so buildRouteQuery
  // assigns them rather than appending.
  std::string query = "left over";
  uint32_t parts = 0xFF;
  writer.buildRouteQuery(fixedRouteInput(), query, parts);
  EXPECT_EQ(query, kFixedQuery);
  EXPECT_EQ(parts, kContextAndPages | kCountries);
}

struct QueryCase {
  const char* what;
  std::function<void(SRouteSolverInput&)> change;
  // What replaces the fixed query's tail after "&FFR=".
  std::string tail;
  uint32_t parts;
};

TEST(RouteServerQuery, WritesEachKeyUnderItsCondition) {
  const std::string via = "&v0=52.51,13.39&vM0=18025250,10982040";
  // The cases expect the viaType key to be absent without via points, "exact" for the baseline,
  // "TSP" for 3 and an empty word for 7. Via keys are numbered by each point's sequence, not by
  // its position in the list.
  const std::vector<QueryCase> cases = {
      {"no via points, no via type", [](auto& in) { in.viaPoints.clear(); },
       "no&response_type=tiles&segTiles=yes&countries=yes", kContextAndPages | kCountries},
      {"via type 7 writes an empty word", [](auto& in) { in.viaType = 7; },
       "no&viaType=" + via + "&response_type=tiles&segTiles=yes&countries=yes",
       kContextAndPages | kCountries},
      {"via numbers are the sequences, in list order",
       [](auto& in) {
         // The copy pushed next keeps sequence 0 and gets mercatorX -1, while the first point
         // becomes sequence 4, so the query holds v4 before v0 and writes the negative value as
         // is.
         in.viaType = 3;
         in.viaPoints.push_back(in.viaPoints[0]);
         in.viaPoints[0].sequence = 4;
         in.viaPoints[1].mercatorX = -1;
       },
       "no&viaType=TSP&v4=52.51,13.39&vM4=18025250,10982040&v0=52.51,13.39&vM0=-1,10982040"
       "&response_type=tiles&segTiles=yes&countries=yes",
       kContextAndPages | kCountries},
      {"short exploration", [](auto& in) { in.shortExploration = true; },
       "yes&viaType=exact" + via + "&response_type=tiles&segTiles=yes&countries=yes",
       kContextAndPages | kCountries},
      {"full tiles win over tiles",
       [](auto& in) {
         // fullTiles beats tiles, and mercator points are dropped when tiles are asked for,
         // leaving only kContextAndPages.
         in.computeFlags = kComputeFullTiles | kComputeTiles | kComputeMercatorPoints;
       },
       "no&viaType=exact" + via + "&response_type=fullTiles&segTiles=yes", kContextAndPages},
      {"mercator points",
       [](auto& in) { in.computeFlags = kComputeMercatorPoints | kComputeCorridor; },
       "no&viaType=exact" + via + "&response_type=mercators", kMercatorPoints},
      {"a corridor alone",
       [](auto& in) {
         // A corridor alone gives response_type=none, the width and kCorridorPages.
         in.computeFlags = kComputeCorridor;
         in.corridorWidth = 1500.0f;
       },
       "no&viaType=exact" + via + "&response_type=none&corridorWidth=1500", kCorridorPages},
      {"a corridor with countries also carries the width",
       [](auto& in) {
         in.computeFlags = kComputeCorridor | kComputeCountries;
         // The width is formatted like default stream output, so 0.00001 becomes 1e-05 and 1234567
         // below becomes 1.23457e+06.
         in.corridorWidth = 0.00001f;
       },
       "no&viaType=exact" + via + "&response_type=none&corridorWidth=1e-05&countries=yes",
       kCorridorPages | kCountries},
      {"a corridor beside tiles has no width",
       [](auto& in) {
         in.computeFlags = kComputeCorridor | kComputeTiles;
         // Beside tiles the corridor width is left out, however large it is.
         in.corridorWidth = 1234567.0f;
       },
       "no&viaType=exact" + via + "&response_type=tiles&segTiles=yes", kContextAndPages},
      {"a wide corridor in scientific notation",
       [](auto& in) {
         in.computeFlags = kComputeCorridor;
         in.corridorWidth = 1234567.0f;
       },
       "no&viaType=exact" + via + "&response_type=none&corridorWidth=1.23457e+06",
       kCorridorPages},
      {"elevation, advice in feet and incidents",
       [](auto& in) {
         in.computeFlags = kComputeElevation | kComputeAdvice | kComputeIncidents;
         // adviceUnit 4 writes foot, 3 writes yard, and any other value writes meter.
         in.adviceUnit = 4;
       },
       "no&viaType=exact" + via +
           "&elevation=yes&advice=yes&adviceUnit=foot&incidentsInfo=yes&response_type=none",
       kAdvisor | kIncidents},
      {"advice in yards",
       [](auto& in) {
         in.computeFlags = kComputeAdvice;
         in.adviceUnit = 3;
       },
       "no&viaType=exact" + via + "&advice=yes&adviceUnit=yard&response_type=none", kAdvisor},
      {"advice in any other unit is in metres",
       [](auto& in) {
         in.computeFlags = kComputeAdvice;
         in.adviceUnit = 0;
       },
       "no&viaType=exact" + via + "&advice=yes&adviceUnit=meter&response_type=none", kAdvisor},
  };
  const CRouteServerRequestTs writer;
  // Keeps everything up to and including "&FFR=", whose five characters are added to the found
  // position.
  const std::string head = kFixedQuery.substr(0, kFixedQuery.find("&FFR=") + 5);
  for (const QueryCase& c : cases) {
    SRouteSolverInput input = fixedRouteInput();
    c.change(input);
    std::string query;
    uint32_t parts = 0;
    writer.buildRouteQuery(input, query, parts);
    EXPECT_EQ(query, head + c.tail) << c.what;
    EXPECT_EQ(parts, c.parts) << c.what;
  }
}

// The part of the query after the countries key: the start segment, the context records
// and the alternatives.
std::string queryTail(const SRouteSolverInput& input) {
  // Relies on the countries flag that fixedRouteInput sets, so the key is present and everything
  // after it is returned.
  std::string query;
  uint32_t parts = 0;
  CRouteServerRequestTs().buildRouteQuery(input, query, parts);
  const std::string countries = "&countries=yes";
  return query.substr(query.find(countries) + countries.size());
}

TEST(RouteServerQuery, PacksTheStartSegmentIntoOneWord) {
  struct Case {
    int32_t tile, segment, point, direction;
    std::string tail;
  };
  // Direction takes bits 0-1, the tile bits 2-19 and the segment bits from 20 up, in the low 32
  // bits, while the point fills the high 32. So 0x40001 keeps 1, shifted to 4, and direction 7
  // masked to 3 gives 7. A negative tile or segment writes no key.
  const std::vector<Case> cases = {
      // 2 + (5 << 2) + (3 << 20) low, 7 high.
      {5, 3, 7, 2, "&reRouteInfo=30067916822"},
      {0, 0, 0, 1, "&reRouteInfo=1"},
      // An unknown point fills the high word.
      {5, 3, -1, 2, "&reRouteInfo=18446744069417730070"},
      // The tile keeps its low 18 bits, the direction its low two.
      {0x40001, 0, 0, 7, "&reRouteInfo=7"},
      {-1, 3, 7, 2, ""},
      {5, -1, 7, 2, ""},
  };
  for (const Case& c : cases) {
    SRouteSolverInput input = fixedRouteInput();
    input.startSegment.tileId = c.tile;
    input.startSegment.segmentIndex = c.segment;
    input.startSegment.pointIndex = c.point;
    input.startSegment.direction = c.direction;
    EXPECT_EQ(queryTail(input), c.tail) << c.tile << " " << c.segment;
  }
}

SRouteProfile profileOfMode(int32_t mode) {
  SRouteProfile profile;
  profile.fromRouteMode(mode);
  return profile;
}

// Kind 2 is the custom form, and of its two settings only the first carries factors and a route
// limit.
AlternativesRequest customAlternatives() {
  AlternativesRequest alternatives;
  alternatives.kind = 2;
  alternatives.count = 3;
  alternatives.filter = false;
  AlternativeSetting withFactors;
  withFactors.profile = profileOfMode(kRouteModeBicycleFast45);
  withFactors.factors = {2.0f, 1.5f};
  withFactors.factorsCumulative = true;
  withFactors.maxRoutes = 2;
  AlternativeSetting withoutFactors;
  withoutFactors.profile = profileOfMode(kRouteModeCarShortest);
  alternatives.settings = {withFactors, withoutFactors};
  return alternatives;
}

TEST(RouteServerQuery, WritesTheAlternativesByKind) {
  // The first descriptor writes its factor count, cumulation, each factor and its route limit,
  // while the second, which has no factors, writes only its profile code.
  const std::string custom =
      "&alternates=custom&alNbDescriptors=2&alFilter=no&alNbRoutes=3"
      "&al0ProfileCode=12&al0NbFact=2&al0FactCumul=yes&al0Fact0=2&al0Fact1=1.5&al0MaxNRoutes=2"
      "&al1ProfileCode=1";
  struct Case {
    int32_t kind;
    std::string text;
  };
  // Kinds 0 and -1 add nothing, and 4 writes an explicit none.
  const std::vector<Case> cases = {{0, ""},
                                   {1, "&alternates=default"},
                                   {3, "&alternates=defaultTraffic"},
                                   {4, "&alternates=none"},
                                   {-1, ""},
                                   {2, custom}};
  for (const Case& c : cases) {
    AlternativesRequest alternatives = customAlternatives();
    alternatives.kind = c.kind;
    // buildAlternatesQuery appends to what is already there, so the prefix "start" must survive.
    std::string query = "start";
    CRouteServerRequestTs().buildAlternatesQuery(alternatives, query);
    EXPECT_EQ(query, "start" + c.text) << c.kind;
  }
}

TEST(RouteServerQuery, SendsReferencesAsContextRecordsInsteadOfAlternatives) {
  SRouteSolverInput input = fixedRouteInput();
  input.alternatives = customAlternatives();
  input.alternatives.kind = 1;
  EXPECT_EQ(queryTail(input), "&alternates=default");
  input.alternatives.count = 1;
  EXPECT_EQ(queryTail(input), "") << "a single route asks for no alternatives";

  input.alternatives.count = 3;
  RouteReference oneWay;
  oneWay.oneWay = 1;
  oneWay.distance = 100;
  oneWay.factor = 2.5f;
  oneWay.firstSegment = 12345;
  RouteReference bothWays;
  bothWays.oneWay = 0;
  bothWays.distance = 0;
  bothWays.factor = 1.0f;
  bothWays.firstSegment = -8;
  // Once references are present, context records replace the alternatives even with count 3.
  // One-way at distance 100 writes DT 801 and both-ways at 0 writes 0, factor 1.0 prints as 1, and
  // the segment keeps its sign.
  input.routeReferences = {oneWay, bothWays};
  // A valid start segment puts reRouteInfo=1 before the context records.
  input.startSegment.tileId = 0;
  input.startSegment.segmentIndex = 0;
  input.startSegment.pointIndex = 0;
  input.startSegment.direction = 1;
  EXPECT_EQ(queryTail(input),
            "&reRouteInfo=1&ctx0S=12345&ctx0DT=801&ctx0F=2.5&ctx1S=-8&ctx1DT=0&ctx1F=1");
}

TEST(RouteServerQuery, AsksForLiveTrafficAndIncidentsOnlyFromARunningTrafficService) {
  SRouteSolverInput input = fixedRouteInput();
  input.routeProfile.useLiveTraffic = true;
  input.routeProfile.useLiveTrafficETA = true;
  input.routeProfile.useIncidents = true;
  // Kept so the test can check that the traffic flags are dropped from the query while the
  // caller's profile stays unchanged.
  const SRouteSolverInput before = input;
  std::string query;
  uint32_t parts = 0;
  CRouteServerRequestTs().buildRouteQuery(input, query, parts);
  // Without a traffic manager only the toll flag stays.
  EXPECT_NE(query.find("&profileCode=512&"), std::string::npos) << query;
  EXPECT_EQ(input.routeProfile, before.routeProfile);
}

struct DriveHullCase {
  const char* what;
  std::function<void(SRouteSolverInput&)> change;
  int32_t mapVersion;
  std::string query;
};

TEST(RouteServerQuery, WritesReachableAreaQueries) {
  const std::string start = "startMercator=17637000,12338000&transport=";
  const std::string switches =
      "&toll=yes&highways=yes&ferrylines=yes&slopes=no&nonReachable=no&response_type=mercator";
  const std::vector<DriveHullCase> cases = {
      {"fast car in seconds", [](auto&) {}, 20140321,
       start + "car&profile=fast&range=600&units=sec" + switches + "&roundTrip=no"},
      {"short car in metres, avoiding everything, round trip",
       [](auto& in) {
         // Profile 1 writes short, 2 pedestrian, 3 bike and 4 bike45, and an unknown profile
         // writes an empty transport. Only car profiles get a profile key. Unit 0 is sec, 1 meter
         // and 2 energy, and an unknown unit gives an empty word.
         in.routeProfile.profile = 1;
         in.unit = 1;
         in.routeProfile.avoidTollRoads = true;
         in.routeProfile.avoidHighways = true;
         in.routeProfile.avoidFerryLines = true;
         in.routeProfile.useSlopes = true;
         in.nonReachable = true;
         in.roundTrip = true;
       },
       20140321,
       start + "car&profile=short&range=600&units=meter&toll=no&highways=no&ferrylines=no"
               "&slopes=yes&nonReachable=yes&response_type=mercator&roundTrip=yes"},
      {"pedestrian", [](auto& in) { in.routeProfile.profile = 2; }, 0,
       start + "pedestrian&range=600&units=sec" + switches + "&roundTrip=no"},
      {"bike", [](auto& in) { in.routeProfile.profile = 3; }, 0,
       start + "bike&range=600&units=sec" + switches + "&roundTrip=no"},
      {"bike45 and an unknown unit",
       [](auto& in) {
         in.routeProfile.profile = 4;
         in.unit = 3;
       },
       0, start + "bike45&range=600&units=" + switches + "&roundTrip=no"},
      {"an unknown transport", [](auto& in) { in.routeProfile.profile = 5; }, 0,
       start + "&range=600&units=sec" + switches + "&roundTrip=no"},
      {"energy in milliwatt hours with weights from the map of 20140321",
       [](auto& in) {
         // At mapVersion 20140321 energy is in mWh with the weights written from the middle
         // outwards. At 20140320 it is in watthour, and weights left as constructed give only
         // w0=1.
         in.routeProfile.profile = 3;
         in.unit = 2;
         in.energyWeights = {1.0f, 1.0f, 2.0f, 3.0f, 3.0f};
       },
       20140321,
       start + "bike&range=600&units=mWh" + switches + "&w0=2&w1=3&wn1=1&roundTrip=no"},
      {"energy in watt hours before it",
       [](auto& in) {
         in.routeProfile.profile = 3;
         in.unit = 2;
       },
       20140320, start + "bike&range=600&units=watthour" + switches + "&w0=1&roundTrip=no"},
  };
  for (const DriveHullCase& c : cases) {
    SRouteSolverInput input;
    input.startMercator = {17637000, 12338000};
    input.range = 600;
    input.unit = 0;
    c.change(input);
    // The expected strings lack "left over", so buildDriveHullQuery replaces the query.
    std::string query = "left over";
    CRouteServerRequestTs().buildDriveHullQuery(input, c.mapVersion, query);
    EXPECT_EQ(query, c.query) << c.what;
  }
}

TEST(RouteServerQuery, WritesEnergyWeightsOutwardsFromTheMiddle) {
  struct Case {
    std::vector<float> weights;
    std::string text;
  };
  // Weights are written from the middle index outwards: w0 is the middle value, then wN and wnN
  // are the values N places to its right and left. Where both outer values repeat their inner
  // neighbours, as indices 4 and 0 do in the first case, nothing more is written. An even count or
  // an empty list writes no key.
  const std::vector<Case> cases = {
      {{1.0f, 1.0f, 2.0f, 3.0f, 3.0f}, "&w0=2&w1=3&wn1=1"},
      {{3.0f, 2.0f, 1.0f}, "&w0=2&w1=1&wn1=3"},
      {{1.0f, 2.0f, 1.0f, 2.0f, 1.0f}, "&w0=1&w1=2&wn1=2&w2=1&wn2=1"},
      {std::vector<float>(SRouteSolverInput::kEnergyWeightCount, 1.0f), "&w0=1"},
      {{0.25f}, "&w0=0.25"},
      {{1.0f, 2.0f}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    SRouteSolverInput input;
    input.energyWeights = c.weights;
    std::string query;
    CRouteServerRequestTs().buildEnergyWeightsQuery(input, query);
    EXPECT_EQ(query, c.text) << c.weights.size();
  }
}

}  // namespace
