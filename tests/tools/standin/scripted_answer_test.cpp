/*
 * Exercises scripted routes on standin::Server over real HTTP with fetch. A route is registered
 * with on(method, glob) and answered by rules queued with next, a kept rule from always, or a
 * handler function. Rules shape the answer: an early drop, gzip, chunked framing, redirects. Every
 * request is recorded with its method, path, query, headers and body, which requests() and hits()
 * read back. Each test gets a fresh server from the fixture.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "tests/tools/standin/http_fetch.h"
#include "tests/tools/standin/temp_folder.h"
#include "tools/standin/server.h"

namespace {

using namespace std::chrono_literals;
using standin::Rule;
using standin::testing::fetch;
using standin::testing::FetchOptions;

// url prefixes the server's base address, so tests pass only the path and query.
class ScriptedAnswers : public ::testing::Test {
 protected:
  std::string url(const std::string& target) const { return server_.baseUrl() + target; }

  standin::Server server_;
};

TEST_F(ScriptedAnswers, DropAfterThousandBytesLeavesClientWithShortBody) {
  const std::string body = standin::testing::patternBytes(100000);
  Rule rule = Rule::text(body);
  // The server cuts the connection after 1000 body bytes while still announcing the full
  // Content-Length, so libcurl reports a partial file.
  rule.dropAfter = 1000;
  server_.on("GET", "/package/*.tsm").always(rule);

  const auto fetched = fetch(url("/package/monaco.tsm?osName=linux"));
  EXPECT_EQ(fetched.result, CURLE_PARTIAL_FILE);
  EXPECT_EQ(fetched.status, 200);
  EXPECT_EQ(fetched.header("Content-Length"), "100000");
  ASSERT_EQ(fetched.body.size(), 1000u);
  EXPECT_TRUE(fetched.body == body.substr(0, 1000));

  // Chunked framing sends no Content-Length, so this case checks only for a failed result and the
  // 1000-byte body.
  rule.chunked = true;
  server_.on("GET", "/package/*.tsm").always(rule);
  const auto chunked = fetch(url("/package/monaco.tsm"));
  EXPECT_NE(chunked.result, CURLE_OK);
  EXPECT_EQ(chunked.body.size(), 1000u);

  const auto recorded = server_.requests();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].method, "GET");
  EXPECT_EQ(recorded[0].path, "/package/monaco.tsm");
  EXPECT_EQ(recorded[0].query, "osName=linux");
  EXPECT_EQ(recorded[1].query, "");
  // The query is kept apart from the path, and the double-star pattern counts both recorded
  // requests.
  EXPECT_EQ(server_.hits("/package/**"), 2u);
}

TEST_F(ScriptedAnswers, QueuedRulesAnswerNextRequestsThenKeptOne) {
  // Trace of the five statuses: the first registration's two queued 503s go first, then the second
  // registration's single queued 500. Once every queue is used up, the kept rule answers 200 for
  // the rest.
  server_.on("GET", "/cities.json").next(2, Rule::text("busy", 503)).always(Rule::text("[]"));
  server_.on("GET", "/cities.json").next(1, Rule::text("late", 500));

  std::vector<long> statuses;
  for (int i = 0; i < 5; ++i) {
    statuses.push_back(fetch(url("/cities.json")).status);
  }
  EXPECT_EQ(statuses, (std::vector<long>{503, 503, 500, 200, 200}));
  EXPECT_EQ(server_.hits("/cities.json", "GET"), 5u);
}

TEST_F(ScriptedAnswers, UsedUpRouteFallsThroughToLaterRoutesAndFolder) {
  standin::testing::TempFolder temp;
  temp.write("Maps.json", "{\"maps\":[]}");
  // With root set, files in the temp folder answer requests no route takes.
  standin::Server withFolder(standin::Options{.root = temp.path()});
  withFolder.on("*", "/Maps.json").next(1, Rule::text("down", 503));
  withFolder.on("POST", "/**").always(Rule::text("posted"));

  const std::string base = withFolder.baseUrl();
  // The first GET uses the single queued 503. The second GET finds that route used up and the POST
  // route not matching, so the folder's file answers. The POST then falls to the POST route, and
  // an unknown path gets 404.
  EXPECT_EQ(fetch(base + "/Maps.json").status, 503);
  EXPECT_EQ(fetch(base + "/Maps.json").body, "{\"maps\":[]}");
  EXPECT_EQ(fetch(base + "/Maps.json", {.method = "POST", .body = "x"}).body, "posted");
  EXPECT_EQ(fetch(base + "/nothing").status, 404);
  // The fixture's server has no routes and no root folder, so it also answers 404.
  EXPECT_EQ(fetch(url("/nothing")).status, 404);
}

TEST_F(ScriptedAnswers, HandlerSeesWholeRequestAndRecordKeepsIt) {
  // The handler builds a fresh Rule from each recorded request. Header lookup ignores case, as the
  // sent TS-Uid and the asked ts-uid show, and value_or supplies "none" when the header is absent.
  server_.on("POST", "/app/*.json").handle([](const standin::RecordedRequest& request) {
    Rule rule = Rule::text(request.query + "|" + request.body);
    rule.headers.emplace_back("Content-Type", "application/json");
    rule.headers.emplace_back("X-Seen", request.header("ts-uid").value_or("none"));
    return rule;
  });
  const auto fetched =
      fetch(url("/app/getarticles.json?city_id=7&platform=ios"),
            {.method = "POST",
             .headers = {"TS-Uid: abc", "Content-Type: application/x-www-form-urlencoded"},
             .body = "email=a%40b.c&x=1"});
  ASSERT_EQ(fetched.result, CURLE_OK);
  EXPECT_EQ(fetched.body, "city_id=7&platform=ios|email=a%40b.c&x=1");
  EXPECT_EQ(fetched.header("Content-Type"), "application/json");
  EXPECT_EQ(fetched.header("X-Seen"), "abc");

  const auto recorded = server_.requests();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].method, "POST");
  EXPECT_EQ(recorded[0].path, "/app/getarticles.json");
  EXPECT_EQ(recorded[0].body, "email=a%40b.c&x=1");
  EXPECT_EQ(recorded[0].header("TS-UID"), "abc");
}

TEST_F(ScriptedAnswers, HandlerThatThrowsGivesServerError) {
  // An exception thrown by a handler becomes a 500 whose body carries the exception's message.
  server_.on("*", "/boom").handle([](const standin::RecordedRequest&) -> Rule {
    throw std::runtime_error("broken script");
  });
  const auto fetched = fetch(url("/boom"));
  EXPECT_EQ(fetched.status, 500);
  EXPECT_NE(fetched.body.find("broken script"), std::string::npos);
}

TEST_F(ScriptedAnswers, MultipartBodyIsRecordedAsSent) {
  server_.on("POST", "/fcdCollector/collect/").always(Rule::text("ok"));
  const std::string body =
      "--XyZ\r\nContent-Disposition: form-data; name=\"positions.txt\"; "
      "filename=\"positions.txt\"\r\n\r\n1 2 3\r\n--XyZ--\r\n";
  // The recorded body must equal the sent one byte for byte, CRLFs and closing boundary included.
  const auto fetched = fetch(url("/fcdCollector/collect/?tripId=1"),
                             {.method = "POST",
                              .headers = {"Content-Type: multipart/form-data; boundary=XyZ"},
                              .body = body});
  EXPECT_EQ(fetched.body, "ok");
  const auto recorded = server_.requests();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].body, body);
  EXPECT_EQ(recorded[0].header("Content-Type"), "multipart/form-data; boundary=XyZ");
}

TEST_F(ScriptedAnswers, GzipBodyDecodesToOriginal) {
  const std::string original = "{\"spots\":[" + std::string(5000, ' ') + "]}";
  Rule rule = Rule::text(original);
  rule.gzip = true;
  rule.headers.emplace_back("Content-Type", "application/json");
  server_.on("GET", "/articles").always(rule);

  // Without decodeContent the client does not decode the body, so the raw gzip stream arrives
  // starting with the two gzip magic bytes.
  const auto raw = fetch(url("/articles"), {.headers = {"Accept-Encoding: gzip"}});
  ASSERT_EQ(raw.result, CURLE_OK);
  EXPECT_EQ(raw.header("Content-Encoding"), "gzip");
  ASSERT_GE(raw.body.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(raw.body[0]), 0x1f);
  EXPECT_EQ(static_cast<unsigned char>(raw.body[1]), 0x8b);
  // The 5000 spaces compress well, so the raw body must be shorter than the 5012-byte original.
  EXPECT_LT(raw.body.size(), original.size());

  const auto decoded = fetch(url("/articles"), {.decodeContent = true});
  ASSERT_EQ(decoded.result, CURLE_OK);
  EXPECT_EQ(decoded.body, original);

  rule.chunked = true;
  server_.on("GET", "/articles").always(rule);
  // Gzip combined with chunked framing must still decode to the original.
  EXPECT_EQ(fetch(url("/articles"), {.decodeContent = true}).body, original);
}

TEST_F(ScriptedAnswers, ChunkedTransferFramesBodyInChunks) {
  Rule rule = Rule::text("0123456789abcdefghijKLMNO");
  rule.chunked = true;
  rule.chunkSize = 10;
  server_.on("GET", "/chunked").always(rule);

  const auto framed = fetch(url("/chunked"), {.decodeTransfer = false});
  ASSERT_EQ(framed.result, CURLE_OK);
  EXPECT_EQ(framed.header("Transfer-Encoding"), "chunked");
  EXPECT_EQ(framed.header("Content-Length"), "");
  // Chunk sizes are written in hex: 10 bytes is "a". The 25-byte body splits into chunks of 10, 10
  // and 5, and a zero-size chunk with a blank line ends it.
  EXPECT_EQ(framed.body, "a\r\n0123456789\r\na\r\nabcdefghij\r\n5\r\nKLMNO\r\n0\r\n\r\n");

  EXPECT_EQ(fetch(url("/chunked")).body, "0123456789abcdefghijKLMNO");

  rule.body.clear();
  server_.on("GET", "/chunked").always(rule);
  // An empty body under chunked framing is only the terminating zero chunk.
  EXPECT_EQ(fetch(url("/chunked"), {.decodeTransfer = false}).body, "0\r\n\r\n");
}

TEST_F(ScriptedAnswers, RedirectLeadsToTarget) {
  server_.on("GET", "/old/*").always(Rule::redirect("/new/cities.json", 301));
  server_.on("GET", "/new/*").always(Rule::text("moved here"));

  const auto first = fetch(url("/old/cities.json"));
  EXPECT_EQ(first.status, 301);
  EXPECT_EQ(first.header("Location"), "/new/cities.json");

  const auto followed = fetch(url("/old/cities.json"), {.followRedirects = true});
  EXPECT_EQ(followed.status, 200);
  EXPECT_EQ(followed.body, "moved here");
  // Only the followed fetch reaches /new, so it counts a single hit.
  EXPECT_EQ(server_.hits("/new/cities.json"), 1u);
}

TEST_F(ScriptedAnswers, HeadOnScriptedRouteSendsNoBody) {
  Rule rule = Rule::text("twelve bytes");
  // The GET route also answers HEAD. It gives the 12-byte body's Content-Length but sends no body,
  // and the record keeps HEAD as the method.
  rule.status = 200;
  server_.on("GET", "/getimages.json").always(rule);
  const auto head = fetch(url("/getimages.json"), {.method = "HEAD"});
  ASSERT_EQ(head.result, CURLE_OK);
  EXPECT_EQ(head.header("Content-Length"), "12");
  EXPECT_TRUE(head.body.empty());
  EXPECT_EQ(server_.requests().at(0).method, "HEAD");
}

TEST_F(ScriptedAnswers, RangeHeaderDoesNotCutScriptedBody) {
  server_.on("GET", "/whole").always(Rule::text("whole body"));
  // Scripted answers ignore Range: the status stays 200 rather than 206, and the whole body comes
  // back.
  const auto fetched = fetch(url("/whole"), {.headers = {"Range: bytes=2-3"}});
  EXPECT_EQ(fetched.status, 200);
  EXPECT_EQ(fetched.body, "whole body");
}

TEST_F(ScriptedAnswers, VeryLongPathIsAnswered) {
  // An 8001-character path still gets an ordinary 404 over a completed exchange.
  const auto fetched = fetch(url("/" + std::string(8000, 'a')));
  EXPECT_EQ(fetched.result, CURLE_OK);
  EXPECT_EQ(fetched.status, 404);
}

}  // namespace
