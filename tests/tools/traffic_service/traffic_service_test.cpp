/*
 * Runs TrafficService in-process over a temporary tree with two situations, a and b, and checks
 * its HTTP answers. Each situation holds a timestamp, a flow answer and an incident answer for
 * tile 7 at version 20. The fixture writes the tree before it builds the service and starts the
 * service in its constructor, so every test begins with situation a active. The tests cover
 * answers chosen by the client's timestamp, content coding, scripted responses that run out, and
 * the request log.
 */
#include "tools/traffic_service/TrafficService.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <span>
#include <string>
#include <vector>

#include "shared/vxcc/traffic/TrafficTileAnswer.h"
#include "shared/vxcc/traffic/TrafficTileStatus.h"
#include "tests/tools/standin/http_fetch.h"
#include "tests/tools/standin/temp_folder.h"
#include "tools/trafficdata/FlowAnswerWriter.h"
#include "tools/trafficdata/IncidentAnswerWriter.h"

namespace {

using namespace std::chrono_literals;
using standin::TrafficService;
using standin::testing::fetch;
using standin::testing::FetchOptions;

// Copies encoded bytes into a string so they can be compared with HTTP bodies.
std::string text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Builds a one-record flow answer for tile 7, segment 1. The .value() call assumes the encoder
// accepts the record.
std::string flowAnswer(int32_t timestamp, uint8_t speed) {
  TrafficSegmentRecord record;
  record.tileId = 7;
  record.segmentIndex = 1;
  record.speed = speed;
  record.buckets = {3};
  return text(encodeFlowAnswer(timestamp, {record}).value());
}

// Inflates a gzip or zlib body; "<not coded>" when it is neither.
std::string inflateBody(const std::string& coded) {
  z_stream stream{};
  // 32 + MAX_WBITS tells zlib to detect either a gzip or a zlib header.
  inflateInit2(&stream, 32 + MAX_WBITS);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(coded.data()));
  stream.avail_in = static_cast<uInt>(coded.size());
  std::string out;
  char buffer[4096];
  int result = Z_OK;
  // The loop repeats while inflate reports Z_OK. Only Z_STREAM_END counts as a complete stream, so
  // an uncoded or truncated body gives "<not coded>".
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  return result == Z_STREAM_END ? out : "<not coded>";
}

class TrafficServiceTest : public ::testing::Test {
 protected:
  // temp_ is declared before service_, so it is built first and writeTree can run in service_'s
  // initializer. Destruction then stops the service before the folder is removed.
  TrafficServiceTest() : service_(writeTree(temp_)) { service_.start(); }

  static std::filesystem::path writeTree(const standin::testing::TempFolder& temp) {
    temp.write("a/timestamp", "100\n");
    temp.write("b/timestamp", "200\n");
    temp.write("a/VxTraffic/20/7/1", flowAnswer(100, 42));
    temp.write("b/VxTraffic/20/7/1", flowAnswer(200, 10));
    temp.write("a/VxIncidents/20/7", text(encodeIncidentAnswer(100, {}).value()));
    temp.write("b/VxIncidents/20/7", text(encodeIncidentAnswer(200, {}).value()));
    // This file sits at the tree root, outside both situations, and is served as a plain file.
    temp.write("modtraffic-20.txt", "Tile 7 segment 1 dir 0 closed 2 speed 40 splitpoints 0\n");
    return temp.path();
  }

  standin::testing::Fetched get(const std::string& tilePath, FetchOptions options = {}) const {
    return fetch(service_.baseUrl() + "/Traffic/2.0/" + tilePath, options);
  }

  standin::testing::TempFolder temp_;
  TrafficService service_;
};

TEST_F(TrafficServiceTest, AnswersTilesAndStatusTextsFromTheCurrentSituation) {
  const struct {
    const char* path;
    int status;
    std::string body;
  } cases[] = {
      {"VxTraffic/20/7/1/0/", 200, flowAnswer(100, 42)},
      {"VxTraffic/20/7/1/200/", 200, flowAnswer(100, 42)},
      {"VxTraffic/20/7/1/100/", 200, TrafficService::kNoUpdate},
      {"VxIncidents/20/7/0/100/", 200, TrafficService::kNoUpdate},
      {"VxIncidents/20/7/0/0/", 200, text(encodeIncidentAnswer(100, {}).value())},
      {"VxTraffic/20/8/1/0/", 200, TrafficService::kInvalidTile},
      {"VxIncidents/20/8/0/0/", 200, TrafficService::kInvalidTile},
      {"VxTraffic/21/7/1/0/", 200, TrafficService::kInvalidVersion},
      {"VxTraffic/20/7/1/x/", 404, ""},
      {"VxTraffic/20/7/1/0", 404, ""},
      {"VxTraffic/20/%2E%2E/1/0/", 404, ""},
      {"VxOther/20/7/1/0/", 404, ""},
  };
  for (const auto& c : cases) {
    const auto answer = get(c.path);
    EXPECT_EQ(answer.status, c.status) << c.path;
    EXPECT_EQ(answer.body, c.body) << c.path;
  }

  // A known tile without an answer of the level: a done answer without records.
  const std::string empty = get("VxTraffic/20/7/3/0/").body;
  // records starts with one element, to show that the parser clears it.
  std::vector<TrafficSegmentRecord> records(1);
  int32_t timestamp = 0;
  int32_t header = 0;
  ASSERT_EQ(parseFlowTileResponse(std::span(reinterpret_cast<const uint8_t*>(empty.data()),
                                            empty.size()),
                                  records, timestamp, header),
            kTrafficTileDone);
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(timestamp, 100);

  // After the switch to b (timestamp 200), a client at 100 gets b's answer and a client at 200
  // gets kNoUpdate.
  service_.switchSituation("b");
  EXPECT_EQ(service_.situation(), "b");
  EXPECT_EQ(get("VxTraffic/20/7/1/100/").body, flowAnswer(200, 10));
  EXPECT_EQ(get("VxTraffic/20/7/1/200/").body, TrafficService::kNoUpdate);
}

TEST_F(TrafficServiceTest, CodesBodiesAsTheClientAccepts) {
  const struct {
    const char* accept;
    const char* coding;
  } cases[] = {{"gzip, deflate", "gzip"}, {"deflate", "deflate"}, {"identity", ""}};
  for (const auto& c : cases) {
    FetchOptions options;
    options.headers = {std::string("Accept-Encoding: ") + c.accept};
    const auto answer = get("VxTraffic/20/7/1/0/", options);
    EXPECT_EQ(answer.header("Content-Encoding"), c.coding) << c.accept;
    EXPECT_EQ(*c.coding == '\0' ? answer.body : inflateBody(answer.body), flowAnswer(100, 42))
        << c.accept;
  }
  FetchOptions gzip;
  gzip.headers = {"Accept-Encoding: gzip"};
  // Coding also applies to status texts and to the plain files at the tree root.
  EXPECT_EQ(inflateBody(get("VxTraffic/20/7/1/100/", gzip).body), TrafficService::kNoUpdate);
  EXPECT_EQ(inflateBody(fetch(service_.baseUrl() + "/modtraffic-20.txt", gzip).body),
            "Tile 7 segment 1 dir 0 closed 2 speed 40 splitpoints 0\n");
  EXPECT_EQ(fetch(service_.baseUrl() + "/modtraffic-21.txt").status, 404);
}

TEST_F(TrafficServiceTest, ScriptsAnswerFirstUntilTheyRunOutAndResetDropsThem) {
  // Each script takes a path pattern and, where given, a count of uses. Switching to b before any
  // request shows that scripts answer ahead of the situation and that the situation serves once
  // they run out.
  service_.fail("VxTraffic/20/7/1/*/", 500, 1);
  service_.respondStatus("VxIncidents/**", TrafficService::kUndefinedError);
  service_.respondRaw("VxTraffic/20/7/3/*/", "raw bytes", 2);
  service_.stall("VxTraffic/20/8/*/*/", 20ms, 1);
  service_.switchSituation("b");

  EXPECT_EQ(get("VxTraffic/20/7/1/0/").status, 500);
  // The single scripted 500 was used by the previous request, so this one reaches situation b.
  EXPECT_EQ(get("VxTraffic/20/7/1/0/").body, flowAnswer(200, 10));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(get("VxIncidents/20/7/0/0/").body, TrafficService::kUndefinedError);
    EXPECT_EQ(get("VxTraffic/20/7/3/0/").body, "raw bytes");
  }
  // The raw script allowed two uses, so a third request falls through to the situation.
  EXPECT_NE(get("VxTraffic/20/7/3/0/").body, "raw bytes");
  // The stalled request still gets the normal answer for unknown tile 8.
  EXPECT_EQ(get("VxTraffic/20/8/1/0/").body, TrafficService::kInvalidTile);
  // hits counts the requests that match a pattern: the two incident requests here.
  EXPECT_EQ(service_.hits("VxIncidents/**"), 2u);

  // reset goes back to situation a, empties the request log and drops every script.
  service_.reset();
  EXPECT_EQ(service_.situation(), "a");
  EXPECT_TRUE(service_.requests().empty());
  EXPECT_EQ(get("VxIncidents/20/7/0/0/").body, text(encodeIncidentAnswer(100, {}).value()));
  EXPECT_EQ(get("VxTraffic/20/7/1/0/").body, flowAnswer(100, 42));
}

TEST_F(TrafficServiceTest, RecordsEveryRequestWithItsQueryAndHeaders) {
  FetchOptions options;
  options.headers = {"Accept-Encoding: gzip, deflate"};
  get("VxTraffic/20/7/1/0/?uid=abc&v=2", options);
  get("VxIncidents/20/7/0/0/");
  // Waits up to 30 s for the log to hold the matching request before reading the log.
  ASSERT_TRUE(service_.waitForHits("VxTraffic/*/7/1/*/", 1, 30s));
  const auto requests = service_.requests();
  ASSERT_EQ(requests.size(), 2u);
  // Logged paths keep the /Traffic/2.0 prefix, with the query split off into its own field.
  EXPECT_EQ(requests[0].path, "/Traffic/2.0/VxTraffic/20/7/1/0/");
  EXPECT_EQ(requests[0].query, "uid=abc&v=2");
  EXPECT_EQ(requests[0].header("Accept-Encoding"), "gzip, deflate");
  EXPECT_EQ(requests[1].path, "/Traffic/2.0/VxIncidents/20/7/0/0/");
  EXPECT_EQ(service_.hits("VxIncidents/20/*/0/*/"), 1u);
  EXPECT_EQ(service_.flowServiceUrl(), service_.baseUrl() + TrafficService::kFlowPath);
  EXPECT_EQ(service_.incidentServiceUrl(), service_.baseUrl() + TrafficService::kIncidentPath);
}

}  // namespace
