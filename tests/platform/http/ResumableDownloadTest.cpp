// The resumable download against the map data stand-in: files and partial files,
// ranges and validators, how each kind of answer ends, pause, cancel and the end of
// background time. Each test runs in a process of its own with a fresh home.

#include "platform/http/ResumableDownload.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/appfolders/AppFolders.h"
#include "platform/files/FileOperations.h"
#include "platform/http/Reachability.h"
#include "tests/platform/http/MainLoopFixture.h"
#include "tools/mapdata_service/MapDataService.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using standin::MapDataScript;
using testing::patternBytes;
using testing::readFile;

constexpr const char* kFile = "v1/20150413/package/monaco.tsm";

struct Outcome {
  std::optional<std::string> finalAddress;
  std::optional<HttpError> error;
  bool ended() const { return finalAddress || error; }
};

class ResumableDownloadTest : public testing::MainLoopTest {
 protected:
  void SetUp() override {
    MainLoopTest::SetUp();
    ::setenv("YPK_HOME", (folder() / "home").c_str(), 1);
    bytes = patternBytes(300000);
    service.putFile(kFile, bytes);
    service.start();
    target = folder() / "Library" / "monaco";
  }

  void TearDown() override {
    Reachability::shared().setStatusForTesting(std::nullopt);
    MainLoopTest::TearDown();
  }

  std::string address(const std::string& relative = kFile) const {
    return service.mapServerUrl() + relative + "?osName=x&uid=y";
  }

  std::shared_ptr<ResumableDownload> make(const std::string& url,
                                          std::chrono::milliseconds timeout = 20s) {
    HttpRequest request;
    request.url = url;
    request.timeout = timeout;
    auto download = ResumableDownload::create(HttpClient::shared(), request, target);
    download->setProgressHandler([this](const ResumableProgress& p) { progress.push_back(p); });
    download->setCompletionHandlers(
        [this](const std::string& final) { outcome.finalAddress = final; },
        [this](const HttpError& error) { outcome.error = error; });
    return download;
  }

  Outcome run(const std::string& url, std::chrono::milliseconds timeout = 20s,
              std::optional<FileSizeBound> bound = std::nullopt) {
    outcome = {};
    auto download = make(url, timeout);
    download->setFileSizeBound(bound);
    download->start();
    EXPECT_TRUE(pumpUntil([&] { return outcome.ended(); }));
    EXPECT_TRUE(download->isFinished());
    return outcome;
  }

  std::vector<standin::RecordedRequest> gets() const {
    std::vector<standin::RecordedRequest> found;
    for (const auto& request : service.requests()) {
      if (request.path.ends_with("monaco.tsm")) {
        found.push_back(request);
      }
    }
    return found;
  }

  std::filesystem::path partial() const {
    return ResumableDownload::partialFilePathForAddress(address());
  }

  standin::MapDataService service;
  std::string bytes;
  std::filesystem::path target;
  Outcome outcome;
  std::vector<ResumableProgress> progress;
};

TEST_F(ResumableDownloadTest, LandsTheWholeFileUnderTheDecodedLastSegmentAndReportsEachChunk) {
  EXPECT_EQ(ResumableDownload::fileNameForAddress("http://h/a/b%20c.tsm?x=/y#z"), "b c.tsm");
  for (const char* address : {"http://h/a/..", "http://h/a/%2E%2E", "http://h/a/x%2Fy",
                              "http://h/a/", "http://h", "http://h/x%00y"}) {
    EXPECT_EQ(ResumableDownload::fileNameForAddress(address), std::nullopt) << address;
  }

  const Outcome done = run(address());
  EXPECT_EQ(done.finalAddress, address());
  EXPECT_EQ(readFile(target / "monaco.tsm"), bytes);
  EXPECT_EQ(countEntries(ResumableDownload::incompleteFolder()), 0u);
  EXPECT_EQ(partial().parent_path(), AppFolders::standard().tmp() / "Incomplete");
  ASSERT_FALSE(progress.empty());
  std::size_t sum = 0;
  for (const auto& p : progress) {
    sum += p.chunkBytes;
    EXPECT_EQ(p.requestBytesExpected, 300000);
    EXPECT_EQ(p.fileBytesExpected, 300000);
    EXPECT_EQ(p.fileBytesHeld, static_cast<std::int64_t>(sum));
  }
  EXPECT_EQ(sum, bytes.size());
  const auto sent = gets();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].header("Range"));
  EXPECT_FALSE(sent[0].header("Accept-Encoding"));
}

// A drop keeps the partial file with the answer's validator; the next download of the
// address asks for the rest of that version only, and a changed file comes whole.
TEST_F(ResumableDownloadTest, ContinuesAPartialFileOrStartsOverWhenTheFileChanged) {
  service.script("v1/*/package/monaco.tsm", MapDataScript().closeAfter(100000), 1);
  EXPECT_EQ(run(address()).error->code, HttpErrorCode::kNetworkConnectionLost);
  EXPECT_EQ(std::filesystem::file_size(partial()), 100000u);
  EXPECT_FALSE(std::filesystem::exists(target / "monaco.tsm"));
  const std::string validator = readFile(partial().string() + ".validator");
  EXPECT_FALSE(validator.empty());

  progress.clear();
  EXPECT_EQ(run(address()).finalAddress, address());
  EXPECT_EQ(readFile(target / "monaco.tsm"), bytes);
  ASSERT_EQ(gets().size(), 2u);
  EXPECT_EQ(gets()[1].header("Range"), "bytes=100000-");
  EXPECT_EQ(gets()[1].header("If-Range"), validator);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front().fileBytesHeld,
            100000 + static_cast<std::int64_t>(progress.front().chunkBytes));
  EXPECT_EQ(progress.front().fileBytesExpected, 300000);

  // Swapped between attempts: the stale validator gets the whole new file, unmixed.
  std::filesystem::remove(target / "monaco.tsm");
  service.script("v1/*/package/monaco.tsm", MapDataScript().closeAfter(50000), 1);
  EXPECT_TRUE(run(address()).error);
  const std::string swapped = patternBytes(300001).substr(1);
  service.putFile(kFile, swapped);
  EXPECT_EQ(run(address()).finalAddress, address());
  EXPECT_EQ(readFile(target / "monaco.tsm"), swapped);

  // A server that ignores ranges (here a script serving the stored file) ends the same.
  service.script("v1/*/package/monaco.tsm", MapDataScript().closeAfter(70000), 1);
  EXPECT_TRUE(run(address()).error);
  service.script("v1/*/package/monaco.tsm", MapDataScript(), 1);
  EXPECT_EQ(run(address()).finalAddress, address());
  EXPECT_EQ(readFile(target / "monaco.tsm"), swapped);
  EXPECT_EQ(countEntries(ResumableDownload::incompleteFolder()), 0u);
}

// Table of answers: the error number each failure carries, and whether the partial file
// from an earlier drop survives it.
TEST_F(ResumableDownloadTest, EachKindOfAnswerEndsAsItShould) {
  struct Case {
    const char* label;
    MapDataScript script;
    long code;
    bool partialKept;
  };
  const std::vector<Case> cases = {
      {"cut short", MapDataScript().closeAfter(20000), HttpErrorCode::kNetworkConnectionLost,
       true},
      {"404", MapDataScript::failure(404), HttpErrorCode::kBadServerResponse, true},
      {"500", MapDataScript::failure(500), HttpErrorCode::kBadServerResponse, true},
      {"416", MapDataScript::failure(416), HttpErrorCode::kBadServerResponse, false},
      {"redirect without a location", MapDataScript::failure(302),
       HttpErrorCode::kBadServerResponse, true},
  };
  for (const Case& c : cases) {
    // A partial file of 10 bytes from an earlier attempt.
    service.script("v1/*/package/monaco.tsm", MapDataScript().closeAfter(10), 1);
    run(address());
    ASSERT_EQ(std::filesystem::file_size(partial()), 10u) << c.label;
    service.script("v1/*/package/monaco.tsm", c.script, 1);
    const Outcome ended = run(address());
    ASSERT_TRUE(ended.error) << c.label;
    EXPECT_EQ(ended.error->code, c.code) << c.label;
    EXPECT_EQ(std::filesystem::exists(partial()), c.partialKept) << c.label;
    std::filesystem::remove(partial());
  }
}

TEST_F(ResumableDownloadTest, RangesThatContradictTheRequestFailAndDropThePartialFile) {
  for (const char* range : {"bytes 7-17/300000", "bytes 10-20/5", "bytes 10-99999999999999999999/x",
                            "bytes ten-20/300000", "bytes 20-10/300000", "items 10-20/30"}) {
    service.script("v1/*/package/monaco.tsm", MapDataScript().closeAfter(10), 1);
    run(address());
    auto answer = MapDataScript::bytes(std::string(11, 'x')).header("Content-Range", range);
    answer.status = 206;
    service.script("v1/*/package/monaco.tsm", answer, 1);
    const Outcome ended = run(address());
    ASSERT_TRUE(ended.error) << range;
    EXPECT_EQ(ended.error->code, HttpErrorCode::kBadServerResponse) << range;
    EXPECT_FALSE(std::filesystem::exists(partial())) << range;
  }
}

TEST_F(ResumableDownloadTest, TransportFailuresCarryTheirNumbers) {
  service.script("v1/*/package/monaco.tsm", MapDataScript().stallBefore(3s), 1);
  EXPECT_EQ(run(address(), 300ms).error->code, HttpErrorCode::kTimedOut);

  standin::MapDataService gone;
  gone.start();
  const std::string refused = gone.mapServerUrl() + kFile;
  gone.stop();
  EXPECT_EQ(run(refused).error->code, HttpErrorCode::kCannotConnectToHost);
  EXPECT_EQ(run("http://host.invalid/x.tsm").error->code, HttpErrorCode::kCannotFindHost);

  // A name that is not one plain file, and a forced loss of the network, fail before any
  // request is made.
  const std::size_t before = service.requests().size();
  EXPECT_EQ(run(service.mapServerUrl() + "v1/%2E%2E?x").error->code,
            HttpErrorCode::kBadServerResponse);
  Reachability::shared().setStatusForTesting(0);
  EXPECT_EQ(run(address()).error->code, HttpErrorCode::kNotConnectedToInternet);
  EXPECT_EQ(service.requests().size(), before);
}

TEST_F(ResumableDownloadTest, AcceptsBodiesWithoutALengthAndStoresEncodedBytesAsSent) {
  service.script("v1/*/package/monaco.tsm", MapDataScript().chunked(), 1);
  EXPECT_EQ(run(address()).finalAddress, address());
  EXPECT_EQ(readFile(target / "monaco.tsm"), bytes);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().requestBytesExpected, -1);
  EXPECT_EQ(progress.back().fileBytesExpected, -1);

  service.script("v1/*/package/monaco.tsm", MapDataScript::bytes("not really gzip").withGzipEncoding(),
                 1);
  EXPECT_EQ(run(address()).finalAddress, address());
  EXPECT_EQ(readFile(target / "monaco.tsm"), "not really gzip");
}

// Redirects are never followed: the answer's address comes back as the final one, and
// nothing is written.
TEST_F(ResumableDownloadTest, RedirectsEndWithTheirAddressAndFetchNothing) {
  service.script("v1/*/package/monaco.tsm", MapDataScript::redirect("file:///etc/passwd"), 1);
  EXPECT_EQ(run(address()).finalAddress, "file:///etc/passwd");
  service.script("v1/*/package/monaco.tsm",
                 MapDataScript::redirect(service.mapServerUrl() + "v1/other.tsm", 307), 1);
  EXPECT_EQ(run(address()).finalAddress, service.mapServerUrl() + "v1/other.tsm");
  EXPECT_FALSE(std::filesystem::exists(target / "monaco.tsm"));
  EXPECT_EQ(service.requests().size(), 2u);
}

TEST_F(ResumableDownloadTest, PauseKeepsThePartialFileAndResumeAsksForTheRest) {
  service.script("v1/*/package/monaco.tsm", MapDataScript().stallAfter(75000, 5s), 1);
  auto download = make(address());
  download->start();
  ASSERT_TRUE(pumpUntil([&] { return !progress.empty() && progress.back().fileBytesHeld >= 75000; }));
  download->pause();
  EXPECT_TRUE(download->isPaused());
  const std::size_t events = progress.size();
  pumpFor(300ms);
  EXPECT_EQ(progress.size(), events);
  const auto held = std::filesystem::file_size(partial());
  EXPECT_EQ(held, 75000u);

  download->resume();
  ASSERT_TRUE(pumpUntil([&] { return outcome.ended(); }));
  EXPECT_EQ(outcome.finalAddress, address());
  EXPECT_EQ(readFile(target / "monaco.tsm"), bytes);
  EXPECT_EQ(gets().back().header("Range"), "bytes=75000-");
  EXPECT_EQ(Application::shared().backgroundTaskCount(), 0u);
}

TEST_F(ResumableDownloadTest, CancelDeletesThePartialFileButChangesNothingOnceEnded) {
  service.script("v1/*/package/monaco.tsm", MapDataScript().stallAfter(75000, 5s), 1);
  auto download = make(address());
  download->start();
  ASSERT_TRUE(pumpUntil([&] { return !progress.empty(); }));
  download->cancel();
  pumpFor(200ms);
  EXPECT_TRUE(download->isCancelled());
  EXPECT_FALSE(outcome.ended());
  EXPECT_FALSE(std::filesystem::exists(partial()));

  // A failed download that is cancelled afterwards keeps its partial file for a retry.
  service.script("v1/*/package/monaco.tsm", MapDataScript().closeAfter(1000), 1);
  auto failed = make(address());
  failed->start();
  ASSERT_TRUE(pumpUntil([&] { return outcome.ended(); }));
  failed->cancel();
  EXPECT_FALSE(failed->isCancelled());
  EXPECT_EQ(std::filesystem::file_size(partial()), 1000u);
}

TEST_F(ResumableDownloadTest, EndOfBackgroundTimeStopsTheTransferAndKeepsThePartialFile) {
  service.script("v1/*/package/monaco.tsm", MapDataScript().stallAfter(50000, 5s), 1);
  auto download = make(address());
  int expirations = 0;
  download->setExpirationHandler([&] { ++expirations; });
  download->start();
  ASSERT_TRUE(pumpUntil([&] { return !progress.empty() && progress.back().fileBytesHeld >= 50000; }));
  EXPECT_EQ(Application::shared().backgroundTaskCount(), 1u);
  Application::shared().expireBackgroundTasks();
  EXPECT_EQ(expirations, 1);
  EXPECT_EQ(Application::shared().backgroundTaskCount(), 0u);
  pumpFor(200ms);
  EXPECT_FALSE(outcome.ended());
  EXPECT_EQ(std::filesystem::file_size(partial()), 50000u);
}

// The file is 300,000 bytes. A bound it breaks ends the download at once with WrongSize,
// whether the answer says its length or not (an endless body included), without reading
// past the bound, and leaves no partial file; a bound it keeps changes nothing.
TEST_F(ResumableDownloadTest, ASizeBoundRefusesAFilePastItOrOfAnotherExactSize) {
  struct Case {
    const char* label;
    MapDataScript script;
    FileSizeBound bound;
    std::optional<long> code;  // none: the file lands
  };
  const std::vector<Case> cases = {
      {"endless body",
       MapDataScript::endless(),
       {300000, true},
       HttpErrorCode::kDataLengthExceedsMaximum},
      {"length past the bound",
       MapDataScript(),
       {299999, false},
       HttpErrorCode::kDataLengthExceedsMaximum},
      {"no length, past the bound",
       MapDataScript().chunked(),
       {299999, false},
       HttpErrorCode::kDataLengthExceedsMaximum},
      {"length short of the exact size",
       MapDataScript(),
       {300001, true},
       HttpErrorCode::kBadServerResponse},
      {"no length, short of the exact size",
       MapDataScript().chunked(),
       {300001, true},
       HttpErrorCode::kBadServerResponse},
      {"within the bound", MapDataScript().chunked(), {300001, false}, std::nullopt},
      {"the exact size", MapDataScript(), {300000, true}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(target / "monaco.tsm");
    progress.clear();
    service.script("v1/*/package/monaco.tsm", c.script, 1);
    const Outcome ended = run(address(), 20s, c.bound);
    EXPECT_EQ(std::filesystem::exists(partial()), false) << c.label;
    if (!c.code) {
      EXPECT_EQ(ended.finalAddress, address()) << c.label;
      EXPECT_EQ(readFile(target / "monaco.tsm"), bytes) << c.label;
      continue;
    }
    ASSERT_TRUE(ended.error) << c.label;
    EXPECT_EQ(ended.error->kind, HttpErrorKind::WrongSize) << c.label;
    EXPECT_EQ(ended.error->code, *c.code) << c.label;
    EXPECT_FALSE(std::filesystem::exists(target / "monaco.tsm")) << c.label;
    for (const auto& p : progress) {
      EXPECT_LE(p.fileBytesHeld, c.bound.maxBytes) << c.label;
    }
  }
}

// Partial files past their bound, or of addresses no longer wanted, are deleted; a
// wanted one within its bound stays and is continued.
TEST_F(ResumableDownloadTest, PartialFilesPastTheirBoundOrUnwantedAreDeleted) {
  const std::string other = address("v1/20150413/package/other.tsm");
  service.putFile("v1/20150413/package/other.tsm", bytes);
  for (const std::string& url : {address(), other}) {
    service.script("v1/*/package/*.tsm", MapDataScript().closeAfter(1000), 1);
    run(url);
  }
  const auto otherPartial = ResumableDownload::partialFilePathForAddress(other);
  ASSERT_EQ(std::filesystem::file_size(partial()), 1000u);
  ASSERT_EQ(std::filesystem::file_size(otherPartial), 1000u);

  ResumableDownload::removePartialFilesExcept({{address(), {300000, true}}});
  EXPECT_EQ(std::filesystem::file_size(partial()), 1000u);
  EXPECT_FALSE(std::filesystem::exists(otherPartial));
  EXPECT_FALSE(std::filesystem::exists(otherPartial.string() + ".validator"));

  // A transfer does not continue a partial file past its bound.
  EXPECT_EQ(run(address(), 20s, FileSizeBound{999, false}).error->code,
            HttpErrorCode::kDataLengthExceedsMaximum);
  EXPECT_FALSE(gets().back().header("Range"));

  service.script("v1/*/package/monaco.tsm", MapDataScript().closeAfter(1000), 1);
  run(address());
  ResumableDownload::removePartialFilesExcept({{address(), {999, false}}});
  EXPECT_EQ(countEntries(ResumableDownload::incompleteFolder()), 0u);
}

}  // namespace
}  // namespace platform
