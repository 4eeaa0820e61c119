/*
 * Checks how FcdPacket turns a trip's collected data into one multipart POST to a local
 * FcdUploadService: the path and query built from the parameters, the named parts and their
 * contents, and the result of send. The fixture starts the service, points the parameters' server
 * URL at it and fills a trip. Each test then builds or fills a packet, sends it, waits on the
 * service for the packets it recorded and compares them field by field. TearDown restores the
 * default receive time-out before stopping the service, because one test shortens it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/base/http/HttpConnection.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/fcd/FcdPacket.h"
#include "tools/fcd_service/FcdUploadService.h"

namespace {

using standin::FcdReceivedPacket;
using standin::FcdUploadService;
using tessara::HTTP::HttpManager;

// Bound handed to waitForPackets by received(); every wait in this file uses it.
constexpr std::chrono::milliseconds kGenerousWait{30000};

class FcdPacketUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    // HttpManager is one process-wide instance and a test below switches it offline, so each test
    // starts by switching it back on.
    HttpManager::getInstance().setOnline(true);
    standin::Options options;
    options.waitLimit = std::chrono::milliseconds(3000);
    service.start(options);
    parameters.serverUrl = service.serverUrl();
    parameters.language = "en";
    parameters.app = {"install-1", "City Guide", "2.1 beta"};
    parameters.device = {"iOS", "17.2", "Maker", "Model 7", 1};
    trip.tripId = "2026-12-17T23:50:00+0100#0123abcd";
    trip.navigationMode = 2;
  }

  void TearDown() override {
    // The receive time-out is set through a static call and so outlives a test; the failed-answers
    // test shortens it, and restoring the default here keeps a failing check there from passing
    // the short value on to later tests.
    HttpConnection::setReceiveTimeoutForTesting(HttpConnection::kReceiveTimeout);
    service.stop();
  }

  // The positions live in the fixture because build is handed their address in a braced list, so
  // the vector must outlive the call; each call overwrites them.
  std::shared_ptr<FcdPacket> twoPositionChunk(int32_t chunkId) {
    positions = {fix(43.7384f, 1.0f), fix(43.7390f, 2.0f)};
    return FcdPacket::build(trip, chunkId, false, parameters, {&positions, nullptr, nullptr});
  }

  // The packets the service has recorded once it holds `count`.
  std::vector<FcdReceivedPacket> received(std::size_t count) {
    // EXPECT rather than ASSERT: on a time-out the test goes on with whatever the service holds,
    // so the size checks that follow report how many packets arrived.
    EXPECT_TRUE(service.waitForPackets(count, kGenerousWait));
    return service.packets();
  }

  // Only latitude and time vary; the longitude is fixed at 7.42 and the other fields keep their
  // defaults.
  static VxFcd::Location fix(float latitude, float time) {
    VxFcd::Location location;
    location.latitude = latitude;
    location.longitude = 7.42f;
    location.time = time;
    return location;
  }

  FcdUploadService service;
  VXFcdInitParams parameters;
  FcdTrip trip;
  std::vector<VxFcd::Location> positions;
};

TEST_F(FcdPacketUpload, AFirstChunkOfTwoPositionsPostsTheDescriptionAndThePositions) {
  const auto packet = twoPositionChunk(0);
  ASSERT_TRUE(packet->send());
  const auto packets = received(1);
  ASSERT_EQ(packets.size(), 1u);
  const FcdReceivedPacket& got = packets[0];
  EXPECT_EQ(got.path, "/tor/fcdCollector/collect/json/1.0/en/");
  const std::vector<std::pair<std::string, std::string>> query = {
      {"appName", "City Guide"}, {"appVer", "2.1 beta"}, {"osName", "iOS"},
      {"osVer", "17.2"},         {"tripId", trip.tripId}, {"chunkId", "0"},
      {"protocolVersion", "5.0"}};
  EXPECT_EQ(got.query, query);
  EXPECT_NE(packet->uri.find("?appName=City%20Guide&appVer=2.1 beta&"), std::string::npos);
  EXPECT_EQ(got.tripId, trip.tripId);
  EXPECT_EQ(got.chunkId, 0);
  ASSERT_EQ(got.parts.size(), 2u);
  EXPECT_EQ(got.parts[0].name, "init trip JSON");
  EXPECT_EQ(got.parts[0].contentType, "application/json");
  EXPECT_EQ(got.parts[0].fileName, "init_trip.json");
  // Chunk 0 carries the trip description, and it must match what initTripJson builds from the same
  // trip and parameters.
  EXPECT_EQ(got.parts[0].data, FcdPacket::initTripJson(trip, false, parameters));
  EXPECT_EQ(got.parts[1].name, "positions");
  EXPECT_EQ(got.parts[1].contentType, "application/octet-stream");
  EXPECT_EQ(got.parts[1].fileName, "positions.txt");
  EXPECT_EQ(got.parts[1].data, packet->positions);
  ASSERT_EQ(got.positions.size(), 2u);
  // The service parses the positions text back into numbers; the second fix was 43.7390f, and the
  // 1e-5 tolerance absorbs the float-to-text rounding.
  EXPECT_NEAR(got.positions[1].latitude, 43.739, 1e-5);
  EXPECT_DOUBLE_EQ(got.positions[1].time, 2.0);
}

TEST_F(FcdPacketUpload, LaterChunksSendAnEmptyDescriptionAndTheBarometerBlock) {
  positions = {fix(43.7384f, 1.0f)};
  const std::vector<VxFcd::BarometerData> barometer = {{1.5f, 1.0f}};
  // The braced list holds positions first and barometer samples third; the middle slot stays null.
  const auto packet =
      FcdPacket::build(trip, 3, false, parameters, {&positions, nullptr, &barometer});
  ASSERT_TRUE(packet->send());
  const auto packets = received(1);
  ASSERT_EQ(packets[0].parts.size(), 3u);
  EXPECT_EQ(packets[0].parts[0].name, "init trip JSON");
  // A chunk other than 0 still sends the init trip part, but empty.
  EXPECT_EQ(packets[0].parts[0].data, "");
  EXPECT_EQ(packets[0].parts[2].name, "accelerations");
  EXPECT_EQ(packets[0].parts[2].contentType, "application/octet-stream");
  EXPECT_EQ(packets[0].parts[2].fileName, "accelerations.txt");
  // The barometer block is a header line and one line per sample: {1.5f, 1.0f} becomes 1.50|1.000,
  // two decimals then three.
  EXPECT_EQ(packets[0].parts[2].data, "Barometer data\n1.50|1.000\n");
  EXPECT_EQ(packets[0].chunkId, 3);
}

TEST_F(FcdPacketUpload, SignsGoWithAnAccelerationsLineAndTheirImagesEndInALineBreak) {
  FcdPacket packet;
  packet.uri = FcdPacket::uriFor(parameters, trip.tripId, 1001);
  // Each positions line has eight fields; the fourth is 4.500 on the first line and 9.250 on the
  // second, last one.
  packet.positions = "1.0|2.0|3|4.500|5|6.00|7|8.00\n1.0|2.0|3|9.250|5|6.00|7|8.00\n";
  packet.signs = "{}\n";
  packet.images = "IMG";
  ASSERT_TRUE(packet.send());
  const auto packets = received(1);
  std::vector<std::pair<std::string, std::string>> parts;
  for (const auto& part : packets[0].parts) {
    parts.emplace_back(part.name + " " + part.contentType + " " + part.fileName, part.data);
  }
  // Parts come in this order; the accelerations line is six zeros and 9.250000, the fourth field
  // of the last positions line, and the images part gains a trailing line break.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"init trip JSON application/json init_trip.json", ""},
      {"positions application/octet-stream positions.txt", packet.positions},
      {"accelerations application/octet-stream accelerations.txt", "0|0|0|0|0|0|9.250000\n"},
      {"signs application/json signs.txt", "{}\n"},
      {"images application/octet-stream images.bin", "IMG\n"}};
  EXPECT_EQ(parts, expected);
  // The line break goes only into the posted copy, so the packet keeps its images unchanged, while
  // the accelerations line it derived stays stored in the packet.
  EXPECT_EQ(packet.images, "IMG");
  EXPECT_EQ(packet.accelerations, "0|0|0|0|0|0|9.250000\n");
}

TEST_F(FcdPacketUpload, NothingIsPostedWithoutPositionsOrWhileTheEngineIsOffline) {
  FcdPacket empty;
  // This packet has a URI and a barometer block but no positions, and send returns false for it.
  empty.uri = FcdPacket::uriFor(parameters, trip.tripId, 5);
  empty.accelerations = "Barometer data\n1.00|1.000\n";
  EXPECT_FALSE(empty.send());
  HttpManager::getInstance().setOnline(false);
  EXPECT_FALSE(twoPositionChunk(6)->send());
  HttpManager::getInstance().setOnline(true);
  ASSERT_TRUE(twoPositionChunk(7)->send());
  // The posts are made one after another, so the last one recorded alone shows that the
  // two before it never reached the service.
  const auto packets = received(1);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].chunkId, 7);
}

// Every answer but a whole 200 within the post's answer bound fails the send, after one
// post each. Only the stall is met with a short receive time-out, so that a loaded machine
// cannot fail the other sends for their slowness.
TEST_F(FcdPacketUpload, FailedAnswersFailTheSendAfterOnePost) {
  standin::Rule stall;
  stall.delay = std::chrono::milliseconds(3000);
  // A 100-byte text answer with dropAfter 0, so the connection ends after the head and before any
  // body byte.
  standin::Rule cutAfterHead = standin::Rule::text(std::string(100, 'a'));
  cutAfterHead.dropAfter = 0;
  struct Answer {
    const char* name;
    standin::Rule rule;
    bool timesOut;
  };
  const Answer answers[] = {
      {"status 500", standin::Rule::text("", 500), false},
      {"a redirect", standin::Rule::redirect("http://127.0.0.1:1/elsewhere", 301), false},
      {"an answer above the bound", standin::Rule::text(std::string(1 << 20, 'x')), false},
      {"a reset after the head", cutAfterHead, false},
      {"a stall past the time-out", stall, true},
  };
  // Counts posts so far; since each send must reach the service exactly once, the recorded count
  // must equal it after every round.
  std::size_t posted = 0;
  for (const Answer& answer : answers) {
    if (answer.timesOut) {
      // Only the stall runs with 300 ms, well below its 3000 ms delay.
      HttpConnection::setReceiveTimeoutForTesting(std::chrono::milliseconds(300));
    }
    service.scriptNext(answer.rule);
    EXPECT_FALSE(twoPositionChunk(1)->send()) << answer.name;
    HttpConnection::setReceiveTimeoutForTesting(HttpConnection::kReceiveTimeout);
    ++posted;
    EXPECT_EQ(received(posted).size(), posted) << answer.name;
  }
  // With the service set offline the send fails, yet the post is still recorded, one more than
  // before.
  service.setOffline(true);
  EXPECT_FALSE(twoPositionChunk(1)->send());
  EXPECT_EQ(received(posted + 1).size(), posted + 1);
  service.setOffline(false);
  // Once the service is back online a send succeeds, so none of the failures above leaves a later
  // post blocked.
  EXPECT_TRUE(twoPositionChunk(1)->send());
}

}  // namespace
