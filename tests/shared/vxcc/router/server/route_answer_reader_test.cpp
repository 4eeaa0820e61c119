/*
 * Checks how CRouteAsJson reads route-server answers back into ServerRouteResult lists and
 * reachable areas, from answer files in the YPK_ROUTE_ANSWERS folder and from JSON built in place.
 * Each route check goes through the fixture's read, which clears the results and then calls
 * readRouteAnswer with a mask of answer parts. The fixture's RouterLines member captures the
 * Router log, so a test can find the line that ends in a given message and tell an error from a
 * note. The cases pin the codes returned: 600 for a read route, 690 for a refused answer, and a
 * server failure code passed on as it came. For each malformed member they also pin whether the
 * whole route fails or only one part is dropped.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <json/json.h>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/router/route/CDriveHull.h"
#include "shared/vxcc/router/route/ServerRouteResult.h"
#include "shared/vxcc/router/server/CRouteAsJson.h"
#include "shared/vxcc/router/server/ServerAnswerParts.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/support/ParsedJson.h"

namespace {

// Mask with the six low bits set, passed where a check asks for every part of the answer.
constexpr uint32_t kEveryPart = 0x3F;
constexpr uint32_t kPagesOnly = ServerAnswerParts::kContextAndPages;

// Reads the named answer file whole, in binary mode, from the folder given by YPK_ROUTE_ANSWERS,
// and parses it as JSON.
Json::Value answerFile(const std::string& name) {
  std::ifstream in(std::string(YPK_ROUTE_ANSWERS) + "/" + name, std::ios::binary);
  return parsedJson(
      std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// Packs a segment id as the page shifted left 13 bits, with the segment number in the low 13 bits;
// page 5, segment 3 gives 40960 + 3 = 40963.
int32_t segmentId(int32_t page, int32_t number) {
  return (page << 13) | number;
}

// The Router lines the readers write while one check runs.
class RouterLines {
 public:
  // Sends log output to a file, enables the Router module and points the log folder at a scratch
  // folder, so each line the readers log lands in Router.appLog there.
  RouterLines() {
    EngineLog& log = EngineLog::instance();
    log.setOutputBits(EngineLog::kAppendToFile);
    log.setLevelSwitches(false, true, false);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Router), true);
    EXPECT_TRUE(log.setLogFolder(folder_.path(), 0));
  }
  // Switches file output off again, so logging after this check does not go into this check's
  // folder.
  ~RouterLines() { EngineLog::instance().setOutputBits(0); }

  // Everything logged since the last call.
  std::string take() {
    // The lines not yet returned are those past seen_; std::min keeps substr in range if the file
    // is shorter than seen_.
    const std::string all = readWholeFile(folder_ / "Router.appLog");
    std::string fresh = all.substr(std::min(seen_, all.size()));
    seen_ = all.size();
    return fresh;
  }

 private:
  ScratchFolder folder_;
  std::size_t seen_ = 0;
};

// The line holding the message, or nothing.
std::string lineWith(const std::string& lines, const std::string& message) {
  // Matches by suffix, so whatever the log writes before the message does not matter; an empty
  // message matches the first line.
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    if (line.size() >= message.size() &&
        line.compare(line.size() - message.size(), message.size(), message) == 0)
      return line;
  }
  return {};
}

// The level sits in its own tab-delimited field of each line.
bool isErrorLine(const std::string& line) {
  return line.find("\tERROR\t") != std::string::npos;
}

class RouteAnswerReaderTest : public ::testing::Test {
 protected:
  // Clearing first makes results hold only this read's routes, so sizes and results.front() refer
  // to it.
  int32_t read(const Json::Value& root, uint32_t parts) {
    results.clear();
    return json.readRouteAnswer(root, parts, request, results);
  }

  CRouteAsJson json;
  SRouteSolverInput request;
  std::vector<ServerRouteResult> results;
  RouterLines lines;
};

TEST_F(RouteAnswerReaderTest, PagesTimesPenaltiesAndPiecesAreRead) {
  // Only the context and pages are asked for; parts not asked for are not read at all, as the
  // country cases below show.
  ASSERT_EQ(read(answerFile("read_pages_and_penalties.json"), kPagesOnly), 600);
  ASSERT_EQ(results.size(), 1u);
  const ServerRouteResult& route = results.front();
  EXPECT_EQ(route.mapVersion, 20140321);
  EXPECT_FLOAT_EQ(route.routeLength, 1234.9f);
  EXPECT_FLOAT_EQ(route.duration, 99.6f);
  // Without "durationNoTraffic" the time with traffic stands for it.
  EXPECT_FLOAT_EQ(route.durationNoTraffic, 99.6f);
  EXPECT_FALSE(route.hasTolls);
  EXPECT_TRUE(route.hasFerries);
  EXPECT_EQ(route.startPointIndex, 0);
  EXPECT_FLOAT_EQ(route.startOffset, 0.25f);
  EXPECT_EQ(route.destinationPointIndex, 3);
  EXPECT_FLOAT_EQ(route.destinationOffset, 0.5f);
  // The running time goes on from one page to the next.
  ASSERT_EQ(route.pages.size(), 2u);
  EXPECT_EQ(route.pages[0].page, 5);
  // Here the entry and exit segments match the first and last entries of segDirs.
  EXPECT_EQ(route.pages[0].segDirs, (std::vector<int32_t>{6, 8}));
  EXPECT_EQ(route.pages[0].segTimes, (std::vector<float>{10.0f, 25.0f}));
  EXPECT_EQ(route.pages[0].inSegDir, 6);
  EXPECT_EQ(route.pages[0].outSegDir, 8);
  EXPECT_EQ(route.pages[0].crossPages, (std::set<int32_t>{6}));
  EXPECT_EQ(route.pages[0].terrain, (std::set<int32_t>{2}));
  EXPECT_EQ(route.pages[1].segTimes, (std::vector<float>{40.0f}));
  // Header of page 5 naming factor 0, the pair (3, 4), the single 9.
  const std::unordered_map<int32_t, float> penalties{
      {segmentId(5, 3), 2.0f}, {segmentId(5, 4), 2.0f}, {segmentId(5, 9), 2.0f}};
  EXPECT_EQ(route.segmentPenalties, penalties);
  ASSERT_EQ(route.routePieces.size(), 1u);
  // 57349 is segmentId(7, 5), that is 7 × 8192 + 5.
  EXPECT_EQ(route.routePieces[0].firstSegment, 57349);
  EXPECT_EQ(route.routePieces[0].oneWay, 1);
  EXPECT_EQ(route.routePieces[0].distance, 40);
  EXPECT_FLOAT_EQ(route.routePieces[0].factor, 1.5f);
  // A piece read from an answer carries no route of its own.
  EXPECT_EQ(route.routePieces[0].route, nullptr);
  // Corners in either order.
  EXPECT_EQ(route.mercBBox, BBox2<MercatorPosition>(16777216, 16777100, 16777300, 16777200));
  EXPECT_EQ(route.summary, (std::vector<std::string>{"Boulevard Albert 1er"}));
}

TEST_F(RouteAnswerReaderTest, AnIntegerFactorDropsThePenaltiesButNotTheRoute) {
  // The file's factor is written as an integer. The reader still returns 600 and the route's one
  // page, but it leaves the penalties empty and logs an error.
  ASSERT_EQ(read(answerFile("read_integer_factor.json"), kPagesOnly), 600);
  EXPECT_TRUE(results.front().segmentPenalties.empty());
  EXPECT_EQ(results.front().pages.size(), 1u);
  EXPECT_TRUE(isErrorLine(
      lineWith(lines.take(), "invalid json response: a penalization factor has wrong format")));
}

TEST_F(RouteAnswerReaderTest, ALongDictionaryNamesEachPagesFactorByAnIndexWord) {
  // 1,025 factors: a header's ten bits cannot name one, so an index word must follow it.
  Json::Value answer = answerFile("read_pages_and_penalties.json");
  // The dictionary holds 1,024 entries of 2.0 and then 3.0 at index 1024, so only that last index
  // yields 3.0.
  Json::Value& context = answer["route"]["context"];
  Json::Value dictionary(Json::arrayValue);
  for (int i = 0; i < 1025; ++i) {
    dictionary.append(i == 1024 ? 3.0 : 2.0);
  }
  context["dic"] = dictionary;
  // The top bit marks a page header, here page 5, with factor field 0 in bits 18 and up.
  const int32_t header = static_cast<int32_t>(0x80000000u | 5u);
  // 0xC0000000 marks an index word; its low bits pick dictionary entry 1024, the 3.0.
  const int32_t lastFactor = static_cast<int32_t>(0xC0000000u | 1024u);
  // 0x40000000 marks a single segment, number 9, which takes the factor just named.
  const int32_t single9 = static_cast<int32_t>(0x40000000u | 9u);
  Json::Value named(Json::arrayValue);
  for (const int32_t word : {header, lastFactor, single9}) {
    named.append(word);
  }
  context["segs"] = named;
  ASSERT_EQ(read(answer, kPagesOnly), 600);
  // Segment 9 of page 5 getting 3.0 shows that the index word, not the header's field 0, chose the
  // factor.
  EXPECT_EQ(results.front().segmentPenalties,
            (std::unordered_map<int32_t, float>{{segmentId(5, 9), 3.0f}}));

  Json::Value unnamed(Json::arrayValue);
  for (const int32_t word : {header, single9}) {
    unnamed.append(word);
  }
  // Without the index word the header is followed straight by a segment, and the reader refuses
  // that with an error.
  context["segs"] = unnamed;
  EXPECT_NE(read(answer, kPagesOnly), 600);
  EXPECT_TRUE(isErrorLine(
      lineWith(lines.take(), "invalid json response: a context segment-entry has wrong format")));
}

TEST_F(RouteAnswerReaderTest, EntryAndExitSegmentsWinOverTheSegmentList) {
  // This file gives the page in the older form, with entry and exit segments but no per-segment
  // lists, so segDirs and segTimes stay empty.
  ASSERT_EQ(read(answerFile("read_older_page_form.json"), kPagesOnly), 600);
  const RoadPage& page = results.front().pages.at(0);
  EXPECT_EQ(page.inSegDir, 4);
  EXPECT_EQ(page.outSegDir, 9);
  EXPECT_TRUE(page.segDirs.empty());
  EXPECT_TRUE(page.segTimes.empty());
}

TEST_F(RouteAnswerReaderTest, AnswersGiveTheirRoutesAndCodes) {
  // One answer file read with a parts mask, together with the code it must return, how many routes
  // it yields and whether the alternatives note is logged.
  struct Case {
    const char* file;
    uint32_t parts;
    int32_t apiCode;
    std::size_t routes;
    bool alternativesNoted;
  };
  const Case cases[] = {
      // Alternatives are numbered without gaps: the third after a missing second is not read.
      {"read_one_alternative.json", 0, 600, 2, true},
      // A malformed alternative ends the list quietly.
      {"read_bad_second_alternative.json", 0, 600, 2, false},
      // Countries are codes; the object form is refused.
      {"read_country_objects.json", ServerAnswerParts::kCountries, 690, 1, false},
      {"read_country_codes.json", ServerAnswerParts::kCountries, 600, 1, true},
      // Not asked for, the countries are not read at all.
      {"read_country_objects.json", 0, 600, 1, true},
      // A failure code ends the reading.
      {"read_failed_route.json", kEveryPart, 683, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Drops the lines of earlier cases, so the note search sees this read only.
    lines.take();
    EXPECT_EQ(read(answerFile(c.file), c.parts), c.apiCode);
    EXPECT_EQ(results.size(), c.routes);
    // The note carries the alternatives count, routes minus 1; a case marked false checks that no
    // note with that count appears.
    const std::string note =
        lineWith(lines.take(), std::to_string(c.routes - 1) + " alternatives + main from server");
    EXPECT_EQ(!note.empty(), c.alternativesNoted);
  }
  // Each read clears the results, so the values are checked by reading the files again one at a
  // time.
  read(answerFile("read_one_alternative.json"), 0);
  EXPECT_FLOAT_EQ(results[0].durationNoTraffic, 80.5f);
  EXPECT_FLOAT_EQ(results[1].routeLength, 1500.0f);
  read(answerFile("read_country_codes.json"), ServerAnswerParts::kCountries);
  EXPECT_EQ(results[0].countryCodes, (std::vector<std::string>{"MC", "FR"}));
  read(answerFile("read_failed_route.json"), kEveryPart);
  // A route whose answer carries a failure code keeps length 0.
  EXPECT_FLOAT_EQ(results[0].routeLength, 0.0f);
}

// What the engine writes for a route reads back: the writer's own fixture.
TEST_F(RouteAnswerReaderTest, TheWritersAnswerReadsBack) {
  // The answer's via point is matched to the asked one with the same sequence, and identifier 77
  // comes from the request.
  ViaPointEntry asked;
  asked.sequence = 1;
  asked.identifier = 77;
  request.viaPoints.push_back(asked);
  using namespace ServerAnswerParts;
  // Only context, pages, corridor pages and mercator points are asked for, though the file holds
  // more parts.
  ASSERT_EQ(read(answerFile("small_route_every_part.json"),
                 kContextAndPages | kCorridorPages | kMercatorPoints),
            600);
  // Its alternative is numbered 2 with no 1 before it, so only the main route is read.
  ASSERT_EQ(results.size(), 1u);
  const ServerRouteResult& route = results.front();
  EXPECT_EQ(route.mercatorPoints.size(), 6u);
  EXPECT_EQ(route.corridorPages, (std::vector<uint32_t>{29, 30}));
  ASSERT_EQ(route.viaInfo.size(), 1u);
  EXPECT_EQ(route.viaInfo[0].identifier, 77);
  EXPECT_EQ(route.viaInfo[0].timeToVia, 50);
  EXPECT_EQ(route.viaInfo[0].distanceToVia, 600);
  EXPECT_FALSE(route.segmentPenalties.empty());
  // The writer put out rounded deltas of the running times 10.2 and 24.6, that is 10 and 15;
  // reading adds them up again to 10 and 25.
  EXPECT_EQ(route.pages.at(0).segTimes, (std::vector<float>{10.0f, 25.0f}));
  EXPECT_EQ(route.mercBBox, BBox2<MercatorPosition>(16777216, 16777200, 16777232, 16777216));
}

TEST_F(RouteAnswerReaderTest, AnAreaWithoutARootBoxTakesTheBoxOfItsPoints) {
  auto hull = std::make_shared<CDriveHull>(1);
  ASSERT_EQ(json.readDriveHullAnswer(answerFile("read_drive_hull_without_root_box.json"), hull),
            600);
  EXPECT_EQ(hull->status, eSUCCESS);
  EXPECT_EQ(hull->apiCode, 600);
  // Two contours of 4 and 3 points account for all 7 points, and the box is taken from those
  // points.
  EXPECT_EQ(hull->contourSizes, (std::vector<int16_t>{4, 3}));
  EXPECT_EQ(hull->points.size(), 7u);
  EXPECT_EQ(hull->mercBBox, BBox2<MercatorPosition>(100, 200, 300, 400));
  // A missing root box is logged as a note; the read still succeeds.
  EXPECT_FALSE(lineWith(lines.take(), "No GPS bounding box present").empty());
}

// Every error and note line of the route reader, each with what it does to the route.
// Each case changes one member of a route that reads whole with every part.
TEST_F(RouteAnswerReaderTest, ErrorLinesAndTheirEffects) {
  // A route that reads whole with every part. In segs, -2147483643 is 0x80000005, a header for
  // page 5 with factor 0, and 1073741833 is 0x40000009, single segment 9, so segment 9 of page 5
  // gets 2.0. ctxN holds one compact descriptor, whose segment 1 becomes the one route piece.
  const char* const kGoodRoute = R"({
    "mapVersionNumber": 1, "routelength": 10.0, "duration": 5.0,
    "start_point": 0.0, "destination_point": 1.0,
    "routeMercatorPoints": [1, 2, 3, 4],
    "viaInfo": [{"id": 0, "segDir": 5, "xm": 1, "ym": 2}],
    "context": {"profileCode": 0, "dic": [2.0], "segs": [-2147483643, 1073741833],
                "ctxN": {"nbCtx": 1, "ctx0S": 1, "ctx0DT": 9, "ctx0F": 1.5}},
    "pages": [{"page": 5, "segDirs": [1], "segTimes": [2], "crossPages": [6], "terrain": [7]}],
    "corridorPages": [5, 6], "routeCountries": ["MC"], "advisor": [{"a": 1}],
    "summary": ["A"], "incidents": [], "mercBBox": [1, 2, 3, 4]})";
  // What a changed member does: the route fails with 690, stands unchanged, loses its whole
  // context, loses only its penalties, keeps pieces whose first segment is 0, or loses its box.
  enum Effect {
    kRouteFails,
    kRouteStands,
    kContextSkipped,
    kPenaltiesSkipped,
    kPiecesZero,
    kBoxEmpty
  };
  // Whether the message is logged as an error or as a plain line, or no line with ERROR is logged
  // at all.
  enum Level { kError, kNote, kSilent };
  struct Case {
    const char* member;  // "a/b" reaches into an object; the value "-" removes it
    const char* value;
    const char* message;
    Level level;
    Effect effect;
  };
  // The cases cover integers where floats are expected, wrong counts, values past 32 bits and
  // wrong types; -1073741823 is 0xC0000001, an index word with no header before it.
  const Case cases[] = {
      {"routeMercatorPoints", "[]", "invalid json response: invalid 'routeMercatorPoints' field",
       kError, kRouteFails},
      {"routeMercatorPoints", "[1, 2.5]", "invalid json response: a mercator has wrong format",
       kError, kRouteFails},
      {"routeMercatorPoints", "[1, 2, 3]", "invalid json response: a mercator has wrong format",
       kError, kRouteFails},
      {"routeMercatorPoints", "[1, 1099511627776]",
       "invalid json response: a mercator has wrong format", kError, kRouteFails},
      {"viaInfo", "-", "No via point", kNote, kRouteStands},
      {"viaInfo", R"([{"id": 0, "segDir": 5, "xm": 1}])",
       "invalid json response: a via point has wrong format", kError, kRouteFails},
      {"viaInfo", R"([{"id": 3, "segDir": 5, "xm": 1, "ym": 2}])", "", kSilent, kRouteFails},
      {"context", "7", "invalid json response: invalid 'context' field", kError, kContextSkipped},
      {"context/ctxN", "-", "json response: no 'ctxN' field!", kNote, kPiecesZero},
      {"context/ctxN/nbCtx", "2",
       "invalid json response: the number of compact context descriptors has wrong format", kError,
       kPiecesZero},
      {"context/ctxN/nbCtx", "1.0",
       "invalid json response: the number of compact context descriptors has wrong format", kError,
       kPiecesZero},
      {"context/ctxN/ctx0S", "1.0",
       "invalid json response: one segment in a compact context descriptor has wrong format",
       kError, kPiecesZero},
      {"context/ctxN/ctx0DT", "\"9\"",
       "invalid json response: DT in a compact context descriptor has wrong format", kError,
       kPiecesZero},
      {"context/dic", "[]", "invalid json response: invalid 'dic' field", kError,
       kPenaltiesSkipped},
      {"context/dic", "[2]", "invalid json response: a penalization factor has wrong format",
       kError, kPenaltiesSkipped},
      {"context/dic", "[1e300]", "invalid json response: a penalization factor has wrong format",
       kError, kPenaltiesSkipped},
      {"context/segs", "-", "invalid json response: invalid 'segs' field", kError, kRouteFails},
      {"context/segs", "[4294967295]",
       "invalid json response: a context segment-entry has wrong format", kError, kRouteFails},
      // Header naming factor 1 of a one-factor dictionary; an index word past it.
      {"context/segs", "[-2147221499, 9]",
       "invalid json response: a context segment-entry has wrong format", kError, kRouteFails},
      {"context/segs", "[-1073741823, 9]",
       "invalid json response: a context segment-entry has wrong format", kError, kRouteFails},
      {"context/profileCode", "-", "", kSilent, kRouteFails},
      {"pages", "{}", "invalid json response: invalid 'pages' field", kError, kRouteFails},
      {"pages", "[3]", "invalid json response: a page has wrong format", kError, kRouteFails},
      {"pages", R"([{"page": 5}])",
       "invalid json response: a page has wrong format: no segDirs, in neither version", kError,
       kRouteFails},
      {"pages", R"([{"page": 5, "segDirs": 1, "segTimes": [1]}])",
       "invalid json response: segDirs in a page has wrong format", kError, kRouteFails},
      {"pages", R"([{"page": 5, "segDirs": [-1.5], "segTimes": [1]}])",
       "invalid json response: a segDirs has wrong format", kError, kRouteFails},
      {"pages", R"([{"page": 5, "segDirs": [1, 2], "segTimes": [1]}])",
       "invalid json response: a segTimes has wrong format", kError, kRouteFails},
      {"pages", R"([{"page": 5, "inSegDir": 1, "outSegDir": 2, "crossPages": 6}])",
       "invalid json response: crossPages in a page has wrong format", kError, kRouteFails},
      {"pages", R"([{"page": 5, "inSegDir": 1, "outSegDir": 2, "crossPages": ["6"]}])",
       "invalid json response: a cross page has wrong format", kError, kRouteFails},
      {"pages", R"([{"page": 5, "inSegDir": 1, "outSegDir": 2, "terrain": {}}])",
       "invalid json response: terrain in a page has wrong format", kError, kRouteFails},
      {"pages", R"([{"page": 5, "inSegDir": 1, "outSegDir": 2, "terrain": [true]}])",
       "invalid json response: a terrain page ID has wrong format", kError, kRouteFails},
      {"start_point", "\"0\"", "", kSilent, kRouteFails},
      {"corridorPages", "-", "invalid json response: invalid 'corridorPages' field", kError,
       kRouteFails},
      {"corridorPages", "[-5]", "invalid json response: a page Id has wrong format", kError,
       kRouteFails},
      {"routeCountries", "\"MC\"", "invalid json response: invalid 'routeCountries' field", kError,
       kRouteFails},
      {"routeCountries", "[7]", "invalid json response: a country code has wrong format", kError,
       kRouteFails},
      {"advisor", R"({"error": "none"})",
       "invalid json response: invalid or missing 'advisor' field", kError, kRouteFails},
      {"summary", "-", "invalid json response: invalid 'summary' field", kError, kRouteStands},
      {"summary", R"(["A", 3])", "invalid json response: a streen name in summary has wrong format",
       kError, kRouteStands},
      {"incidents", R"({"error": "none"})",
       "invalid json response: invalid or missing 'incidents' field", kError, kRouteFails},
      {"duration", "-", "", kSilent, kRouteFails},
      {"routelength", "1e300", "", kSilent, kRouteFails},
      {"mercBBox", "-", "No mercator bounding box present", kNote, kBoxEmpty},
      {"mercBBox", "[1, 2, 3]", "Invalid mercator bounding box", kNote, kBoxEmpty},
      {"mercBBox", "[1, 2, 3, 4.0]", "invalid json response: a BBox mercator has wrong format",
       kError, kBoxEmpty},
      {"mercBBox", "-", "No GPS bounding box present", kNote, kBoxEmpty},
      {"gpsBBox", "[1.0]", "Invalid GPS bounding box", kNote, kBoxEmpty},
      {"gpsBBox", "[1.0, 2.0, 3.0, 4]", "invalid json response: a BBox GPS has wrong format",
       kError, kBoxEmpty},
  };
  // Sequence 0 matches the good route's via point id 0; an id of 3 has no match and fails the
  // route without a message.
  ViaPointEntry asked;
  asked.sequence = 0;
  request.viaPoints.push_back(asked);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.member) + " = " + c.value);
    // Each case starts from a fresh copy of the good route under a 600 status.
    Json::Value root(Json::objectValue);
    root["status"]["apiCode"] = 600;
    root["route"] = parsedJson(kGoodRoute);
    std::string path = c.member;
    Json::Value* parent = &root["route"];
    // Each name before a slash steps into that member, creating it if it is absent, until path
    // holds only the last name.
    for (std::size_t slash; (slash = path.find('/')) != std::string::npos;) {
      parent = &(*parent)[path.substr(0, slash)];
      path.erase(0, slash + 1);
    }
    if (std::string(c.value) == "-") {
      parent->removeMember(path);
      // A box is looked for under both names.
      if (path == "mercBBox")
        parent->removeMember("gpsBBox");
    } else {
      (*parent)[path] = parsedJson(c.value);
      // The GPS box is tested alone, with no mercator box beside it.
      if (path == "gpsBBox")
        parent->removeMember("mercBBox");
    }
    // Lines logged before this read are dropped.
    lines.take();
    const int32_t apiCode = read(root, kEveryPart);
    const std::string logged = lines.take();
    if (c.level != kSilent) {
      const std::string line = lineWith(logged, c.message);
      ASSERT_FALSE(line.empty()) << logged;
      EXPECT_EQ(isErrorLine(line), c.level == kError);
    } else {
      // For silent cases, no line may contain ERROR at all.
      EXPECT_EQ(logged.find("ERROR"), std::string::npos) << logged;
    }
    // A failing route makes the whole read return 690; every other effect leaves 600.
    EXPECT_EQ(apiCode, c.effect == kRouteFails ? 690 : 600);
    // A result is pushed even when the route fails, so front() exists in every case.
    const ServerRouteResult& route = results.front();
    if (c.effect == kRouteFails)
      continue;
    // Penalties are empty exactly when the dictionary or the whole context was skipped.
    EXPECT_EQ(route.segmentPenalties.empty(),
              c.effect == kPenaltiesSkipped || c.effect == kContextSkipped);
    EXPECT_EQ(route.mercBBox.valid(), c.effect != kBoxEmpty);
    if (c.effect == kContextSkipped) {
      EXPECT_TRUE(route.routePieces.empty());
    } else if (c.effect == kPiecesZero) {
      // A bad ctxN leaves any pieces with first segment 0 rather than the descriptor's 1.
      for (const RouteReference& piece : route.routePieces)
        EXPECT_EQ(piece.firstSegment, 0);
    } else {
      // Otherwise the one descriptor gives one piece starting at segment 1.
      ASSERT_EQ(route.routePieces.size(), 1u);
      EXPECT_EQ(route.routePieces[0].firstSegment, 1);
    }
  }
}

// Each of these returns 690 with one result and an error line: a root that is not an object, a
// status that is not an object, an API code that is not a 32-bit integer (1099511627776 is 2 to
// the 40th), or a route that is not an object.
TEST_F(RouteAnswerReaderTest, BadAnswerRootsAreRefused) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"[1, 2]", "invalid json status:"},
      {"7", "invalid json status:"},
      {R"({"status": []})", "invalid json status:"},
      {R"({"status": {"apiCode": "600"}})", "invalid api code:"},
      {R"({"status": {"apiCode": 1099511627776}})", "invalid api code:"},
      {R"({"status": {"apiCode": 600}, "route": [1]})",
       "invalid json response: invalid 'route' field"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    lines.take();
    EXPECT_EQ(read(parsedJson(c.text), kEveryPart), 690);
    EXPECT_EQ(results.size(), 1u);
    EXPECT_TRUE(isErrorLine(lineWith(lines.take(), c.message)));
  }
}

// In area answers, a server failure code is returned as it came and any malformed member gives
// 690. Either way the hull is marked eCOMPUTATION_ERROR with API code 683.
TEST_F(RouteAnswerReaderTest, BadAreasAreRefused) {
  const struct {
    const char* text;
    int32_t apiCode;
    const char* message;
  } cases[] = {
      {R"({"status": {"apiCode": 683}})", 683, "apiCode: 683"},
      {R"({"status": {"apiCode": 600}, "driveHull": [1]})", 690,
       "invalid json response: invalid 'drivehull' field"},
      {R"({"status": {"apiCode": 600}, "driveHull": {"contourSizes": [], "mercPoints": [1, 2]}})",
       690, "invalid json response: invalid 'contourSizes' field"},
      {R"({"status": {"apiCode": 600}, "driveHull": {"contourSizes": [-1], "mercPoints": [1, 2]}})",
       690, "invalid json response: a contour size has wrong format"},
      {R"({"status": {"apiCode": 600}, "driveHull": {"contourSizes": [40000], "mercPoints": [1, 2]}})",
       690, "invalid json response: a contour size has wrong format"},
      {R"({"status": {"apiCode": 600}, "driveHull": {"contourSizes": [1], "mercPoints": 5}})", 690,
       "invalid json response: invalid 'mercPoints' field"},
      // More points counted than given: refused before anything is reserved for them.
      {R"({"status": {"apiCode": 600}, "driveHull": {"contourSizes": [32767, 32767], "mercPoints": [1, 2]}})",
       690, "invalid json response: a mercator coordinate has wrong format"},
      {R"({"status": {"apiCode": 600}, "driveHull": {"contourSizes": [1], "mercPoints": [1, 2.0]}})",
       690, "invalid json response: a mercator coordinate has wrong format"},
  };
  // Contour sizes are held as int16_t, so -1 and 40000 are refused; two sizes of 32767 count far
  // more points than the two coordinates given.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto hull = std::make_shared<CDriveHull>(1);
    lines.take();
    EXPECT_EQ(json.readDriveHullAnswer(parsedJson(c.text), hull), c.apiCode);
    EXPECT_EQ(hull->status, eCOMPUTATION_ERROR);
    EXPECT_EQ(hull->apiCode, 683);
    EXPECT_TRUE(isErrorLine(lineWith(lines.take(), c.message)));
  }
  // With no hull to fill, even a valid answer is refused with 690.
  EXPECT_EQ(json.readDriveHullAnswer(parsedJson(R"({"status": {"apiCode": 600}})"), nullptr), 690);
}

}  // namespace
