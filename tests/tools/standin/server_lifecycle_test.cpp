/*
 * Tests standin::Server's timing and life cycle from outside. It covers requests held until
 * releaseHeld, stop or the wait limit; delays and stalls; stopping with work in flight; two
 * servers at once; concurrent clients; the listening address; port reuse; and waitForHits.
 * Requests that block run on std::async or std::thread while the test thread waits on the server's
 * own counters. Fixed sleeps appear only where a request must still be pending.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "tests/tools/standin/http_fetch.h"
#include "tools/standin/server.h"

namespace {

using namespace std::chrono_literals;
using standin::Rule;
using standin::testing::fetch;
using standin::testing::Fetched;
using Clock = std::chrono::steady_clock;

// The returned rule keeps its answer back until releaseHeld, stop or the wait limit lets it go.
Rule heldRule(std::string body) {
  Rule rule = Rule::text(std::move(body));
  rule.hold = true;
  return rule;
}

TEST(ServerLifecycle, HeldRequestIsAnsweredOnlyAfterRelease) {
  standin::Server server;
  server.on("GET", "/held").always(heldRule("released"));

  auto pending = std::async(std::launch::async, [&] { return fetch(server.baseUrl() + "/held"); });
  // Waiting for one held request ensures the hit count and the pending check below run after the
  // request arrived.
  ASSERT_TRUE(server.waitForHeld(1, 10s));
  EXPECT_EQ(server.hits("/held"), 1u);
  // No answer within 100 ms shows the hold really blocks the client.
  EXPECT_EQ(pending.wait_for(100ms), std::future_status::timeout);

  server.releaseHeld();
  const Fetched fetched = pending.get();
  EXPECT_EQ(fetched.status, 200);
  EXPECT_EQ(fetched.body, "released");
  // After release the held count returns to zero.
  EXPECT_TRUE(server.waitForHeld(0, 1s));
}

TEST(ServerLifecycle, ReleaseLetsOnlyThoseHeldGoAndLaterOnesWait) {
  standin::Server server;
  server.on("GET", "/held").always(heldRule("ok"));

  auto first = std::async(std::launch::async, [&] { return fetch(server.baseUrl() + "/held"); });
  ASSERT_TRUE(server.waitForHeld(1, 10s));
  // releaseHeld frees only the requests held at that moment; the later request is held anew and
  // needs its own release.
  server.releaseHeld();
  EXPECT_EQ(first.get().status, 200);

  auto second = std::async(std::launch::async, [&] { return fetch(server.baseUrl() + "/held"); });
  ASSERT_TRUE(server.waitForHeld(1, 10s));
  EXPECT_EQ(server.heldCount(), 1u);
  server.releaseHeld();
  EXPECT_EQ(second.get().status, 200);
}

TEST(ServerLifecycle, HoldEndsAtWaitLimit) {
  standin::Server server(standin::Options{.waitLimit = 200ms});
  server.on("GET", "/held").always(heldRule("gave up waiting"));
  const auto started = Clock::now();
  // Nothing releases this request, so the rule's body arrives only once the 200 ms wait limit
  // passes.
  const Fetched fetched = fetch(server.baseUrl() + "/held");
  EXPECT_EQ(fetched.body, "gave up waiting");
  EXPECT_GE(Clock::now() - started, 200ms);
}

TEST(ServerLifecycle, DelayAndStallHoldTheAnswerBack) {
  standin::Server server;
  Rule delayed = Rule::text("late");
  delayed.delay = 300ms;
  server.on("GET", "/delayed").always(delayed);
  Rule stalled = Rule::text(std::string(1000, 's'));
  // As the checks here and below show, the first 100 bytes go out, then a 300 ms pause, then the
  // rest. The full 1000 bytes therefore take at least 300 ms.
  stalled.stall = standin::Stall{100, 300ms};
  server.on("GET", "/stalled").always(stalled);

  auto started = Clock::now();
  EXPECT_EQ(fetch(server.baseUrl() + "/delayed").body, "late");
  EXPECT_GE(Clock::now() - started, 300ms);

  started = Clock::now();
  const Fetched full = fetch(server.baseUrl() + "/stalled");
  EXPECT_EQ(full.result, CURLE_OK);
  EXPECT_EQ(full.body.size(), 1000u);
  EXPECT_GE(Clock::now() - started, 300ms);
}

TEST(ServerLifecycle, ClientTimesOutOnStallAndServerStillStopsPromptly) {
  // Keeping the server in a unique_ptr lets reset destroy it mid-test so the destructor can be
  // timed.
  auto server = std::make_unique<standin::Server>(standin::Options{.waitLimit = 60s});
  Rule stalled = Rule::text(std::string(1000, 's'));
  stalled.stall = standin::Stall{100, 60s};
  server->on("GET", "/stalled").always(stalled);

  const Fetched fetched = fetch(server->baseUrl() + "/stalled", {.timeout = 2s});
  // The client gives up after 2 s, holding only the 100 bytes sent before the stall.
  EXPECT_EQ(fetched.result, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(fetched.body.size(), 100u);

  // The stall is cut short when the server stops; generous against a slow machine.
  const auto started = Clock::now();
  server.reset();
  EXPECT_LT(Clock::now() - started, 30s);
}

TEST(ServerLifecycle, StopWhileRequestIsHeldEndsTheHold) {
  standin::Server server(standin::Options{.waitLimit = 60s});
  server.on("GET", "/held").always(heldRule("answered at stop"));
  auto pending = std::async(std::launch::async, [&] { return fetch(server.baseUrl() + "/held"); });
  ASSERT_TRUE(server.waitForHeld(1, 10s));

  const auto started = Clock::now();
  server.stop();
  EXPECT_LT(Clock::now() - started, 30s);
  EXPECT_EQ(pending.get().body, "answered at stop");
  // A second stop is accepted, and the server stays closed, so a later fetch fails.
  server.stop();
  EXPECT_NE(fetch(server.baseUrl() + "/held", {.timeout = 2s}).result, CURLE_OK);
}

TEST(ServerLifecycle, TwoListenersAtOnceKeepTheirOwnRoutesAndRecords) {
  standin::Server content;
  standin::Server maps;
  // Each server takes its own port, and routes and hit counts stay per server: content counts 1,
  // maps 2.
  EXPECT_NE(content.port(), maps.port());
  content.on("GET", "/cities.json").always(Rule::text("content"));
  maps.on("GET", "/**").always(Rule::text("maps"));

  EXPECT_EQ(fetch(content.baseUrl() + "/cities.json").body, "content");
  EXPECT_EQ(fetch(maps.baseUrl() + "/cities.json").body, "maps");
  EXPECT_EQ(fetch(maps.baseUrl() + "/Maps.json").body, "maps");
  EXPECT_EQ(content.hits("/**"), 1u);
  EXPECT_EQ(maps.hits("/**"), 2u);
}

TEST(ServerLifecycle, ConcurrentRequestsAreAllRecordedWhileReadFromTest) {
  standin::Server server;
  server.on("GET", "/spots/*").always(Rule::text("spot"));
  constexpr std::size_t kThreads = 6;
  constexpr std::size_t kEach = 8;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) {
      // The reader polls requests() and hits() while the clients add records; neither count may
      // ever exceed 6 × 8 = 48.
      EXPECT_LE(server.requests().size(), kThreads * kEach);
      EXPECT_LE(server.hits("/spots/*"), kThreads * kEach);
      std::this_thread::sleep_for(1ms);
    }
  });
  std::atomic<std::size_t> answered{0};
  std::vector<std::thread> clients;
  for (std::size_t t = 0; t < kThreads; ++t) {
    clients.emplace_back([&, t] {
      for (std::size_t i = 0; i < kEach; ++i) {
        const auto path = "/spots/" + std::to_string(t) + "-" + std::to_string(i);
        if (fetch(server.baseUrl() + path).body == "spot") {
          ++answered;
        }
      }
    });
  }
  for (auto& client : clients) {
    client.join();
  }
  done = true;
  reader.join();
  EXPECT_EQ(answered, kThreads * kEach);
  EXPECT_EQ(server.hits("/spots/*", "GET"), kThreads * kEach);
  // A single star stays within the segment, so '/spots/0-*' counts only thread 0's eight paths.
  EXPECT_EQ(server.hits("/spots/0-*"), kEach);
}

// The kernel's table of TCP sockets: "local_address" as hex "ADDRESS:PORT", "st" 0A
// for listening.
std::vector<std::string> listeningAddresses(const char* table, std::uint16_t port) {
  // The first line is the table's header and is skipped. The fields are read as slot, local,
  // remote and state, and the port after the colon is parsed as hex.
  std::ifstream in(table);
  std::vector<std::string> addresses;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    const std::size_t colon = local.find(':');
    if (state == "0A" && colon != std::string::npos &&
        std::stoul(local.substr(colon + 1), nullptr, 16) == port) {
      addresses.push_back(local.substr(0, colon));
    }
  }
  return addresses;
}

TEST(ServerLifecycle, ListensOnLoopbackOnly) {
  standin::Server server;
  EXPECT_EQ(server.baseUrl(), "http://127.0.0.1:" + std::to_string(server.port()));
  // Exactly one IPv4 listening entry may exist for the port, with the address given here, and the
  // IPv6 table must have none.
  EXPECT_EQ(listeningAddresses("/proc/net/tcp", server.port()),
            std::vector<std::string>{"0100007F"});
  EXPECT_TRUE(listeningAddresses("/proc/net/tcp6", server.port()).empty());
}

TEST(ServerLifecycle, PortInUseIsRefusedNotShared) {
  standin::Server first;
  // Binding a port another server holds throws instead of sharing it; once that server stops, the
  // port can be bound again.
  EXPECT_THROW(standin::Server(standin::Options{.port = first.port()}), std::runtime_error);

  const std::uint16_t port = first.port();
  first.stop();
  standin::Server again(standin::Options{.port = port});
  again.on("GET", "/").always(Rule::text("again"));
  EXPECT_EQ(fetch(again.baseUrl() + "/").body, "again");
}

TEST(ServerLifecycle, WaitForHitsEndsOnTheRequestOrItsTimeOut) {
  standin::Server server;
  // With no request yet, waitForHits returns false after its 50 ms.
  EXPECT_FALSE(server.waitForHits("/a/*", 1, std::chrono::milliseconds(50)));
  std::thread client([&] {
    fetch(server.baseUrl() + "/a/1");
    fetch(server.baseUrl() + "/b/1");
    fetch(server.baseUrl() + "/a/2");
  });
  // Only requests whose path matches the glob count, and the optional method narrows further, so
  // POST never reaches one.
  EXPECT_TRUE(server.waitForHits("/a/*", 2, std::chrono::seconds(30)));
  EXPECT_TRUE(server.waitForHits("/b/*", 1, std::chrono::seconds(30), "GET"));
  EXPECT_FALSE(server.waitForHits("/b/*", 1, std::chrono::milliseconds(10), "POST"));
  client.join();
}

}  // namespace
