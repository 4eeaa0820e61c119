/*
 * Checks how CRouteAsJson writes routes, statuses, echoes and reachable areas, and the segment
 * words that encodePenaltySegments makes. Routes are built in memory and written with a mask of
 * RouteAnswerFlags; smallRoute is the one with every member set. One check compares the full text
 * from routeAnswerText with a hand-written answer file that the reader tests also read back, and
 * the rest inspect single members. The cases fix the encodings a reader relies on: Morton point
 * deltas, a factor dictionary with segment words, and segment times as rounded deltas of a running
 * time.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/router/route/CDriveHull.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"
#include "shared/vxcc/router/server/PenaltySegmentWords.h"
#include "shared/vxcc/router/server/RequestResult.h"
#include "shared/vxcc/router/server/RouteAnswerFlags.h"
#include "shared/vxcc/router/server/RouteAnswerText.h"

namespace {

using namespace RouteAnswerFlags;

// Fifteen low bits set, used as every flag of the writer.
constexpr uint32_t kEveryPart = 0x7FFF;

std::string answerFile(const std::string& name) {
  std::ifstream in(std::string(YPK_ROUTE_ANSWERS) + "/" + name, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The files end their one line with a newline the writer does not write.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

// The same packing the reader uses: page above bit 13, segment number in the low 13 bits.
int32_t segmentId(int32_t page, int32_t number) {
  return (page << 13) | number;
}

// Two elements, three points, one page, one via point and one penalty, on the equator
// at longitude 0 so that the degrees can be checked by hand.
std::unique_ptr<CRoute> smallRoute() {
  auto route = std::make_unique<CRoute>(0, "");
  route->mapVersion = 20140321;
  route->routeLength = 1234.5f;
  route->duration = 99.6f;
  route->durationNoTraffic = 80.4f;
  route->hasTolls = 1;
  route->hasFerries = 1;
  route->mercBBox = BBox2<MercatorPosition>(16777216, 16777200, 16777232, 16777216);
  // Three points as x, y pairs; 16777216 is half the 1 << 25 world side used below, so the first
  // pair lies at longitude 0 on the equator, like the first GPS point.
  route->mercatorPoints = {16777216, 16777216, 16777224, 16777208, 16777232, 16777200};
  // Each GPS point is x, y and an elevation.
  route->gpsPoints = {{0.0, 0.0, 12}, {0.5, -0.25, 13}, {1.0, -0.5, -2}};
  route->elements = {{.segDir = 5, .tileId = 7}, {.segDir = 8, .tileId = 7}};
  route->startMatch.pointIndex = 0;
  route->startMatch.pieceOffset = 0.25f;
  route->destinationMatch.pointIndex = 1;
  route->destinationMatch.pieceOffset = 0.5f;
  RoadPage page;
  page.page = 7;
  page.inSegDir = 5;
  page.outSegDir = 8;
  page.crossPages = {9, 8};
  page.terrain = {3};
  page.segDirs = {5, 8};
  page.segTimes = {10.2f, 24.6f};
  route->pages = {page};
  ViaPointEntry via;
  via.sequence = 1;
  via.segDir = segmentId(7, 8);
  via.mercatorX = 16777224;
  via.mercatorY = 16777208;
  via.timeToVia = 50;
  via.distanceToVia = 600;
  route->viaInfo = {via};
  route->summary = {"Boulevard Albert 1er"};
  route->countryCodes = {"MC"};
  route->corridorPages = {29, 30};
  // The penalty and the one route reference both start at page 7, segment 5.
  route->input.bothWayFactors = {{segmentId(7, 5), 0.3f}};
  route->input.routeReferences = {{.oneWay = 1, .distance = 40, .factor = 1.1f,
                                   .firstSegment = segmentId(7, 5)}};
  return route;
}

// Index 0 lands under "route", and only that member is returned.
Json::Value routeObject(const CRoute& route, uint32_t flags) {
  Json::Value root;
  CRouteAsJson().writeRoute(route, root, 0, flags);
  return root["route"];
}

TEST(RouteAnswerWriterTest, SmallRouteWithEveryPartIsTheHandWrittenAnswer) {
  const auto route = smallRoute();
  Json::Value root;
  RequestResult result;
  CRouteAsJson writer;
  writer.writeStatus(result, root);
  writer.writeRoute(*route, root, 0, kEveryPart);
  // Alternative 2 goes into the same root with only tiles and countries; with no alternative 1,
  // the reader reads back just the main route.
  writer.writeRoute(*route, root, 2, kTiles | kCountries);
  EXPECT_EQ(routeAnswerText(root), answerFile("small_route_every_part.json"));
}

// One step east adds 8, one step south adds 4, and the way back gives -12. An axis that moves only
// at bit 15 or above leaves 0, and a single point gives an empty deltas array.
TEST(RouteAnswerWriterTest, MortonDeltasKeepTheLowFifteenBitsOfEachAxis) {
  const struct {
    const char* what;
    std::vector<int32_t> points;
    std::vector<int32_t> deltas;
  } cases[] = {
      {"one step east", {0, 0, 1, 0}, {8}},
      {"one step south", {0, 0, 0, 1}, {4}},
      {"back again", {1, 1, 0, 0}, {-12}},
      {"differing above bit 14 only", {5, 6, 5 + (1 << 15), 6 + (1 << 20)}, {0}},
      {"one point", {17, 23}, {}},
  };
  for (const auto& c : cases) {
    CRoute route(0, "");
    route.mercatorPoints = c.points;
    const Json::Value morton = routeObject(route, kMortonPoints)["routeMortonPoints"];
    EXPECT_EQ(morton["firstPoint"]["X"].asInt(), c.points[0]) << c.what;
    EXPECT_EQ(morton["firstPoint"]["Y"].asInt(), c.points[1]) << c.what;
    ASSERT_TRUE(morton["deltas"].isArray()) << c.what;
    std::vector<int32_t> deltas;
    for (const Json::Value& delta : morton["deltas"])
      deltas.push_back(delta.asInt());
    EXPECT_EQ(deltas, c.deltas) << c.what;
  }
}

std::vector<int32_t> intsOf(const Json::Value& array) {
  std::vector<int32_t> values;
  for (const Json::Value& value : array)
    values.push_back(value.asInt());
  return values;
}

// Keeps the bit pattern of a word, so words with the top bit set become the negative numbers the
// JSON holds.
int32_t word(uint32_t bits) {
  return static_cast<int32_t>(bits);
}

TEST(RouteAnswerWriterTest, PenaltiesBecomeADictionaryAndRunsOfSegmentWords) {
  CRoute route(0, "");
  // The one-way factor of page 5 segment 3 gives way to its both-way one.
  route.input.oneWayFactors = {{segmentId(5, 3), 7.0f}, {segmentId(6, 1), 0.5f}};
  route.input.bothWayFactors = {
      {segmentId(5, 3), 2.0f}, {segmentId(5, 4), 2.0f}, {segmentId(5, 9), 2.0f}};
  // The dictionary lists factors in the order they first appear, 2.0 for page 5 then 0.5 for page
  // 6; 7.0 is absent because the both-way 2.0 replaced it.
  const Json::Value context = routeObject(route, kTiles | kContext)["context"];
  ASSERT_EQ(context["dic"].size(), 2u);
  EXPECT_EQ(context["dic"][0].asDouble(), 2.0);
  EXPECT_EQ(context["dic"][1].asDouble(), 0.5);
  // The words in order: a header for page 5 with factor 0 at bit 18, segments 3 to 4 as one word
  // with 3 above bit 13, single 9, a header for page 6 with factor 1, and single 1.
  EXPECT_EQ(intsOf(context["segs"]),
            (std::vector<int32_t>{word(5 | 0u << 18 | 0x80000000u), (3 << 13) | 4,
                                  word(9 | 0x40000000u), word(6 | 1u << 18 | 0x80000000u),
                                  word(1 | 0x40000000u)}));
  // There are no route references, so no compact descriptors are written.
  EXPECT_EQ(context["ctxN"]["nbCtx"].asInt(), 0);
  EXPECT_TRUE(context["profileCode"].isUInt());
}

TEST(RouteAnswerWriterTest, ContextWithoutPenaltiesHasOnlyTheProfileCode) {
  CRoute route(0, "");
  route.input.routeReferences = {{.oneWay = 1, .distance = 40, .factor = 1.5f}};
  // With no penalties, full tiles write only the profile code; without a tiles flag, no context is
  // written at all.
  const Json::Value context = routeObject(route, kFullTiles | kContext)["context"];
  EXPECT_EQ(context.getMemberNames(), std::vector<std::string>{"profileCode"});
  EXPECT_FALSE(routeObject(route, kContext).isMember("context"));
}

TEST(RouteAnswerWriterTest, LargeDictionariesTakeTwoHeaderWords) {
  // 1025 distinct factors on pages 1 to 1025, one segment each.
  CRoute route(0, "");
  // Each page i + 1 has one segment, 2, with its own factor 1 + i.
  for (int32_t i = 0; i < 1025; ++i)
    route.input.bothWayFactors[segmentId(i + 1, 2)] = 1.0f + static_cast<float>(i);
  const Json::Value context = routeObject(route, kTiles | kContext)["context"];
  ASSERT_EQ(context["dic"].size(), 1025u);
  const std::vector<int32_t> segs = intsOf(context["segs"]);
  // Each page takes three words: a header, an index word and a single segment.
  ASSERT_EQ(segs.size(), 3u * 1025u);
  // Factors first appear in segment order, so page i + 1 has dictionary index i.
  for (int32_t i = 0; i < 1025; ++i) {
    EXPECT_EQ(segs[3 * i], word(static_cast<uint32_t>(i + 1) | 0x80000000u)) << i;
    EXPECT_EQ(segs[3 * i + 1], word(static_cast<uint32_t>(i) | 0xC0000000u)) << i;
    EXPECT_EQ(segs[3 * i + 2], word(2 | 0x40000000u)) << i;
  }
  // At 1024 entries the index still fits into the header.
  const std::set<PenalisedSegment> one{{segmentId(4, 1), 1023}};
  // Index 1023 fits the ten header bits at bit 18, so no index word follows.
  EXPECT_EQ(encodePenaltySegments(one, 1024),
            (std::vector<int32_t>{word(4 | 1023u << 18 | 0x80000000u), word(1 | 0x40000000u)}));
}

TEST(RouteAnswerWriterTest, SegmentTimesAreRoundedDeltasRunningAcrossPages) {
  CRoute route(0, "");
  RoadPage first;
  first.page = 1;
  first.segDirs = {2, 4};
  // The running times 10.4, 24.5 and 39.6 round to 10, 25 and 40. The deltas are 10 and 15 on page
  // 1 and 15 on page 3, and the empty page 2 adds nothing.
  first.segTimes = {10.4f, 24.5f};
  RoadPage empty;
  empty.page = 2;
  RoadPage second;
  second.page = 3;
  second.segDirs = {6};
  second.segTimes = {39.6f};
  route.pages = {first, empty, second};
  const Json::Value pages = routeObject(route, kTiles | kPageSegments)["pages"];
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(intsOf(pages[0]["segTimes"]), (std::vector<int32_t>{10, 15}));
  EXPECT_EQ(intsOf(pages[0]["segDirs"]), (std::vector<int32_t>{2, 4}));
  // A page without segments writes only its number.
  EXPECT_EQ(pages[1].getMemberNames(), std::vector<std::string>{"page"});
  EXPECT_EQ(intsOf(pages[2]["segTimes"]), (std::vector<int32_t>{15}));
}

TEST(RouteAnswerWriterTest, MissingAdvisorAndTrafficManagerAreNamedInTheirParts) {
  const auto route = smallRoute();
  // Neither the advisor nor the traffic manager is set up, so each part holds an error member. The
  // sorted member list also shows what is written besides those two parts.
  const Json::Value object = routeObject(*route, kAdvice | kIncidents);
  EXPECT_EQ(object["advisor"]["error"].asString(),
            "Advisor not configured: missing configuration files?");
  EXPECT_EQ(object["incidents"]["error"].asString(),
            "TrafficManager not initialized. No incidents available");
  EXPECT_EQ(object.getMemberNames(),
            (std::vector<std::string>{"advisor", "duration", "durationNoTraffic", "hasFerries",
                                      "hasHighWays", "hasTolls", "incidents", "mapVersionNumber",
                                      "mercBBox", "routelength", "summary", "viaInfo"}));

  // A configured advisor writes nothing into answers: the member is there, null.
  currentAdvisor()->configLoaded = true;
  const Json::Value advised = routeObject(*route, kAdvice);
  currentAdvisor()->configLoaded = false;
  EXPECT_TRUE(advised.isMember("advisor") && advised["advisor"].isNull());
}

TEST(RouteAnswerWriterTest, EmptyListsAreEmptyArraysNullsOrLeftOut) {
  CRoute route(0, "");
  // Every part except elevation is asked for, on a route with no data.
  const Json::Value object = routeObject(route, kEveryPart & ~kElevation);
  EXPECT_FALSE(object.isMember("viaInfo"));
  for (const char* key : {"summary", "pages", "corridorPages", "routePoints", "routeCountries"}) {
    EXPECT_TRUE(object[key].isArray() && object[key].empty()) << key;
  }
  for (const char* key : {"routeMortonPoints", "routeMercatorPoints", "routeSegments"}) {
    EXPECT_TRUE(object.isMember(key) && object[key].isNull()) << key;
  }
}

TEST(RouteAnswerWriterTest, ElevationGoesIntoThePointsOrAListOfItsOwn) {
  const auto route = smallRoute();
  // Elevation alone gets its own list of the three GPS elevations.
  const Json::Value alone = routeObject(*route, kElevation);
  EXPECT_EQ(intsOf(alone["routeElevationPoints"]), (std::vector<int32_t>{12, 13, -2}));
  EXPECT_FALSE(alone.isMember("routePoints"));
  // When points are asked for, each point carries its elevation as "e" and no separate list is
  // written.
  const Json::Value withPoints = routeObject(*route, kElevation | kPoints);
  EXPECT_FALSE(withPoints.isMember("routeElevationPoints"));
  ASSERT_EQ(withPoints["routePoints"].size(), 3u);
  EXPECT_EQ(withPoints["routePoints"][2]["e"].asInt(), -2);
  EXPECT_EQ(withPoints["routePoints"][1]["x"].asDouble(), 0.5);
  // With full tiles, no separate list is written, and the page's terrain ids appear in its pages
  // entry.
  const Json::Value withTiles = routeObject(*route, kElevation | kFullTiles);
  EXPECT_FALSE(withTiles.isMember("routeElevationPoints"));
  EXPECT_EQ(intsOf(withTiles["pages"][0]["terrain"]), std::vector<int32_t>{3});
}

TEST(RouteAnswerWriterTest, EchoStatusAndAlternativeKeys) {
  CRouteAsJson writer;
  Json::Value root;
  // With an empty message, the echo holds only buildNumber and mapVersion.
  writer.writeEcho("", root);
  EXPECT_EQ(routeAnswerText(root), R"({"echo":{"buildNumber":23617,"mapVersion":0}})");
  writer.writeEcho("hello", root);
  EXPECT_EQ(root["echo"]["message"].asString(), "hello");

  Json::Value failed;
  RequestResult result;
  result.setFromParseFailure(611);
  writer.writeStatus(result, failed);
  EXPECT_EQ(routeAnswerText(failed),
            R"({"status":{"apiCode":611,"apiMessage":"","httpCode":400,"httpMessage":""}})");

  CRoute route(0, "");
  Json::Value routes;
  // Index 0 is written as "route" and the others as "alternateN"; member names come back sorted.
  writer.writeRoute(route, routes, 0, 0);
  writer.writeRoute(route, routes, 1, 0);
  writer.writeRoute(route, routes, 2, 0);
  EXPECT_EQ(routes.getMemberNames(),
            (std::vector<std::string>{"alternate1", "alternate2", "route"}));
}

TEST(RouteAnswerWriterTest, ReachableAreaStartsWithTheWorldSquareInBothForms) {
  constexpr int32_t kWorld = 1 << 25;
  auto hull = std::make_shared<CDriveHull>(7);
  SRouteSolverInput input;
  input.startMercator = {17468000, 12150000};
  hull->setInput(input);
  const CDriveHull::Pieces reached{{17468000, 12150000, 17468100, 12150030}};
  ASSERT_EQ(hull->build(&reached, nullptr), eSUCCESS);

  CRouteAsJson writer;
  Json::Value mercator;
  // The mercator form lists the world square first, as a contour of 4 points; mercPoints holds two
  // numbers for each point counted in contourSizes.
  writer.writeDriveHull(hull, mercator, CRouteAsJson::kMercatorForm);
  const Json::Value& area = mercator["driveHull"];
  EXPECT_EQ(area.getMemberNames(),
            (std::vector<std::string>{"contourSizes", "mercBBox", "mercPoints"}));
  EXPECT_EQ(area["contourSizes"][0].asInt(), 4);
  const std::vector<int32_t> points = intsOf(area["mercPoints"]);
  ASSERT_GE(points.size(), 8u);
  EXPECT_EQ(std::vector<int32_t>(points.begin(), points.begin() + 8),
            (std::vector<int32_t>{0, 0, kWorld, 0, kWorld, kWorld, 0, kWorld}));
  int32_t pointCount = 0;
  for (const Json::Value& size : area["contourSizes"])
    pointCount += size.asInt();
  EXPECT_EQ(static_cast<std::size_t>(pointCount) * 2, points.size());

  Json::Value geographic;
  // The geographic form writes the same count of numbers; the world corner (0, 0) becomes -180 and
  // about 85.0511, the latitude limit of the Web Mercator square.
  writer.writeDriveHull(hull, geographic, CRouteAsJson::kGeographicForm);
  const Json::Value& geoArea = geographic["driveHull"];
  EXPECT_EQ(geoArea.getMemberNames(),
            (std::vector<std::string>{"contourSizes", "gpsBBox", "gpsPoints"}));
  EXPECT_EQ(geoArea["gpsPoints"][0].asDouble(), -180.0);
  EXPECT_NEAR(geoArea["gpsPoints"][1].asDouble(), 85.0511, 1e-4);
  EXPECT_EQ(geoArea["gpsPoints"].size(), points.size());
}

}  // namespace
