#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/HttpClient.h"
#include "platform/runloop/SerialQueue.h"
#include "tests/platform/http/MainLoopFixture.h"
#include "tools/standin/server.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using standin::Rule;
using testing::patternBytes;
using testing::readFile;
using testing::request;

Rule jsonRule(std::string body, std::string contentType = "application/json", int status = 200) {
  Rule rule = Rule::text(std::move(body), status);
  rule.headers.emplace_back("Content-Type", std::move(contentType));
  return rule;
}

struct Answer {
  bool arrived = false;
  bool onMainThread = false;
  HttpResponse response;
  std::string body;
  PlistValue json;
  std::optional<HttpError> error;
};

class HttpClientTest : public testing::MainLoopTest {
 protected:
  std::string url(const std::string& target) const { return server_.baseUrl() + target; }

  Answer send(HttpRequest request, HttpClient* client = nullptr) {
    Answer answer;
    (client ? *client : client_)
        .send(std::move(request), [&](const HttpResponse& response, std::string body,
                                      const std::optional<HttpError>& error) {
          answer = {true, MainLoop::isMainThread(), response, std::move(body), {}, error};
        });
    EXPECT_TRUE(pumpUntil([&] { return answer.arrived; }));
    return answer;
  }

  Answer sendForJson(HttpRequest request, std::vector<std::string> types,
                     HttpClient* client = nullptr) {
    Answer answer;
    (client ? *client : client_)
        .sendForJson(std::move(request), std::move(types),
                     [&](const HttpResponse& response, PlistValue json,
                         const std::optional<HttpError>& error) {
                       answer = {true, MainLoop::isMainThread(), response,
                                 {},   std::move(json),          error};
                     });
    EXPECT_TRUE(pumpUntil([&] { return answer.arrived; }));
    return answer;
  }

  standin::Server server_;
  HttpClient client_;
};

TEST_F(HttpClientTest, PostSendsHeadersAndBodyExactlyAndAnswersOnMainThread) {
  server_.on("POST", "/app/getarticles.json").always(jsonRule("[]"));
  HttpRequest request;
  request.method = "POST";
  request.url = url("/app/getarticles.json");
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                     {"Content-Length", "22"}};
  request.body = "platform=ios&city_id=1";
  const Answer answer = send(request);

  ASSERT_FALSE(answer.error) << answer.error->message;
  EXPECT_TRUE(answer.onMainThread);
  EXPECT_EQ(answer.response.status, 200);
  EXPECT_EQ(answer.response.mediaType(), "application/json");
  EXPECT_EQ(answer.body, "[]");
  const auto recorded = server_.requests();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].method, "POST");
  EXPECT_EQ(recorded[0].body, "platform=ios&city_id=1");
  EXPECT_EQ(recorded[0].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(recorded[0].header("Content-Length"), "22");
  EXPECT_FALSE(recorded[0].header("Expect"));
}

TEST_F(HttpClientTest, AGivenDeliveryQueueGetsTheAnswerWithoutTheMainLoop) {
  server_.on("GET", "/q").always(Rule::text("ok"));
  auto queue = SerialQueue::create("delivery");
  std::mutex mutex;
  std::condition_variable arrived;
  std::optional<std::string> body;
  bool onQueue = false;
  HttpRequest request;
  request.url = url("/q");
  client_.send(
      request,
      [&](const HttpResponse&, std::string answer, const std::optional<HttpError>&) {
        std::lock_guard lock(mutex);
        onQueue = queue->isCurrent();
        body = std::move(answer);
        arrived.notify_all();
      },
      queue);
  std::unique_lock lock(mutex);
  ASSERT_TRUE(arrived.wait_for(lock, 20s, [&] { return body.has_value(); }));
  EXPECT_EQ(*body, "ok");
  EXPECT_TRUE(onQueue);
}

TEST_F(HttpClientTest, ABodyWithoutAContentTypeGoesWithoutOne) {
  server_.on("POST", "/raw").always(Rule::text("ok"));
  HttpRequest request;
  request.method = "POST";
  request.url = url("/raw");
  request.body = "raw bytes";
  ASSERT_FALSE(send(request).error);
  const auto recorded = server_.requests();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].body, "raw bytes");
  EXPECT_FALSE(recorded[0].header("Content-Type"));
}

TEST_F(HttpClientTest, HeadCarriesItsHeadersAndGetsStatusWithoutBody) {
  server_.on("GET", "/app/getarticles.json")
      .next(1, Rule::text("", 304))
      .always(Rule::text("ignored body", 200));
  HttpRequest request;
  request.method = "HEAD";
  request.url = url("/app/getarticles.json?city_id=1&platform=ios");
  request.headers = {{"If-Modified-Since", "Sun, 06 Mar 2016 00:00:00 GMT"}};

  EXPECT_EQ(send(request).response.status, 304);
  const Answer second = send(request);
  ASSERT_FALSE(second.error) << second.error->message;
  EXPECT_EQ(second.response.status, 200);
  EXPECT_EQ(second.body, "");

  const auto recorded = server_.requests();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].method, "HEAD");
  EXPECT_EQ(recorded[0].query, "city_id=1&platform=ios");
  EXPECT_EQ(recorded[0].header("If-Modified-Since"), "Sun, 06 Mar 2016 00:00:00 GMT");
}

TEST_F(HttpClientTest, JsonAnswersAreJudgedByStatusTypeAndText) {
  struct Case {
    const char* name;
    Rule rule;
    std::vector<std::string> accepted;
    std::optional<HttpErrorKind> error;
  };
  std::vector<std::string> withHtml = jsonContentTypes();
  withHtml.push_back("text/html");
  const std::vector<Case> cases = {
      {"json list", jsonRule("[1,2]"), jsonContentTypes(), std::nullopt},
      {"type with charset", jsonRule("{}", "Application/JSON; charset=utf-8"), jsonContentTypes(),
       std::nullopt},
      {"text/javascript", jsonRule("{}", "text/javascript"), jsonContentTypes(), std::nullopt},
      {"html accepted when asked", jsonRule("[]", "text/html"), withHtml, std::nullopt},
      {"html refused", jsonRule("[]", "text/html"), jsonContentTypes(), HttpErrorKind::ContentType},
      {"octet stream", jsonRule("[]", "application/octet-stream"), jsonContentTypes(),
       HttpErrorKind::ContentType},
      {"no type", Rule::text("[]"), jsonContentTypes(), HttpErrorKind::ContentType},
      {"server error", jsonRule("[]", "application/json", 500), jsonContentTypes(),
       HttpErrorKind::Status},
      {"not json", jsonRule("not json"), jsonContentTypes(), HttpErrorKind::Unparsable},
      {"empty", jsonRule(""), jsonContentTypes(), HttpErrorKind::Unparsable},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    server_.on("GET", "/json").next(1, testCase.rule);
    HttpRequest request;
    request.url = url("/json");
    const Answer answer = sendForJson(request, testCase.accepted);
    ASSERT_EQ(answer.error.has_value(), testCase.error.has_value())
        << (answer.error ? answer.error->message : "");
    if (answer.error) {
      EXPECT_EQ(answer.error->kind, *testCase.error);
      EXPECT_EQ(answer.error->status, testCase.rule.status);
      EXPECT_TRUE(answer.json.isNull());
    } else {
      EXPECT_FALSE(answer.json.isNull());
    }
  }
}

TEST_F(HttpClientTest, AnswerOverTheLimitFailsWithoutKeepingIt) {
  HttpClient small({.answerLimit = 1000});
  server_.on("GET", "/big").always(jsonRule(std::string(1001, ' ') + "[]"));
  server_.on("GET", "/fits").always(jsonRule(std::string(998, ' ') + "[]"));

  const Answer big = sendForJson(request(url("/big")), jsonContentTypes(), &small);
  ASSERT_TRUE(big.error);
  EXPECT_EQ(big.error->kind, HttpErrorKind::BodyTooLarge);
  EXPECT_EQ(big.error->status, 200);
  const Answer fits = sendForJson(request(url("/fits")), jsonContentTypes(), &small);
  EXPECT_FALSE(fits.error);
}

TEST_F(HttpClientTest, BrokenConnectionsAreNetworkErrors) {
  Rule cut = jsonRule(patternBytes(20000));
  cut.dropAfter = 10000;
  server_.on("GET", "/cut").always(cut);
  const Answer cutShort = send(request(url("/cut")));
  ASSERT_TRUE(cutShort.error);
  EXPECT_EQ(cutShort.error->kind, HttpErrorKind::Network);
  EXPECT_EQ(cutShort.error->status, 200);

  const std::string stoppedBase = server_.baseUrl();
  server_.stop();
  const Answer refused = send(request(stoppedBase + "/cities.json"));
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->kind, HttpErrorKind::Network);
  EXPECT_EQ(refused.error->status, 0);
}

TEST_F(HttpClientTest, TimeOutCountsSilenceNotTheWholeTransfer) {
  Rule silent = jsonRule("[]");
  silent.delay = 3000ms;
  server_.on("GET", "/silent").always(silent);
  const Answer timedOut = send(request(url("/silent"), "GET", {}, 300ms));
  ASSERT_TRUE(timedOut.error);
  EXPECT_EQ(timedOut.error->kind, HttpErrorKind::TimedOut);

  // Two pauses that each stay well under the time-out add up to more than it; the
  // margins allow for slow connects under sanitizers.
  Rule slow = jsonRule(patternBytes(50000));
  slow.delay = 3000ms;
  slow.stall = standin::Stall{20000, 3000ms};
  server_.on("GET", "/slow").always(slow);
  const Answer slowButSteady = send(request(url("/slow"), "GET", {}, 5000ms));
  ASSERT_FALSE(slowButSteady.error) << slowButSteady.error->message;
  EXPECT_EQ(slowButSteady.body, patternBytes(50000));
}

TEST_F(HttpClientTest, OnlyBodilessRequestsFollowRedirects) {
  server_.on("*", "/moved").always(Rule::redirect("/here"));
  server_.on("*", "/here").always(jsonRule("{}"));

  const Answer get = send(request(url("/moved")));
  EXPECT_EQ(get.response.status, 200);
  EXPECT_EQ(get.body, "{}");

  const Answer post = send(request(url("/moved"), "POST", "password=secret"));
  EXPECT_EQ(post.response.status, 302);
  EXPECT_EQ(server_.hits("/here", "POST"), 0u);
  EXPECT_EQ(server_.hits("/here", "GET"), 1u);
}

// Each hop is judged before it is taken: a refused one reaches no server.
TEST_F(HttpClientTest, RedirectsGoOnlyWhereTheRequestAllows) {
  standin::Server other;
  other.on("GET", "/*").always(Rule::text("elsewhere"));
  server_.on("GET", "/here").always(Rule::text("here"));
  server_.on("GET", "/near").always(Rule::redirect("/here"));
  server_.on("GET", "/away").always(Rule::redirect(other.baseUrl() + "/x"));
  server_.on("GET", "/twice").always(Rule::redirect("/away", 301));
  server_.on("GET", "/named")
      .always(Rule::redirect("http://localhost:" + std::to_string(server_.port()) + "/here"));
  server_.on("GET", "/ftp").always(Rule::redirect("ftp://127.0.0.1/x"));

  struct Case {
    const char* target;
    bool pinned;
    std::optional<std::string> body;  // none: the transfer fails as a refused redirect
  };
  for (const Case& c : {Case{"/near", true, "here"}, Case{"/away", false, "elsewhere"},
                        Case{"/away", true, std::nullopt}, Case{"/twice", true, std::nullopt},
                        Case{"/named", true, std::nullopt}, Case{"/ftp", false, std::nullopt}}) {
    SCOPED_TRACE(std::string(c.target) + (c.pinned ? " pinned" : ""));
    const std::size_t elsewhere = other.requests().size();
    HttpRequest pinned = request(url(c.target));
    pinned.redirectsStayOnOrigin = c.pinned;
    const Answer answer = send(pinned);
    if (c.body) {
      ASSERT_FALSE(answer.error) << answer.error->message;
      EXPECT_EQ(answer.body, *c.body);
      continue;
    }
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->kind, HttpErrorKind::Redirect);
    EXPECT_EQ(answer.error->status, 302);
    EXPECT_NE(answer.error->message.find("was refused"), std::string::npos)
        << answer.error->message;
    EXPECT_EQ(other.requests().size(), elsewhere);
  }
  EXPECT_EQ(server_.hits("/here"), 1u);
}

TEST_F(HttpClientTest, ABodyLimitStopsTheAnswerOnceItIsPassed) {
  server_.on("GET", "/fits").always(Rule::text(std::string(1000, 'x')));
  server_.on("GET", "/over").always(Rule::text(std::string(1001, 'x')));
  // Read to its end, this body would fail as a cut connection instead.
  Rule endless = Rule::text(patternBytes(400000));
  endless.chunked = true;
  endless.dropAfter = 300000;
  server_.on("GET", "/endless").always(endless);

  for (const char* target : {"/fits", "/over", "/endless"}) {
    SCOPED_TRACE(target);
    HttpRequest limited = request(url(target));
    limited.maxBodyBytes = 1000;
    const auto file = folder() / (std::string(target + 1) + ".tmp");
    bool done = false;
    std::optional<HttpError> error;
    client_.download(limited, file,
                     [&](const HttpResponse&, const std::optional<HttpError>& failure) {
                       error = failure;
                       done = true;
                     });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    if (std::string(target) == "/fits") {
      ASSERT_FALSE(error) << error->message;
      EXPECT_EQ(readFile(file), std::string(1000, 'x'));
      continue;
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, HttpErrorKind::BodyTooLarge) << error->message;
    EXPECT_EQ(error->status, 200);
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

TEST_F(HttpClientTest, RequestsThatCannotBeSentAsGivenFailWithoutReachingTheServer) {
  std::vector<HttpRequest> requests = {request("file:///etc/passwd"), request("ftp://127.0.0.1/x"),
                                       request(""), request(url("/x")), request(url("/x"))};
  requests[3].headers = {{"X-Test", "a\r\nInjected: yes"}};
  requests[4].headers = {{"Bad\nName", "a"}};
  for (const auto& request : requests) {
    SCOPED_TRACE(request.url);
    const Answer answer = send(request);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->kind, HttpErrorKind::InvalidRequest);
    EXPECT_TRUE(answer.body.empty());
  }
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(HttpClientTest, StreamDeliversEventsInOrderOnMainThread) {
  const std::string body = patternBytes(300000);
  server_.on("POST", "/app/getimages.json").always(jsonRule(body, "application/zip"));
  std::vector<std::string> events;
  std::string received;
  bool ended = false;
  bool allOnMain = true;
  HttpStreamHandlers handlers;
  handlers.response = [&](const HttpResponse& response) {
    allOnMain &= MainLoop::isMainThread();
    events.push_back("response " + std::to_string(response.status));
  };
  handlers.data = [&](const std::string& bytes) {
    allOnMain &= MainLoop::isMainThread();
    if (events.back() != "data") {
      events.push_back("data");
    }
    received += bytes;
  };
  handlers.finish = [&] {
    events.push_back("finish");
    ended = true;
  };
  handlers.failure = [&](const HttpError&) {
    events.push_back("failure");
    ended = true;
  };
  client_.stream(request(url("/app/getimages.json"), "POST", "city_id=1"), handlers);
  ASSERT_TRUE(pumpUntil([&] { return ended; }));
  EXPECT_EQ(events, (std::vector<std::string>{"response 200", "data", "finish"}));
  EXPECT_TRUE(received == body);
  EXPECT_TRUE(allOnMain);

  Rule cut = jsonRule(body, "application/zip");
  cut.dropAfter = 1000;
  server_.on("POST", "/app/getimages.json").next(1, cut);
  events.clear();
  ended = false;
  client_.stream(request(url("/app/getimages.json"), "POST"), handlers);
  ASSERT_TRUE(pumpUntil([&] { return ended; }));
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front(), "response 200");
  EXPECT_EQ(events.back(), "failure");
}

TEST_F(HttpClientTest, DownloadKeepsOnlyWholeSuccessfulBodies) {
  const std::string body = patternBytes(200000);
  server_.on("GET", "/image.jpg").always(jsonRule(body, "image/jpeg"));
  server_.on("GET", "/missing.jpg").always(Rule::text("not here", 404));
  Rule cut = jsonRule(body, "image/jpeg");
  cut.dropAfter = 100000;
  server_.on("GET", "/cut.jpg").always(cut);
  server_.on("GET", "/empty.jpg").always(jsonRule("", "image/jpeg"));

  struct Case {
    std::string target;
    std::optional<HttpErrorKind> error;
    long status;
  };
  for (const Case& testCase : std::vector<Case>{{"/image.jpg", std::nullopt, 200},
                                                {"/missing.jpg", HttpErrorKind::Status, 404},
                                                {"/cut.jpg", HttpErrorKind::Network, 200},
                                                {"/empty.jpg", std::nullopt, 200}}) {
    SCOPED_TRACE(testCase.target);
    const auto file = folder() / "download.tmp";
    std::filesystem::remove(file);
    bool done = false;
    std::optional<HttpError> error;
    long status = 0;
    client_.download(request(url(testCase.target)), file,
                     [&](const HttpResponse& response, const std::optional<HttpError>& failure) {
                       status = response.status;
                       error = failure;
                       done = true;
                     });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    EXPECT_EQ(status, testCase.status);
    ASSERT_EQ(error.has_value(), testCase.error.has_value());
    if (error) {
      EXPECT_EQ(error->kind, *testCase.error);
      EXPECT_EQ(error->status, testCase.status);
      EXPECT_FALSE(std::filesystem::exists(file));
    } else {
      ASSERT_TRUE(std::filesystem::exists(file));
      EXPECT_TRUE(readFile(file) == (testCase.target == "/empty.jpg" ? "" : body));
    }
  }
}

TEST_F(HttpClientTest, RefusedDownloadLeavesAnExistingFileAlone) {
  server_.on("GET", "/missing.jpg").always(Rule::text("not here", 404));
  const auto file = folder() / "kept.jpg";
  {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    std::fputs("good image", out);
    std::fclose(out);
  }
  bool done = false;
  client_.download(request(url("/missing.jpg")), file,
                   [&](const HttpResponse&, const std::optional<HttpError>&) { done = true; });
  ASSERT_TRUE(pumpUntil([&] { return done; }));
  EXPECT_EQ(readFile(file), "good image");
}

TEST_F(HttpClientTest, CancelledTransfersDeliverNothingMore) {
  Rule held = jsonRule("[]");
  held.hold = true;
  server_.on("GET", "/held").always(held);

  std::atomic<int> deliveries{0};
  const HttpTransfer whole = client_.send(
      request(url("/held")),
      [&](const HttpResponse&, std::string, const std::optional<HttpError>&) { ++deliveries; });
  HttpStreamHandlers handlers;
  handlers.response = [&](const HttpResponse&) { ++deliveries; };
  handlers.finish = [&] { ++deliveries; };
  handlers.failure = [&](const HttpError&) { ++deliveries; };
  const HttpTransfer streamed = client_.stream(request(url("/held")), handlers);
  const auto file = folder() / "held.bin";
  const HttpTransfer downloaded =
      client_.download(request(url("/held")), file,
                       [&](const HttpResponse&, const std::optional<HttpError>&) { ++deliveries; });
  ASSERT_TRUE(server_.waitForHeld(3, 20s));

  whole.cancel();
  streamed.cancel();
  downloaded.cancel();
  EXPECT_TRUE(whole.isCancelled());
  server_.releaseHeld();
  pumpFor(500ms);
  EXPECT_EQ(deliveries.load(), 0);
  EXPECT_FALSE(std::filesystem::exists(file));

  // Cancelling after the answer was queued on the main queue still drops it.
  server_.on("GET", "/quick").always(jsonRule("[]"));
  bool arrived = false;
  const HttpTransfer quick = client_.send(
      request(url("/quick")),
      [&](const HttpResponse&, std::string, const std::optional<HttpError>&) { arrived = true; });
  while (server_.hits("/quick") == 0) {
    std::this_thread::sleep_for(5ms);
  }
  std::this_thread::sleep_for(200ms);
  quick.cancel();
  pumpFor(300ms);
  EXPECT_FALSE(arrived);
}

TEST_F(HttpClientTest, ClientGoingAwayEndsItsTransfersSilently) {
  Rule held = jsonRule("[]");
  held.hold = true;
  server_.on("GET", "/held").always(held);
  bool delivered = false;
  {
    HttpClient shortLived;
    shortLived.send(request(url("/held")),
                    [&](const HttpResponse&, std::string, const std::optional<HttpError>&) {
                      delivered = true;
                    });
    ASSERT_TRUE(server_.waitForHeld(1, 20s));
  }
  server_.releaseHeld();
  pumpFor(200ms);
  EXPECT_FALSE(delivered);
}

TEST_F(HttpClientTest, ManyTransfersRunTogether) {
  server_.on("GET", "/n/*").handle([](const standin::RecordedRequest& request) {
    return jsonRule("\"" + request.path + "\"");
  });
  constexpr int kCount = 20;
  std::vector<std::string> bodies(kCount);
  int done = 0;
  for (int i = 0; i < kCount; ++i) {
    client_.send(request(url("/n/" + std::to_string(i))),
                 [&, i](const HttpResponse&, std::string body, const std::optional<HttpError>&) {
                   bodies[i] = std::move(body);
                   ++done;
                 });
  }
  ASSERT_TRUE(pumpUntil([&] { return done == kCount; }));
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(bodies[i], "\"/n/" + std::to_string(i) + "\"");
  }
}

}  // namespace
}  // namespace platform
