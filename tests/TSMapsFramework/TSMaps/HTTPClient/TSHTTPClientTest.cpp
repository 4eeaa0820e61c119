// The kit's HTTP client and request builder against a stand-in server on loopback. Each
// test runs in a process of its own over its own main bundle.

#include "TSMapsFramework/TSMaps/HTTPClient/TSHTTPClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "TSMapsFramework/TSMaps/Common/setup/TSServiceHosts.h"
#include "TSMapsFramework/TSMaps/HTTPClient/TSHTTPRequestBuilder.h"
#include "TSMapsFramework/TSMaps/HTTPClient/TSRequestDataFactory.h"
#include "platform/clock/WallClock.h"
#include "platform/device/VendorIdentifier.h"
#include "platform/digest/Md5.h"
#include "platform/runloop/MainLoop.h"
#include "platform/runloop/SerialQueue.h"
#include "tests/TSMapsFramework/TSMaps/KitBundleFixture.h"
#include "tools/standin/server.h"

namespace {

using namespace std::chrono_literals;

// What one send produced, including whether its block ran on the main thread or on the watched
// queue.
struct Outcome {
  bool arrived = false;
  bool succeeded = false;
  long status = 0;
  std::string body;
  bool onMainThread = false;
  bool onQueue = false;
};

class TSHTTPClientTest : public ::testing::Test {
 protected:
  // Binding the main loop to the test thread lets isMainThread and runUntil refer to this thread.
  // The fixed identifier makes the TS-Uid header predictable. The server answers any method on
  // /search with "ok".
  void SetUp() override {
    platform::MainLoop::bindToCurrentThread();
    platform::VendorIdentifier::standard().setValueForTesting(
        "5B1D8A2C-7E44-4F0B-9C61-2A7D3E8F1B90");
    server.on("*", "/search").always(standin::Rule::text("ok"));
  }
  void TearDown() override {
    // These clear the test overrides of the identifier and the clock.
    platform::VendorIdentifier::standard().setValueForTesting(std::nullopt);
    platform::WallClock::resetForTesting();
  }

  // Sends and waits for the outcome, pumping the main loop.
  Outcome send(const platform::HttpRequest& request,
               std::shared_ptr<platform::SerialQueue> queue = nullptr) {
    // The outcome and its mutex are shared with the blocks, so they stay valid if a block runs
    // after runUntil has given up and send has returned.
    auto outcome = std::make_shared<Outcome>();
    auto mutex = std::make_shared<std::mutex>();
    // watchedQueue is copied when the send starts, so onQueue compares against the queue chosen
    // before this send.
    const auto record = [outcome, mutex, watched = watchedQueue](bool succeeded, long status,
                                                                 std::string body) {
      std::lock_guard lock(*mutex);
      *outcome = {true,
                  succeeded,
                  status,
                  std::move(body),
                  platform::MainLoop::isMainThread(),
                  watched != nullptr && watched->isCurrent()};
    };
    // Success records the status and body. Failure records only the status, with an empty body.
    client->sendAsynchronousRequest(
        request, queue,
        [record](const platform::HttpResponse& response, std::string body) {
          record(true, response.status, std::move(body));
        },
        [record](const platform::HttpResponse& response, const platform::HttpError&) {
          record(false, response.status, {});
        });
    // The loop is pumped until a block has recorded something or 20 s pass. Pumping is needed
    // because, without a queue, the blocks are delivered to the main thread.
    EXPECT_TRUE(platform::MainLoop::runUntil(
        [&] {
          std::lock_guard lock(*mutex);
          return outcome->arrived;
        },
        20s));
    // The copy is taken under the lock, so a late block cannot change it while it is read.
    std::lock_guard lock(*mutex);
    return *outcome;
  }

  platform::HttpRequest build(const std::string& method, const TSRequestData& data,
                              const std::string& path = "/search") {
    const auto request =
        TSHTTPRequestBuilder::requestWithMethod(method, server.baseUrl() + path, data);
    // A request that cannot be built fails the test, and an empty request is returned so the rest
    // of the test can still run.
    EXPECT_TRUE(request.has_value());
    return request.value_or(platform::HttpRequest{});
  }

  KitBundleFixture bundle;
  // The queue whose tasks the outcomes are checked to run on.
  std::shared_ptr<platform::SerialQueue> watchedQueue;
  standin::Server server;
  std::shared_ptr<TSHTTPClient> client = TSHTTPClient::httpClient();
};

TEST_F(TSHTTPClientTest, GetsCarryTheQueryAndCommonHeadersButNoBody) {
  // For a GET, the body info is dropped and the parameters go into the query string.
  auto data = TSRequestDataFactory::requestData();
  data->setQuerryStringParams(std::map<std::string, std::string>{{"q", "a b"}, {"x", "&="}});
  data->setBodyInfo(platform::PlistDictionary{{"ignored", "yes"}});
  const platform::HttpRequest request = build("GET", *data);
  // Requests built by TSHTTPRequestBuilder carry a 15 s timeout.
  EXPECT_EQ(request.timeout, std::chrono::seconds(15));
  const Outcome outcome = send(request);
  EXPECT_TRUE(outcome.succeeded);
  EXPECT_TRUE(outcome.onMainThread);
  const auto recorded = server.requests().at(0);
  // Percent-encoding turns "a b" into a%20b and "&=" into %26%3D, and the keys appear in sorted
  // order.
  EXPECT_EQ(recorded.query, "q=a%20b&x=%26%3D");
  EXPECT_EQ(recorded.header("TS-OsName"), "iOS");
  EXPECT_EQ(recorded.header("TS-OsVer"), "8.0");
  EXPECT_EQ(recorded.header("TS-AppName"), "com.yonderpicks.app");
  EXPECT_EQ(recorded.header("TS-AppVer"), "1.0");
  EXPECT_EQ(recorded.header("TS-Uid"), "5B1D8A2C-7E44-4F0B-9C61-2A7D3E8F1B90");
  EXPECT_EQ(recorded.body, "");
  EXPECT_FALSE(recorded.header("Content-Type").has_value());

  // An empty vendor identifier leaves out TS-Uid, so only the other four common headers remain.
  platform::VendorIdentifier::standard().setValueForTesting("");
  EXPECT_EQ(TSRequestDataFactory::requestData()->headerInfo().count("TS-Uid"), 0u);
  EXPECT_EQ(TSRequestDataFactory::requestData()->headerInfo().size(), 4u);
  data->setQuerryStringParams(std::map<std::string, std::string>{{"v", "&=+%"}});
  // "+" and "%" are escaped as %2B and %25 and are not left as they are.
  EXPECT_EQ(data->querryString(), "v=%26%3D%2B%25");
}

TEST_F(TSHTTPClientTest, PostBodiesByEncoding) {
  const platform::PlistDictionary parameters{{"name", "Caf\xc3\xa9 & co"}, {"count", 2}};
  struct Case {
    long encoding;
    const char* type;
  };
  // Encodings 0, 1 and 2 select form, JSON and property-list bodies, each with its own
  // Content-Type.
  for (const Case& c : {Case{0, "application/x-www-form-urlencoded; charset=utf-8"},
                        Case{1, "application/json; charset=utf-8"},
                        Case{2, "application/x-plist; charset=utf-8"}}) {
    auto data = TSRequestDataFactory::requestDataWithBodyEncoding(c.encoding);
    data->setBodyInfo(parameters);
    ASSERT_TRUE(send(build("POST", *data)).succeeded);
    const auto recorded = server.requests().back();
    EXPECT_EQ(recorded.header("Content-Type"), c.type);
    switch (c.encoding) {
      case 0:
        // Form bodies sort the keys, putting count before name. Non-ASCII bytes are
        // percent-encoded one byte at a time.
        EXPECT_EQ(recorded.body, "count=2&name=Caf%C3%A9%20%26%20co");
        break;
      case 1:
        EXPECT_EQ(recorded.body, *TSHTTPRequestBuilder::jsonStringFromParameters(parameters));
        EXPECT_NE(recorded.body.find("\"count\":2"), std::string::npos);
        break;
      default:
        EXPECT_EQ(recorded.body,
                  *TSHTTPRequestBuilder::propertyListStringFromParameters(parameters));
        EXPECT_NE(recorded.body.find("<key>name</key>"), std::string::npos);
    }
  }
  // Body data, when present, is sent as is in place of the body info, and no Content-Type is
  // added.
  auto raw = TSRequestDataFactory::requestDataWithBodyData("raw bytes");
  raw->setBodyInfo(parameters);
  ASSERT_TRUE(send(build("POST", *raw)).succeeded);
  EXPECT_EQ(server.requests().back().body, "raw bytes");
  EXPECT_FALSE(server.requests().back().header("Content-Type").has_value());

  // Values that JSON or a property list cannot hold give an empty body.
  const platform::PlistDictionary unwritable{{"bad", std::nan("")},
                                             {"date", platform::PlistDate{}}};
  // NaN cannot be written as JSON, so the JSON string is absent.
  EXPECT_EQ(TSHTTPRequestBuilder::jsonStringFromParameters(unwritable), std::nullopt);
  auto json = TSRequestDataFactory::requestDataWithBodyEncoding(1);
  json->setBodyInfo(platform::PlistDictionary{{"bad", std::nan("")}});
  // A body that fails to serialise becomes empty and the request is still built, as with a control
  // character in a property-list string below.
  EXPECT_EQ(build("POST", *json).body, "");
  auto plist = TSRequestDataFactory::requestDataWithBodyEncoding(2);
  plist->setBodyInfo(platform::PlistDictionary{{"bad", std::string("a\x01")}});
  EXPECT_EQ(build("POST", *plist).body, "");
  // An encoding outside 0 to 2 sends no body. The header count then matches the header info, which
  // shows no Content-Type was added.
  auto other = TSRequestDataFactory::requestDataWithBodyEncoding(5);
  other->setBodyInfo(parameters);
  const auto noBody = build("POST", *other);
  EXPECT_EQ(noBody.body, "");
  EXPECT_TRUE(noBody.headers.size() == other->headerInfo().size());
}

TEST_F(TSHTTPClientTest, OutcomesGoToTheirQueues) {
  // A 404 still arrives through the success block, together with its status and body.
  server.on("GET", "/missing").always(standin::Rule::text("nope", 404));
  const auto data = TSRequestDataFactory::requestData();
  Outcome outcome = send(build("GET", *data, "/missing"));
  EXPECT_TRUE(outcome.succeeded);
  EXPECT_EQ(outcome.status, 404);
  EXPECT_EQ(outcome.body, "nope");

  auto queue = platform::SerialQueue::create("results");
  watchedQueue = queue;
  // With a queue, the block runs on that queue and not on the main thread, and the client keeps
  // the queue as its callbackQueue.
  outcome = send(build("GET", *data), queue);
  EXPECT_TRUE(outcome.onQueue);
  EXPECT_FALSE(outcome.onMainThread);
  EXPECT_EQ(client->callbackQueue(), queue);
  // A send without a queue keeps the one stored.
  outcome = send(build("GET", *data));
  EXPECT_TRUE(outcome.onQueue);

  // The second server is stopped after its address is taken, so that connections to the address
  // are refused.
  standin::Server closed;
  const std::string refused = closed.baseUrl() + "/x";
  closed.stop();
  // Clearing the stored queue sends the failure back to the main thread.
  client->setCallbackQueue(nullptr);
  outcome = send(*TSHTTPRequestBuilder::requestWithMethod("GET", refused, *data));
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_TRUE(outcome.onMainThread);

  for (const char* value : {"a\rb", "a\nb", "a\0b"}) {
    auto bad = TSRequestDataFactory::requestData();
    // std::string(value, 3) keeps the embedded NUL of "a\0b". A CR, LF or NUL in a header value
    // makes the send fail.
    bad->headerInfo()["X-Bad"] = std::string(value, 3);
    outcome = send(build("GET", *bad));
    EXPECT_FALSE(outcome.succeeded);
  }
}

TEST_F(TSHTTPClientTest, RequestsThatCannotBeBuiltAreNone) {
  const auto data = TSRequestDataFactory::requestData();
  // The URLs cover an empty method, an empty URL, no scheme, a non-HTTP scheme, no host, a space
  // in the path and an empty host. Each must yield no request.
  for (const auto& [method, url] :
       std::vector<std::pair<std::string, std::string>>{{"", "http://h/x"},
                                                        {"GET", ""},
                                                        {"GET", "h/x"},
                                                        {"GET", "ftp://h/x"},
                                                        {"GET", "http://"},
                                                        {"GET", "http://h/a b"},
                                                        {"GET", "http:///x"}}) {
    EXPECT_EQ(TSHTTPRequestBuilder::requestWithMethod(method, url, *data), std::nullopt)
        << method << " " << url;
  }
}

TEST_F(TSHTTPClientTest, SearchProxyAndRoamwellAddresses) {
  TSServiceHosts hosts;
  hosts.searchProxyHost = "search.example:8080";
  hosts.entityServiceHost = "entity.example";
  TSServiceHosts::install(hosts);
  // A search URL is the proxy base, then the service path, "json", the component version, the
  // locale and the key.
  EXPECT_EQ(TSHTTPRequestBuilder::glsSearchURLUsingLocaleCode("de", "KEY"),
            "http://search.example:8080/tor/gls/search/json/1.0/de/KEY");
  EXPECT_EQ(TSHTTPRequestBuilder::geocomURLUsingLocaleCode("en", "KEY"),
            "http://search.example:8080/tor/geocom/oneline/json/1.0/en/KEY");
  // A component without a known version gets "1.0".
  EXPECT_EQ(TSHTTPRequestBuilder::versionForComponent("other"), "1.0");
  EXPECT_EQ(TSHTTPRequestBuilder::roamwellEntitySearchURL(),
            "http://entity.example/entity/v4/search/json");
  // The clock is pinned at 1400000000 s. The signature is then "KEY:1400000000:" followed by the
  // MD5 hex of that same prefix with the secret appended.
  platform::WallClock::setForTesting(platform::WallClock::TimePoint(1400000000s));
  EXPECT_EQ(TSHTTPRequestBuilder::roamwellEntitySignatureUsingApiKey("KEY", "SECRET"),
            "KEY:1400000000:" + platform::md5Hex("KEY:1400000000:SECRET"));
  EXPECT_EQ(TSHTTPRequestBuilder::composeSignatureApiKey("KEY", "SECRET"),
            TSHTTPRequestBuilder::roamwellEntitySignatureUsingApiKey("KEY", "SECRET"));
}

}  // namespace
