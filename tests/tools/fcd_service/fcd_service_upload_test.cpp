/*
 * Drives the upload service with real multipart posts built by the HTTP client, then checks what
 * the service records and what it answers. Each test starts the service in SetUp, after setting
 * the client online and shortening its receive timeout. TearDown stops the service and restores
 * the default timeout. The post helper returns the client's send result paired with its status,
 * and the tests compare that pair against the service's packet list, its accepted packets and the
 * parsed query, parts and positions. Statuses and rules queued on the service answer the next
 * posts in the order they were queued.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/base/http/HttpConnection.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/HttpPost.h"
#include "tests/support/Eventually.h"
#include "tools/fcd_service/FcdUploadService.h"

namespace {

using standin::FcdReceivedPacket;
using standin::FcdUploadService;
using tessara::HTTP::HttpManager;
using tessara::HTTP::HttpPost;

// Upper bound given to every waitForPackets call in this file.
constexpr std::chrono::seconds kWait{30};

// One multipart part in the form the client's addPart takes it: content type, part name, file name
// and the raw bytes.
struct Part {
  std::string type;
  std::string name;
  std::string fileName;
  std::string data;
};

// Three parts in a fixed order, which the first test expects back unchanged. Positions lines hold
// lat|lon|course|time|horizontal accuracy|altitude|vertical accuracy|speed. For example, the first
// line reads back as 43.738, 7.424, course 271, time 0, accuracy 5, altitude 12.3, vertical
// accuracy 3 and speed 13.89. The second line brings negative coordinates, course and altitude and
// the largest 32-bit int.
const std::vector<Part> kChunkZero = {
    {"application/json", "init trip JSON", "init_trip.json", "{\n   \"mode\" : \"freedrive\"\n}\n"},
    {"application/octet-stream", "positions", "positions.txt",
     "43.738000|7.424000|271|0.000|5|12.30|3|13.89\n"
     "-43.739123|-7.425000|-1|1.250|2147483647|-0.50|0|0.00\n"},
    {"application/octet-stream", "accelerations", "accelerations.txt",
     "Barometer data\n12.30|0.500\n"},
};

// Percent-encoded as the client sends it; the recorded query and tripId must show %20, %3A, %2B
// and %23 decoded back to a space, colon, plus and hash.
const std::string kQuery =
    "appName=My%20App&appVer=1.2&osName=iOS&osVer=17&tripId=2026-12-17T10%3A00%3A00%2B0100%23ab&"
    "chunkId=0&protocolVersion=5.0";

// Posts the parts the way the engine's uploads do; the post is gone when this returns, as
// the engine's is, so a stand-in still answering sees the hang-up.
std::pair<bool, int> post(const std::string& url, const std::vector<Part>& parts) {
  HttpPost request(true, HttpPost::kMultipart, "abrakadabra");
  for (const Part& part : parts) {
    // Parts are added in vector order, the order in which the service is expected to record them.
    request.addPart(part.type, part.name, part.fileName, part.data.data(), part.data.size());
  }
  // The tests show status reading 0 after a successful send, and the code of an error answer such
  // as 500, 301 or 404 otherwise.
  const bool sent = request.send(url);
  return {sent, request.status};
}

class FcdUploadServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The client is set online and its timeout shortened before the service starts; collectUrl is
    // built afterwards from the address the running service reports.
    HttpManager::getInstance().setOnline(true);
    HttpConnection::setReceiveTimeoutForTesting(std::chrono::seconds(5));
    service.start();
    collectUrl = service.serverUrl() + "/fcdCollector/collect/json/1.0/en/?" + kQuery;
  }
  void TearDown() override {
    service.stop();
    // Puts back the default so later suites see the normal timeout; one test lowers it to 300 ms.
    HttpConnection::setReceiveTimeoutForTesting(HttpConnection::kReceiveTimeout);
  }

  // Waits for the single recorded packet. If none arrived, the expectations fail and an empty
  // packet is returned, so the caller's checks fail instead of reading past the end.
  FcdReceivedPacket onlyPacket() const {
    EXPECT_TRUE(service.waitForPackets(1, kWait));
    const std::vector<FcdReceivedPacket> packets = service.packets();
    EXPECT_EQ(packets.size(), 1u);
    return packets.empty() ? FcdReceivedPacket{} : packets.front();
  }

  FcdUploadService service;
  std::string collectUrl;
};

TEST_F(FcdUploadServiceTest, ReadsBackExactlyWhatTheEngineClientPosted) {
  // {true, 0}: the send succeeded and status stayed 0.
  EXPECT_EQ(post(collectUrl, kChunkZero), std::make_pair(true, 0));
  const FcdReceivedPacket packet = onlyPacket();
  EXPECT_EQ(packet.status, 200);
  // The recorded path carries a /tor prefix in front of the path the client posted to.
  EXPECT_EQ(packet.path, "/tor/fcdCollector/collect/json/1.0/en/");
  const std::vector<std::pair<std::string, std::string>> query = {
      {"appName", "My App"},
      {"appVer", "1.2"},
      {"osName", "iOS"},
      {"osVer", "17"},
      {"tripId", "2026-12-17T10:00:00+0100#ab"},
      {"chunkId", "0"},
      {"protocolVersion", "5.0"}};
  EXPECT_EQ(packet.query, query);
  EXPECT_EQ(packet.tripId, "2026-12-17T10:00:00+0100#ab");
  EXPECT_EQ(packet.chunkId, 0);
  // ASSERT rather than EXPECT because the loop below indexes both vectors.
  ASSERT_EQ(packet.parts.size(), kChunkZero.size());
  for (std::size_t i = 0; i < kChunkZero.size(); ++i) {
    EXPECT_EQ(packet.parts[i].contentType, kChunkZero[i].type) << i;
    EXPECT_EQ(packet.parts[i].name, kChunkZero[i].name) << i;
    EXPECT_EQ(packet.parts[i].fileName, kChunkZero[i].fileName) << i;
    EXPECT_EQ(packet.parts[i].data, kChunkZero[i].data) << i;
  }
  // part looks a part up by name and gives null when it is absent; this chunk has no signs part.
  ASSERT_NE(packet.part("accelerations"), nullptr);
  EXPECT_EQ(packet.part("signs"), nullptr);
  ASSERT_EQ(packet.positions.size(), 2u);
  EXPECT_DOUBLE_EQ(packet.positions[0].latitude, 43.738);
  EXPECT_DOUBLE_EQ(packet.positions[0].longitude, 7.424);
  EXPECT_EQ(packet.positions[0].course, 271);
  EXPECT_DOUBLE_EQ(packet.positions[0].altitude, 12.3);
  EXPECT_EQ(packet.positions[0].verticalAccuracy, 3);
  EXPECT_DOUBLE_EQ(packet.positions[0].speed, 13.89);
  EXPECT_DOUBLE_EQ(packet.positions[1].latitude, -43.739123);
  EXPECT_EQ(packet.positions[1].course, -1);
  EXPECT_DOUBLE_EQ(packet.positions[1].time, 1.25);
  EXPECT_EQ(packet.positions[1].horizontalAccuracy, 2147483647);
  // The one packet answered 200 is also the only accepted one.
  EXPECT_EQ(service.acceptedPackets().size(), 1u);
}

// The engine leaves some query values and its path unencoded; the service takes the
// request line as it comes.
TEST_F(FcdUploadServiceTest, KeepsUnencodedSpacesInThePathAndQuery) {
  // Spaces stay raw in the URL; the recorded path keeps them, and appVer keeps the value 1 beta.
  const std::string url = service.serverUrl() +
                          "/fcdCollector/collect/json/1.0/e n/a b?appName=A&appVer=1 beta&tripId=t&"
                          "chunkId=3&protocolVersion=5.0";
  EXPECT_TRUE(post(url, {kChunkZero[1]}).first);
  const FcdReceivedPacket packet = onlyPacket();
  EXPECT_EQ(packet.path, "/tor/fcdCollector/collect/json/1.0/e n/a b");
  // Guards the index-1 access below.
  ASSERT_GE(packet.query.size(), 2u);
  EXPECT_EQ(packet.query[1], std::make_pair(std::string("appVer"), std::string("1 beta")));
  // chunkId is taken from the query and read as the number 3.
  EXPECT_EQ(packet.chunkId, 3);
  EXPECT_EQ(packet.status, 200);
}

TEST_F(FcdUploadServiceTest, ScriptedStatusesAnswerTheNextPostsInOrder) {
  std::atomic<int> sunk{0};
  // The sink only sees accepted packets; it counts them and checks each still carries both
  // positions.
  service.setAcceptedSink([&](const FcdReceivedPacket& packet) {
    EXPECT_EQ(packet.positions.size(), 2u);
    ++sunk;
  });
  // Queues 500 for the next two posts and then 301, so the fourth post falls through to 200 and is
  // the only success in expected.
  service.answerNext(500, 2);
  service.answerNext(301);
  const std::vector<std::pair<bool, int>> expected = {
      {false, 500}, {false, 500}, {false, 301}, {true, 0}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(post(collectUrl, kChunkZero), expected[i]) << i;
    // Waiting for i + 1 records before reading sunk makes sure this post was handled.
    ASSERT_TRUE(service.waitForPackets(i + 1, kWait));
    // Only an accepted packet reaches the sink, before its client has the answer.
    EXPECT_EQ(sunk, expected[i].first ? 1 : 0) << i;
  }
  std::vector<int> recorded;
  for (const FcdReceivedPacket& packet : service.packets()) {
    recorded.push_back(packet.status);
  }
  // Every post is recorded whatever its answer, in arrival order.
  EXPECT_EQ(recorded, (std::vector<int>{500, 500, 301, 200}));
  EXPECT_EQ(service.acceptedPackets().size(), 1u);

  // reset empties the record, and the post after it is accepted again.
  service.reset();
  EXPECT_TRUE(service.packets().empty());
  EXPECT_TRUE(post(collectUrl, kChunkZero).first);
}

// Every way an upload fails at the service: the client gets false, and the packet is
// recorded as not answered whole.
TEST_F(FcdUploadServiceTest, StallsResetsLargeAnswersAndOfflineFailTheClient) {
  // 300 ms is far below the 3 s stall, so the client gives up on that post.
  HttpConnection::setReceiveTimeoutForTesting(std::chrono::milliseconds(300));
  standin::Rule stall;
  stall.delay = std::chrono::seconds(3);
  // The case labels below call these a reset straight after the head and one 40 bytes into the
  // 100-byte body.
  standin::Rule resetAfterHead = standin::Rule::text(std::string(100, 'r'));
  resetAfterHead.dropAfter = 0;
  standin::Rule resetInBody = standin::Rule::text(std::string(100, 'r'));
  resetInBody.dropAfter = 40;
  // 1 << 20 bytes = 1 MiB of answer body.
  const standin::Rule large = standin::Rule::text(std::string(1 << 20, 'l'));

  const std::vector<std::pair<const char*, standin::Rule>> cases = {
      {"stall", stall},
      {"reset after the head", resetAfterHead},
      {"reset in the body", resetInBody},
      {"1 MiB answer", large}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    service.scriptNext(cases[i].second);
    EXPECT_FALSE(post(collectUrl, kChunkZero).first) << cases[i].first;
    ASSERT_TRUE(service.waitForPackets(i + 1, kWait)) << cases[i].first;
    // eventually polls because the status can settle at 0 after the client has already returned
    // false.
    EXPECT_TRUE(eventually([&] { return service.packets()[i].status == 0; })) << cases[i].first;
  }

  // Offline, the client gets {false, 0}, yet the service still records the packet with its trip id
  // and status 0 and accepts nothing.
  service.setOffline(true);
  EXPECT_EQ(post(collectUrl, kChunkZero), std::make_pair(false, 0));
  ASSERT_TRUE(service.waitForPackets(cases.size() + 1, kWait));
  EXPECT_EQ(service.packets().back().status, 0);
  EXPECT_EQ(service.packets().back().tripId, "2026-12-17T10:00:00+0100#ab");
  EXPECT_TRUE(service.acceptedPackets().empty());

  service.setOffline(false);
  // Back online with a 5 s timeout, so a plain post succeeds.
  HttpConnection::setReceiveTimeoutForTesting(std::chrono::seconds(5));
  EXPECT_TRUE(post(collectUrl, kChunkZero).first);
  EXPECT_EQ(service.acceptedPackets().size(), 1u) << "recorded before its answer went out";
  // A slow answer the client waits for counts once it went out whole.
  standin::Rule slow;
  // 50 ms stays well under the 5 s timeout; eventually is needed because this packet counts only
  // once its answer went out whole.
  slow.delay = std::chrono::milliseconds(50);
  service.scriptNext(slow);
  EXPECT_TRUE(post(collectUrl, kChunkZero).first);
  EXPECT_TRUE(eventually([&] { return service.acceptedPackets().size() == 2u; }));
}

TEST_F(FcdUploadServiceTest, RefusesWhatIsNotAPacket) {
  // Another path: 404, and no packet.
  EXPECT_EQ(post(service.serverUrl() + "/elsewhere", kChunkZero), std::make_pair(false, 404));
  // No positions part, positions that are not lines of positions, a body above the bound.
  const std::vector<std::pair<std::vector<Part>, int>> bodies = {
      {{kChunkZero[0]}, 400},
      {{{"application/octet-stream", "positions", "positions.txt", "43.7|7.4|1\n"}}, 400},
      {{{"application/octet-stream", "positions", "positions.txt", std::string(5 << 20, 'p')}},
       413}};
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    EXPECT_EQ(post(collectUrl, bodies[i].first), std::make_pair(false, bodies[i].second)) << i;
    ASSERT_TRUE(service.waitForPackets(i + 1, kWait));
    EXPECT_EQ(service.packets()[i].status, bodies[i].second);
  }
  // The 404 post to another path left no packet, so the count equals the three bodies.
  EXPECT_EQ(service.packets().size(), bodies.size());
}

}  // namespace
