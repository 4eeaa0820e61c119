#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "tests/shared/vxcc/base/http/http_test_support.h"
#include "tools/standin/Socks5StandIn.h"

namespace {

using standin::HttpScript;
using standin::Socks5Behaviour;

class HttpConnectionTest : public HttpTest {};

// The silent script never answers, so the receive waits out the 400 ms short time-out. The request
// then has no status line, and the echoed log must name the time-out.
TEST_F(HttpConnectionTest, ASilentPeerFailsWithTheTimeOutLine) {
  echoHttpLog();
  HttpConnection::setReceiveTimeoutForTesting(kShortTimeout);
  HttpScript silent;
  silent.mode = HttpScript::Mode::kSilent;
  origin.setScript("/silent", silent);
  HttpRequest request(1);
  // Capture begins after echoHttpLog has routed the HTTP module to standard output, so lines
  // logged during execute land in the captured text.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(request.execute(origin.url("/silent"), ""));
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(request.error, HttpRequest::kNoStatusLine);
  EXPECT_NE(log.find("error at recvswrapNonblock(), timeout"), std::string::npos) << log;
}

TEST_F(HttpConnectionTest, APeerThatStallsAfterItsHeadersFailsTheBody) {
  // The headers promise 100 body bytes but none follow. The time-out therefore expires mid-body,
  // and the error is kBodyIncomplete rather than kNoStatusLine.
  HttpScript stall = HttpScript::raw("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n", "");
  stall.mode = HttpScript::Mode::kStallAfterHeaders;
  origin.setScript("/stall", stall);
  HttpConnection::setReceiveTimeoutForTesting(kShortTimeout);
  HttpRequest request(1);
  EXPECT_FALSE(request.execute(origin.url("/stall"), ""));
  EXPECT_EQ(request.error, HttpRequest::kBodyIncomplete);
}

TEST_F(HttpConnectionTest, AResetFailsAtOnceWithItsErrorNumber) {
  echoHttpLog();
  HttpScript reset;
  reset.mode = HttpScript::Mode::kResetAfterRequest;
  origin.setScript("/reset", reset);
  // A 30 s time-out would make any wait for it obvious. The reset must surface from recv() at
  // once, under the 20 s bound below, with its error number logged and no timeout line.
  HttpConnection::setReceiveTimeoutForTesting(std::chrono::seconds(30));
  HttpRequest request(1);
  testing::internal::CaptureStdout();
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(request.execute(origin.url("/reset"), ""));
  const auto waited = std::chrono::steady_clock::now() - begin;
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(request.error, HttpRequest::kNoStatusLine);
  EXPECT_NE(log.find("error at recv(); errno=104"), std::string::npos) << log;
  EXPECT_EQ(log.find("timeout"), std::string::npos) << log;
  EXPECT_LT(waited, std::chrono::seconds(20)) << "a reset must not cost the time-out";
}

TEST_F(HttpConnectionTest, TheDefaultTimeOutWaitsOutAPauseThatTheShortOneDoesNot) {
  // The 1200 ms pause is longer than the 400 ms short time-out, so the hurried request fails. It
  // is shorter than the 10 s default, so the patient request gets the whole "ab".
  EXPECT_EQ(HttpConnection::kReceiveTimeout, std::chrono::seconds(10));
  origin.setScript("/pause", HttpScript::slow("ab", 1, std::chrono::milliseconds(1200)));
  HttpConnection::setReceiveTimeoutForTesting(kShortTimeout);
  HttpRequest hurried(1);
  EXPECT_FALSE(hurried.execute(origin.url("/pause"), ""));
  HttpConnection::setReceiveTimeoutForTesting(HttpConnection::kReceiveTimeout);
  HttpRequest patient(1);
  EXPECT_TRUE(patient.execute(origin.url("/pause"), ""));
  EXPECT_EQ(body(patient), "ab");
}

// Builds one IPv4 stream address for the resolver hook. The port is put into network byte order,
// and length and family are set to match the copied sockaddr_in.
ResolvedAddress ipv4Address(const char* host, uint16_t port) {
  ResolvedAddress address;
  sockaddr_in ipv4{};
  ipv4.sin_family = AF_INET;
  ipv4.sin_port = htons(port);
  inet_pton(AF_INET, host, &ipv4.sin_addr);
  std::memcpy(&address.address, &ipv4, sizeof(ipv4));
  address.length = sizeof(ipv4);
  address.family = AF_INET;
  address.socketType = SOCK_STREAM;
  return address;
}

TEST_F(HttpConnectionTest, TheFirstAddressRefusesAndTheSecondAccepts) {
  standin::ScriptedHttpServer closed;
  ASSERT_TRUE(closed.start("127.0.0.3"));
  const uint16_t closedPort = closed.port();
  closed.stop();
  const uint16_t originPort = origin.port();
  // The hook ignores the host name and returns the refused address first, then the origin. The
  // request must move on to the second address and get its body.
  HttpConnection::setResolverForTesting(
      [&](const std::string&, int, std::vector<ResolvedAddress>& addresses) {
        addresses = {ipv4Address("127.0.0.3", closedPort), ipv4Address("127.0.0.2", originPort)};
        return true;
      });
  origin.setScript("/", HttpScript::answer(200, "second"));
  HttpRequest request(1);
  EXPECT_TRUE(request.execute("http://multi.example/", ""));
  EXPECT_EQ(body(request), "second");
}

TEST_F(HttpConnectionTest, AnUnresolvableHostFailsToConnect) {
  echoHttpLog();
  HttpConnection::setResolverForTesting(
      [](const std::string&, int, std::vector<ResolvedAddress>&) { return false; });
  HttpRequest request(1);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(request.execute("http://nowhere.example/", ""));
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(request.error, HttpRequest::kCannotConnect);
  EXPECT_NE(log.find("cannot perform getaddrinfo()"), std::string::npos) << log;
}

// After reading to end of stream, one more receiveMore must still succeed and add no bytes,
// because a closed peer is not an error here.
TEST_F(HttpConnectionTest, AClosedPeerGivesNoBytesOnEveryLaterReceive) {
  origin.setScript("/", HttpScript::raw("HTTP/1.0 200 OK\r\n\r\n", "x"));
  HttpConnection connection("127.0.0.2", origin.port());
  ASSERT_TRUE(connection.open());
  const std::string text = "GET / HTTP/1.0\r\n\r\n";
  ASSERT_TRUE(connection.sendAll(text.data(), text.size()));
  while (!connection.atEnd()) {
    ASSERT_TRUE(connection.receiveMore());
  }
  const std::size_t unread = connection.unreadSize();
  EXPECT_TRUE(connection.receiveMore());
  EXPECT_EQ(connection.unreadSize(), unread);
}

// SOCKS 5: the proxy on 127.0.0.1, the origin on 127.0.0.2.
class SocksTest : public HttpTest {
 protected:
  // HttpTest::SetUp starts the origin before its /via script is set. TearDown stops the proxy
  // before the base fixture stops the origin and resets the settings.
  void SetUp() override {
    HttpTest::SetUp();
    ASSERT_TRUE(socks.start("127.0.0.1"));
    origin.setScript("/via", HttpScript::answer(200, "relayed body"));
  }
  void TearDown() override {
    socks.stop();
    HttpTest::TearDown();
  }

  // Replaces the SOCKS record in ServerSettings. Credentials are always filled in but only
  // requested when authenticate is true. A second call repoints later connections.
  void useSocks(const std::string& host, uint16_t port, bool authenticate = false) {
    VXConnectionProxy record;
    record.kind = VXConnectionProxy::kSocks;
    record.host = host;
    record.port = port;
    record.mask = "255.0.0.0";
    record.enabled = true;
    record.authenticate = authenticate;
    record.user = "su";
    record.password = "sp";
    ServerSettings::setProxy(record);
  }

  std::vector<uint8_t> expectedHandshake() const {
    const uint16_t port = origin.port();
    return {5, 2, 0, 2, 5, 1, 0, 1, 127, 0, 0, 2, uint8_t(port >> 8), uint8_t(port & 0xFF)};
  }

  standin::Socks5StandIn socks;
};

// Every reply shape (a single write, two writes, or an IPv6 bound address) must lead to the same
// body and the same recorded handshake.
TEST_F(SocksTest, RelaysThroughTheProxyWhateverShapeTheReplyTakes) {
  useSocks("127.0.0.1", socks.port());
  for (const auto shape :
       {Socks5Behaviour::ReplyShape::kOneWrite, Socks5Behaviour::ReplyShape::kTwoWrites,
        Socks5Behaviour::ReplyShape::kIPv6Bound}) {
    Socks5Behaviour behaviour;
    behaviour.shape = shape;
    socks.setBehaviour(behaviour);
    HttpRequest request(1);
    ASSERT_TRUE(request.execute(origin.url("/via"), "")) << request.error;
    EXPECT_EQ(body(request), "relayed body");
    EXPECT_EQ(socks.handshakes().back(), expectedHandshake());
  }
  EXPECT_EQ(origin.requests().back().requestLine, "GET /via HTTP/1.0");
}

TEST_F(SocksTest, SendsTheSocksRecordsCredentialsWhenAskedForThem) {
  useSocks("127.0.0.1", socks.port(), true);
  Socks5Behaviour behaviour;
  behaviour.method = 2;
  socks.setBehaviour(behaviour);
  HttpRequest request(1);
  ASSERT_TRUE(request.execute(origin.url("/via"), ""));
  const std::vector<uint8_t> record = socks.handshakes().back();
  const std::vector<uint8_t> auth{1, 2, 's', 'u', 2, 's', 'p'};
  ASSERT_GE(record.size(), 4 + auth.size());
  EXPECT_TRUE(std::equal(auth.begin(), auth.end(), record.begin() + 4));
}

// Each case changes one field of a fresh default behaviour. Each must end in kCannotConnect with
// its own standard-error message, and no request may reach the origin.
TEST_F(SocksTest, EveryBadReplyFailsTheConnection) {
  useSocks("127.0.0.1", socks.port());
  struct Case {
    const char* name;
    Socks5Behaviour behaviour;
    const char* message;
  };
  std::vector<Case> cases;
  auto add = [&](const char* name, auto change, const char* message) {
    Socks5Behaviour behaviour;
    change(behaviour);
    cases.push_back({name, behaviour, message});
  };
  add(
      "version 4", [](Socks5Behaviour& b) { b.version = 4; },
      "Bad response from socks server for METHODS");
  add(
      "method FF", [](Socks5Behaviour& b) { b.method = 0xFF; },
      "ERROR - ouch!! don't know socks5 metodsresponse from socks server!! 255");
  add(
      "auth refused",
      [](Socks5Behaviour& b) {
        b.method = 2;
        b.authStatus = 1;
      },
      "Authentication FAILED!!for user");
  add(
      "connect refused", [](Socks5Behaviour& b) { b.connectReply = 5; },
      "ERROR - socks5_in_all  - Request socks 5 failed");
  add(
      "unknown address type", [](Socks5Behaviour& b) { b.boundAddressType = 9; },
      "Request socks 5 failed");
  add(
      "cut short", [](Socks5Behaviour& b) { b.shape = Socks5Behaviour::ReplyShape::kCutShort; },
      "ERROR - socks_recv - cannot recv message!");
  add(
      "silent", [](Socks5Behaviour& b) { b.silent = true; }, "cannot recv message!");
  // The short time-out keeps the silent case from waiting out the fixture's 5 s.
  HttpConnection::setReceiveTimeoutForTesting(kShortTimeout);
  for (const Case& c : cases) {
    socks.setBehaviour(c.behaviour);
    HttpRequest request(1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(request.execute(origin.url("/via"), "")) << c.name;
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(request.error, HttpRequest::kCannotConnect) << c.name;
    EXPECT_NE(messages.find(c.message), std::string::npos) << c.name << ": " << messages;
  }
  EXPECT_TRUE(origin.requests().empty());
}

TEST_F(SocksTest, LoopbackGoesDirect) {
  standin::ScriptedHttpServer local;
  ASSERT_TRUE(local.start("127.0.0.1"));
  local.setScript("/", HttpScript::answer(200, "local"));
  useSocks("127.0.0.1", socks.port());
  HttpRequest request(1);
  EXPECT_TRUE(request.execute(local.url("/"), ""));
  EXPECT_EQ(socks.connections(), 0);
}

// A host name in place of a numeric address is rejected with a logged error. The request still
// succeeds directly.
TEST_F(SocksTest, AProxyGivenByNameIsRefusedAndRequestsGoDirect) {
  useSocks("localhost", socks.port());
  HttpRequest request(1);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(request.execute(origin.url("/via"), ""));
  const std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("ERROR - bad PROXY IP: localhost"), std::string::npos) << messages;
  EXPECT_EQ(socks.connections(), 0);
}

TEST_F(SocksTest, RepointingTheRecordMovesTheNextConnection) {
  useSocks("127.0.0.1", socks.port());
  HttpRequest first(1);
  ASSERT_TRUE(first.execute(origin.url("/via"), ""));
  standin::Socks5StandIn second;
  ASSERT_TRUE(second.start("127.0.0.1"));
  useSocks("127.0.0.1", second.port());
  HttpRequest next(1);
  ASSERT_TRUE(next.execute(origin.url("/via"), ""));
  EXPECT_EQ(socks.connections(), 1);
  EXPECT_EQ(second.connections(), 1);
  second.stop();
}

}  // namespace
