/*
 * Runs download operations through an operation queue against a local test server, while the
 * fixture pumps the main loop. Each operation fetches /img/<name>, writes the body to that name in
 * the fixture's folder, and reports through a callback appending to a shared list. The tests check
 * that a queue limited to one finishes downloads in order and leaves no file for a failed one.
 * They also check that cancelling stops a download mid-body and removes its partial file, with no
 * callback and no start of the next.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/http/DownloadOperation.h"
#include "platform/runloop/OperationQueue.h"
#include "tests/platform/http/MainLoopFixture.h"
#include "tools/standin/server.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using standin::Rule;
using testing::patternBytes;
using testing::readFile;
using testing::request;

class DownloadOperationTest : public testing::MainLoopTest {
 protected:
  // Answers every other image with its own bytes; routes named before win.
  void serveImages() {
    server_.on("GET", "/img/*").handle([](const standin::RecordedRequest& request) {
      // Each body is 50000 pattern bytes plus the request path, so every image's contents differ
      // and can be checked.
      Rule rule = Rule::text(testing::patternBytes(50000) + request.path);
      rule.headers.emplace_back("Content-Type", "image/jpeg");
      return rule;
    });
  }

  std::shared_ptr<DownloadOperation> operation(const std::string& name,
                                               std::vector<std::string>& completed) {
    return DownloadOperation::make(
        client_, request(server_.baseUrl() + "/img/" + name), folder() / name,
        [&completed, name](const HttpResponse&, const std::optional<HttpError>& error) {
          // The name is captured by value because the callback runs after this call returns.
          completed.push_back(error ? name + " failed" : name);
        });
  }

  standin::Server server_;
  HttpClient client_;
};

TEST_F(DownloadOperationTest, SerialQueueFetchesOneBodyAfterAnother) {
  // The 404 covers one request for b.jpg, the only one this test makes.
  server_.on("GET", "/img/b.jpg").next(1, Rule::text("gone", 404));
  serveImages();
  // With a limit of 1 the downloads run one after another in the order added.
  OperationQueue queue("com.yonderpicks.networkqueue", 1);
  std::vector<std::string> completed;
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
    queue.add(operation(name, completed));
  }
  ASSERT_TRUE(pumpUntil([&] { return completed.size() == 3; }));

  EXPECT_EQ(completed, (std::vector<std::string>{"a.jpg", "b.jpg failed", "c.jpg"}));
  EXPECT_TRUE(readFile(folder() / "a.jpg") == testing::patternBytes(50000) + "/img/a.jpg");
  // The failed download leaves no file behind.
  EXPECT_FALSE(std::filesystem::exists(folder() / "b.jpg"));
  EXPECT_TRUE(readFile(folder() / "c.jpg") == testing::patternBytes(50000) + "/img/c.jpg");
  const auto recorded = server_.requests();
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_EQ(recorded[0].path, "/img/a.jpg");
  EXPECT_EQ(recorded[2].path, "/img/c.jpg");
}

TEST_F(DownloadOperationTest, CancellingTheQueueStopsTheRunningDownloadAndLeavesNoFile) {
  Rule held = Rule::text(testing::patternBytes(200000));
  // The server stalls after 100000 of the 200000 bytes for ten seconds, so the download is still
  // running when the cancel comes.
  held.stall = standin::Stall{100000, 10000ms};
  server_.on("GET", "/img/first.jpg").always(held);
  serveImages();
  OperationQueue queue("com.yonderpicks.networkqueue", 1);
  std::vector<std::string> completed;
  queue.add(operation("first.jpg", completed));
  queue.add(operation("second.jpg", completed));

  // The first body is half written when the stop comes.
  ASSERT_TRUE(pumpUntil([&] { return std::filesystem::exists(folder() / "first.jpg"); }));
  queue.cancelAll();
  queue.waitUntilAllFinished();
  // Pumping afterwards gives any already-posted callback a chance to run, so an empty list means
  // none was posted.
  pumpFor(300ms);

  EXPECT_TRUE(completed.empty());
  EXPECT_FALSE(std::filesystem::exists(folder() / "first.jpg"));
  EXPECT_FALSE(std::filesystem::exists(folder() / "second.jpg"));
  // The server never saw second.jpg, so the queued operation was dropped before it began.
  EXPECT_EQ(server_.hits("/img/second.jpg"), 0u);
}

}  // namespace
}  // namespace platform
