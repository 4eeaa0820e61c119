// Resuming after drops, pauses and swapped files, and the failure rules of downloads:
// retries, time-outs, redirects, missing files, a lost network with its pauses, a map
// file the kit refuses, and cancels. Each test runs in a process of its own.

#include <gtest/gtest.h>

#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "maptools/download/TSTDownloadBuilder.h"
#include "tests/maptools/download/DownloadFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using standin::MapDataScript;
using Clock = std::chrono::steady_clock;

// Plays the unit for a single download: records what the download tells and starts each
// retry it is handed, on the main queue.
class RecordingUnit : public TSTDownloadOperationDelegate,
                      public std::enable_shared_from_this<RecordingUnit> {
 public:
  // Each call appends, so a test can see how many times the download ended and with which result,
  // e.g. {true} for one successful end.
  void downloadOperationFinishedSuccessfully(TSTDownloadOperation&, bool success) override {
    finished.push_back(success);
  }
  // Records the retry, then cancels the failed operation before starting the one handed in. Only
  // one attempt is then live, and current always names the latest, which is where the tests read
  // the final byte count.
  void downloadOperationWillRetryWithDownloadOperation(
      TSTDownloadOperation& download, const TSTDependentOperations& operations) override {
    retryTimes.push_back(Clock::now());
    // The handed download's count of failures in a row. A 404 retried three times gives 1, 2 and
    // 3, while drops that each bring bytes give 1 every time.
    retryCounts.push_back(operations.download->nrOfTimeouts());
    // Bytes already held from the partial file before the new attempt reads anything; a drop after
    // half the file gives exactly half.
    heldAtRetry.push_back(operations.download->totalBytesReadForFile());
    // Runs before the new attempt starts, which lets a test change the served file between the
    // drop and the resume.
    if (beforeRetry) {
      beforeRetry();
    }
    download.cancel();
    current = operations.download;
    current->start();
  }
  // A time-out ends the download without a finished call, so ended() accepts either.
  void didReceiveTimeOut(TSTDownloadOperation&) override { ++timeouts; }
  void operationCanceledByOS(TSTDownloadOperation&) override { ++cancelledByOS; }

  std::shared_ptr<TSTDownloadOperation> current;
  std::function<void()> beforeRetry;
  std::vector<bool> finished;
  std::vector<Clock::time_point> retryTimes;
  std::vector<std::int32_t> retryCounts;
  std::vector<std::int64_t> heldAtRetry;
  int timeouts = 0;
  int cancelledByOS = 0;
};

class ResumeAndFailuresTest : public DownloadFixture {
 protected:
  // A download of Monaco's map file with a recording unit, started.
  std::shared_ptr<RecordingUnit> startMapDownload() {
    // The unit is the delegate and keeps the operation in current, so each retry it is handed
    // replaces the operation there.
    auto unit = std::make_shared<RecordingUnit>();
    const Item monaco = item();
    unit->current = TSTDownloadOperation::downloadOperationWithDelegate(
        unit, TSTDownloadObjectHelper::downloadHelper(*monaco, TSTFileTypeMap),
        TSTDownloadBuilder::downloadPathForDownloadHelper(*monaco), TSTFileTypeMap, monaco);
    unit->current->start();
    return unit;
  }

  // A download ends either by a finished call or by a time-out; pumping stops on whichever comes
  // first.
  bool ended(const RecordingUnit& unit) const {
    return !unit.finished.empty() || unit.timeouts > 0;
  }

  std::string mapBytes() const { return servedFile("monaco.tsm"); }
  fs::path mapFile() const { return library() / "monaco" / "monaco.tsm"; }
};

TEST_F(ResumeAndFailuresTest, ADropIsResumedFromThePartialFileWithItsValidator) {
  // With half the file sent before the close, the resumed request must ask for bytes=half- and
  // carry If-Range, so a changed file is not joined to the kept half.
  const std::size_t half = mapBytes().size() / 2;
  service->script(kMapPath, MapDataScript().closeAfter(half), 1);
  const auto unit = startMapDownload();
  ASSERT_TRUE(pumpUntil([&] { return ended(*unit); }));
  EXPECT_EQ(unit->finished, std::vector<bool>{true});
  ASSERT_EQ(unit->heldAtRetry.size(), 1u);
  EXPECT_EQ(unit->heldAtRetry[0], static_cast<std::int64_t>(half)) << "before any new byte";
  // One failure in a row when the retry is handed over.
  EXPECT_EQ(unit->retryCounts, std::vector<std::int32_t>{1});
  const auto sent = gets("monaco.tsm");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].header("Range"), "bytes=" + std::to_string(half) + "-");
  EXPECT_TRUE(sent[1].header("If-Range").has_value());
  EXPECT_EQ(readFile(mapFile()), mapBytes());
  EXPECT_EQ(unit->current->totalBytesReadForFile(), static_cast<std::int64_t>(mapBytes().size()));
  EXPECT_TRUE(item()->details()->downloadState() != nullptr);
}

TEST_F(ResumeAndFailuresTest, ASwappedFileOrAServerIgnoringRangesGivesTheNewBytesWhole) {
  const std::string original = mapBytes();
  service->script(kMapPath, MapDataScript().closeAfter(original.size() / 3), 1);
  auto unit = std::make_shared<RecordingUnit>();
  // The replacement is the original reversed. beforeRetry installs it between the drop at a third
  // and the resume, so a mixed file would differ from both versions.
  const std::string swapped(original.rbegin(), original.rend());
  unit->beforeRetry = [&] {
    service->putFile("v1/20150413/package/monaco.tsm", swapped);
  };
  const Item monaco = item();
  unit->current = TSTDownloadOperation::downloadOperationWithDelegate(
      unit, TSTDownloadObjectHelper::downloadHelper(*monaco, TSTFileTypeMap),
      TSTDownloadBuilder::downloadPathForDownloadHelper(*monaco), TSTFileTypeMap, monaco);
  unit->current->start();
  ASSERT_TRUE(pumpUntil([&] { return ended(*unit); }));
  EXPECT_EQ(unit->finished, std::vector<bool>{true});
  EXPECT_EQ(readFile(mapFile()), swapped) << "unmixed";

  // With the file removed, this run starts fresh. The first script drops after 1000 bytes and the
  // second answers the resume with the whole body; the result must still be that body alone, with
  // no partial file left.
  fs::remove(mapFile());
  service->script(kMapPath, MapDataScript().closeAfter(1000), 1);
  service->script(kMapPath, MapDataScript(), 1);  // the whole file, Range ignored
  const auto again = startMapDownload();
  ASSERT_TRUE(pumpUntil([&] { return ended(*again); }));
  EXPECT_EQ(again->finished, std::vector<bool>{true});
  EXPECT_EQ(readFile(mapFile()), swapped);
  EXPECT_EQ(platform::countEntries(incomplete()), 0u);
}

TEST_F(ResumeAndFailuresTest, PauseStopsTheBytesAndResumeAsksForTheRest) {
  const std::size_t quarter = mapBytes().size() / 4;
  // ranged() answers the resume with the rest, and the stall keeps the download busy long enough
  // to pause it after a quarter.
  service->script(kMapPath, MapDataScript().ranged().stallAfter(quarter, 5s), 1);
  request(item());
  auto& manager = TSTDownloadManager::sharedInstance();
  ASSERT_TRUE(pumpUntil([&] {
    const auto grouped = manager.currentGroupedOperation();
    const auto unit = grouped ? grouped->currentRunningGroupedOperation() : nullptr;
    return unit != nullptr && unit->downloadOperation()->downloadType() == TSTFileTypeMap &&
           unit->downloadOperation()->totalBytesReadForFile() >= static_cast<std::int64_t>(quarter);
  }));
  EXPECT_TRUE(manager.pauseDownload());
  const auto grouped = manager.currentGroupedOperation();
  ASSERT_NE(grouped, nullptr);
  platform::MainLoop::runFor(300ms);
  // Progress is counted after a settling wait; the second wait must add none.
  const std::size_t events = delegate.count("progress");
  platform::MainLoop::runFor(300ms);
  EXPECT_EQ(delegate.count("progress"), events) << "no bytes after the pause";
  // The first call takes whatever was gathered before the pause; the second has nothing new, so it
  // must give 0.
  grouped->sampleSize();
  EXPECT_EQ(grouped->sampleSize(), 0) << "asked twice without new data";
  EXPECT_TRUE(manager.isDownloadPaused());
  EXPECT_EQ(delegate.count("didPauseDownload"), 1u);

  EXPECT_TRUE(manager.resumeDownload());
  ASSERT_TRUE(waitForEnd());
  EXPECT_TRUE(delegate.endedWith(true));
  const auto sent = gets("monaco.tsm");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].header("Range"), "bytes=" + std::to_string(quarter) + "-");
  EXPECT_EQ(delegate.count("didResumeDownload"), 1u);
}

// Stalls on every attempt: three retries, then one time-out that fails the item, removes
// its folder and raises one alert, which a second time-out does not repeat; dismissing it
// cancels everything.
TEST_F(ResumeAndFailuresTest, RepeatedTimeOutsFailTheItemAndRaiseOneAlert) {
  // The builder's own request time-out is checked on a grouped download that is then cancelled,
  // before the test shortens the time-out.
  const auto shipped = TSTDownloadBuilder::groupedDownloadOperationForDownloadHelper(item());
  ASSERT_NE(shipped, nullptr);
  EXPECT_EQ(shipped->groupedOperations().front()->downloadOperation()->request().timeout,
            std::chrono::milliseconds(15000));
  shipped->cancel();

  // With a 300 ms time-out and every map request stalling 3 s before its first byte, each attempt
  // times out: one request plus three retries makes four per item.
  TSTDownloadOperation::setRequestTimeoutForTesting(300ms);
  service->script("v1/*/package/*.tsm", MapDataScript().stallBefore(3s));
  TSTDownloadManager::sharedInstance().requestDownloads({item("monaco"), item("strip0")}, true,
                                                        &delegate, &delegate);
  ASSERT_TRUE(pumpUntil([&] { return delegate.count("didDownload") == 2; }));
  EXPECT_EQ(gets("monaco.tsm").size(), 4u);
  EXPECT_EQ(gets("strip0.tsm").size(), 4u);
  for (const auto& event : delegate.events()) {
    if (event.name == "didDownload") {
      EXPECT_FALSE(event.success);
    }
  }
  EXPECT_EQ(delegate.count("save"), 0u);
  // Both items time out, yet only one alert is shown.
  const auto alerts = platform::AlertPresenter::shared().visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Map download timed out");
  EXPECT_EQ(alerts[0].buttonTitles, std::vector<std::string>{"OK"});
  drainFolderRemovals();
  EXPECT_FALSE(fs::exists(library() / "monaco"));
  EXPECT_FALSE(fs::exists(platform::ResumableDownload::partialFilePathForAddress(
      *TSTDownloadObjectHelper::downloadHelper(*item(), TSTFileTypeMap))));

  // Tapping OK dismisses the alert, which cancels the remaining downloads.
  ASSERT_TRUE(platform::AlertPresenter::shared().tapButton(0));
  ASSERT_TRUE(pumpUntil([&] { return delegate.count("didCancelDownload") == 1; }));
  EXPECT_TRUE(TSTDownloadManager::sharedInstance().downloadOperations().empty());
}

TEST_F(ResumeAndFailuresTest, ARedirectFailsAtOnceAndAMissingFileAfterItsRetries) {
  // A redirect fails on its only request: one GET, no retry, no file and no map flag set.
  service->script(kMapPath, MapDataScript::redirect(service->mapServerUrl() + "v1/elsewhere.tsm"));
  auto unit = startMapDownload();
  ASSERT_TRUE(pumpUntil([&] { return ended(*unit); }));
  EXPECT_EQ(unit->finished, std::vector<bool>{false});
  EXPECT_EQ(gets("monaco.tsm").size(), 1u);
  EXPECT_FALSE(fs::exists(mapFile()));
  EXPECT_FALSE(item()->details()->downloadState()->bTsmDownloaded());

  // A 404 is retried three times; the expected five requests include the one from the redirect
  // case above.
  service->script(kMapPath, MapDataScript::failure(404));
  unit = startMapDownload();
  ASSERT_TRUE(pumpUntil([&] { return ended(*unit); }));
  EXPECT_EQ(unit->finished, std::vector<bool>{false});
  EXPECT_EQ(unit->retryCounts, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(gets("monaco.tsm").size(), 1u + 4u);
}

// Progress sets the count of failures in a row back: two drops that each bring bytes are
// retried from where each left off.
TEST_F(ResumeAndFailuresTest, DropsThatBringBytesResetTheCountOfFailures) {
  // Each of the two scripted attempts closes after 50000 bytes. Since each brings bytes, the count
  // stays at 1, and the ranges go bytes=50000- then bytes=100000- (i times k for i = 1, 2).
  const std::size_t k = 50000;
  service->script(kMapPath, MapDataScript().ranged().closeAfter(k), 2);
  const auto unit = startMapDownload();
  ASSERT_TRUE(pumpUntil([&] { return ended(*unit); }));
  EXPECT_EQ(unit->finished, std::vector<bool>{true});
  EXPECT_EQ(unit->retryCounts, (std::vector<std::int32_t>{1, 1}));
  const auto sent = gets("monaco.tsm");
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_FALSE(sent[0].header("Range"));
  for (std::size_t i = 1; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].header("Range"), "bytes=" + std::to_string(i * k) + "-");
  }
  EXPECT_EQ(readFile(mapFile()), mapBytes());
}

// Without a network every attempt fails at once; the retries it causes wait for the
// pauses of the table, and the download completes once the network is back.
TEST_F(ResumeAndFailuresTest, ALostNetworkIsRetriedAfterGrowingPauses) {
  // Retry i must wait at least table[min(i, 2)], so the six retries wait 50, 100, 200, 200, 200
  // and 200 ms. Each is measured from the previous retry, the first from the start.
  const std::vector<std::chrono::milliseconds> table{50ms, 100ms, 200ms};
  TSTDownloadOperation::setConnectionRetryDelaysForTesting(table);
  platform::Reachability::shared().setStatusForTesting(0);
  const Clock::time_point started = Clock::now();
  const auto unit = startMapDownload();
  ASSERT_TRUE(pumpUntil([&] { return unit->retryTimes.size() >= 6; }));
  platform::Reachability::shared().setStatusForTesting(2);
  ASSERT_TRUE(pumpUntil([&] { return ended(*unit); }));
  EXPECT_EQ(unit->finished, std::vector<bool>{true});
  EXPECT_EQ(readFile(mapFile()), mapBytes());
  Clock::time_point previous = started;
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_GE(unit->retryTimes[i] - previous, table[std::min<std::size_t>(i, 2)]) << i;
    previous = unit->retryTimes[i];
  }
  EXPECT_EQ(unit->retryCounts[2], 3) << "three in a row, then the count starts over";
  EXPECT_EQ(unit->retryCounts[3], 0);
}

TEST_F(ResumeAndFailuresTest, ARetryDueAfterAPauseIsDropped) {
  // A single 300 ms pause is set. The pause at 50 ms falls inside it, so in the 600 ms after,
  // neither a retry nor a finish may come.
  TSTDownloadOperation::setConnectionRetryDelaysForTesting({300ms});
  platform::Reachability::shared().setStatusForTesting(0);
  const auto unit = startMapDownload();
  platform::MainLoop::runFor(50ms);
  unit->current->pause();
  platform::MainLoop::runFor(600ms);
  EXPECT_TRUE(unit->retryTimes.empty());
  EXPECT_TRUE(unit->finished.empty());
}

// A map file the kit refuses: the incorrect-package alert, no archive and no save call,
// the item failed and its folder removed.
TEST_F(ResumeAndFailuresTest, AMapFileTheKitRefusesFailsTheItem) {
  // Hands out the service's real download info but refuses every map file, so the transfer itself
  // succeeds and only the check fails.
  class RefusingKit : public TSTPackageKit {
   public:
    std::shared_ptr<TSMapPackageDownloadInfo> downloadInfoForPackageWithCode(
        const std::optional<std::string>& code) override {
      return TSMapsService::sharedInstance().packagesManager()->downloadInfoForPackageWithCode(
          code);
    }
    bool validateMapFileAtPath(const std::string&) override { return false; }
  };
  TSTPackageKit::attach(std::make_shared<RefusingKit>());
  request(item());
  ASSERT_TRUE(waitForEnd());
  EXPECT_TRUE(delegate.endedWith(false));
  EXPECT_EQ(delegate.count("save"), 0u);
  EXPECT_TRUE(gets("monaco.zip").empty());
  ASSERT_TRUE(pumpUntil([] { return !platform::AlertPresenter::shared().visibleAlerts().empty(); }));
  const auto alert = platform::AlertPresenter::shared().visibleAlerts().front();
  EXPECT_EQ(alert.tag, 88);
  EXPECT_EQ(alert.title, "Incorrect map package");
  drainFolderRemovals();
  EXPECT_FALSE(fs::exists(library() / "monaco"));
}

TEST_F(ResumeAndFailuresTest, ACancelledDownloadReportsNeitherARetryNorAFailure) {
  // The stall after 1000 bytes keeps the request open, and the cancel lands while it waits. After
  // that nothing may be reported: no retry, no finish and no time-out.
  service->script(kMapPath, MapDataScript().stallAfter(1000, 3s), 1);
  const auto unit = startMapDownload();
  ASSERT_TRUE(service->waitForHits(kMapPath, 1, 10s));
  platform::MainLoop::runFor(100ms);
  unit->current->cancel();
  platform::MainLoop::runFor(500ms);
  EXPECT_TRUE(unit->retryTimes.empty());
  EXPECT_TRUE(unit->finished.empty());
  EXPECT_EQ(unit->timeouts, 0);
}

}  // namespace
