// The download manager's queue against the stand-in: refusals, one item at a time,
// manual start, reachability, cellular acceptance, cancels during the save call and the
// end of background time. Each test runs in a process of its own.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <thread>

#include "platform/application/Application.h"
#include "platform/files/FreeDiskSpace.h"
#include "tests/maptools/download/DownloadFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using standin::MapDataScript;

class ManagerTest : public DownloadFixture {
 protected:
  void TearDown() override {
    platform::setFreeDiskSpaceForTesting(nullptr);
    service->releaseHeld();
    DownloadFixture::TearDown();
  }

  TSTDownloadManager& manager() { return TSTDownloadManager::sharedInstance(); }

  void setStatus(int status) {
    platform::Reachability::shared().setStatusForTesting(status);
    platform::MainLoop::runFor(50ms);
  }

  // Waits until the map file of the running item has brought bytes.
  // The map file is arriving and at least `bytes` of it were read.
  bool mapFileFlowing(std::int64_t bytes = 1) {
    return pumpUntil([&] {
      const auto grouped = manager().currentGroupedOperation();
      const auto unit = grouped ? grouped->currentRunningGroupedOperation() : nullptr;
      return unit != nullptr && unit->downloadOperation()->downloadType() == TSTFileTypeMap &&
             unit->downloadOperation()->totalBytesReadForFile() >= bytes;
    });
  }
};

TEST_F(ManagerTest, RequestsThatCannotStartQueueAndStoreNothing) {
  RecordingDownloadDelegate other;
  manager().setDelegate(&delegate);
  manager().requestDownloads({}, true, &other, &other);
  EXPECT_EQ(manager().delegate(), &delegate) << "an empty list changes nothing";

  platform::setFreeDiskSpaceForTesting([](const fs::path&) { return 10u; });
  request(item());
  platform::setFreeDiskSpaceForTesting(nullptr);
  setStatus(0);
  request(item());
  setStatus(2);
  delegate.onBoardMode = true;
  request(item());
  platform::MainLoop::runFor(100ms);
  const auto names = delegate.names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "notEnoughDiskSpace"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "cannotStartDownload"), 2);
  EXPECT_EQ(TSTDownloadManager::storedDownloadObjects(), std::nullopt);
  EXPECT_TRUE(manager().downloadOperations().empty());
  EXPECT_TRUE(requestsEndingWith(".txg").empty());
}

TEST_F(ManagerTest, OneItemAtATimeAndOneQueueEntryPerCode) {
  service->script(kMapPath, MapDataScript().held(), 1);
  const Item first = item("monaco");
  request(first);
  ASSERT_TRUE(service->waitForHeld(1, 20s));
  request(item("strip0"));
  request(item("monaco"));  // another object of a queued code
  EXPECT_EQ(manager().downloadOperations().size(), 2u);
  const auto stored = TSTDownloadManager::storedDownloadObjects();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->size(), 2u);
  platform::MainLoop::runFor(300ms);
  EXPECT_TRUE(gets("strip0.txg").empty()) << "the second item waits";
  EXPECT_FALSE(manager().cancelDownloadForDownloadHelper(item("strip0")))
      << "found by the item object, not its code";

  service->releaseHeld();
  ASSERT_TRUE(pumpUntil([&] { return delegate.count("didDownload") == 2; }));
  const auto monacoEnd = gets("monaco.zip").back();
  const auto strip = gets("strip0.txg");
  ASSERT_EQ(strip.size(), 1u);
  EXPECT_EQ(delegate.count("didStartDownload"), 1u);
  EXPECT_EQ(delegate.count("save"), 2u);
  const auto all = service->requests();
  std::size_t monacoLast = 0;
  std::size_t stripFirst = all.size();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].path.find("/monaco.") != std::string::npos) {
      monacoLast = i;
    } else if (all[i].path.find("/strip0.") != std::string::npos) {
      stripFirst = std::min(stripFirst, i);
    }
  }
  EXPECT_LT(monacoLast, stripFirst);
  EXPECT_EQ(TSTDownloadManager::storedDownloadObjects(), std::vector<Item>{});
}

TEST_F(ManagerTest, WithoutAutomaticStartTheItemWaitsForAResume) {
  const Item monaco = item();
  request(monaco, false);
  platform::MainLoop::runFor(300ms);
  EXPECT_TRUE(requestsEndingWith(".txg").empty());
  EXPECT_EQ(delegate.count("didStartDownload"), 0u);
  ASSERT_NE(manager().currentGroupedOperation(), nullptr);
  EXPECT_EQ(manager().currentDownloadHelper(), monaco);
  EXPECT_TRUE(manager().resumeDownload());
  ASSERT_TRUE(waitForEnd());
  EXPECT_TRUE(delegate.endedWith(true));
  EXPECT_EQ(delegate.count("didResumeDownload"), 1u);
  EXPECT_EQ(delegate.count("didResumeItem"), 1u);
}

// A download the manager paused on a lost connection goes on when it comes back; one the
// caller paused stays paused.
TEST_F(ManagerTest, ALostConnectionPausesAndItsReturnResumesUnlessTheCallerPaused) {
  service->script(kMapPath, MapDataScript().stallAfter(100000, 3s), 1);
  request(item());
  ASSERT_TRUE(mapFileFlowing());
  setStatus(0);
  EXPECT_TRUE(manager().isDownloadPaused());
  EXPECT_EQ(delegate.count("internetNO"), 1u);
  EXPECT_EQ(delegate.count("didPauseDownload"), 1u);
  setStatus(2);
  ASSERT_TRUE(waitForEnd());
  EXPECT_TRUE(delegate.endedWith(true));
  const auto sent = gets("monaco.tsm");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(sent[1].header("Range").has_value());
  EXPECT_GT(delegate.count("internetYES"), 0u);
}

TEST_F(ManagerTest, ACallersPauseOutlastsALostConnectionAndItsReturn) {
  service->script(kMapPath, MapDataScript().stallAfter(100000, 3s), 1);
  request(item());
  ASSERT_TRUE(mapFileFlowing());
  EXPECT_TRUE(manager().pauseDownload());
  setStatus(0);
  setStatus(2);
  platform::MainLoop::runFor(500ms);
  EXPECT_TRUE(manager().isDownloadPaused());
  EXPECT_FALSE(delegate.ended());
  EXPECT_EQ(gets("monaco.tsm").size(), 1u);
  EXPECT_EQ(delegate.count("internetNO"), 0u) << "nothing ran when the connection went";
}

TEST_F(ManagerTest, ASwitchToCellularPausesUnlessTheUserAcceptedIt) {
  service->script(kMapPath, MapDataScript().stallAfter(100000, 3s), 1);
  request(item());
  ASSERT_TRUE(mapFileFlowing());
  const std::size_t before = delegate.events().size();
  setStatus(1);
  EXPECT_TRUE(manager().isDownloadPaused());
  const auto names = delegate.names();
  std::vector<std::string> since(names.begin() + static_cast<long>(before), names.end());
  std::erase(since, "progress");
  EXPECT_EQ(since, (std::vector<std::string>{"didPauseItem", "didPauseDownload", "wifiToCellular",
                                             "internetYES"}));

  // Accepted, the cellular network counts as the connection's return.
  manager().setUserDidAcceptCellularDownload(true);
  setStatus(2);
  setStatus(1);
  ASSERT_TRUE(waitForEnd());
  EXPECT_TRUE(delegate.endedWith(true));
}

// While the save call installs, the grouped download cannot be cancelled; nothing changes.
TEST_F(ManagerTest, CancellingDuringTheSaveCallIsRefused) {
  std::mutex mutex;
  std::condition_variable released;
  bool saving = false;
  bool release = false;
  delegate.onSave = [&](const Item&) {
    std::unique_lock lock(mutex);
    saving = true;
    released.wait(lock, [&] { return release; });
  };
  const Item monaco = item();
  request(monaco);
  ASSERT_TRUE(pumpUntil([&] {
    std::lock_guard lock(mutex);
    return saving;
  }));
  EXPECT_FALSE(manager().cancelDownloadForDownloadHelper(monaco));
  EXPECT_EQ(manager().downloadOperations().size(), 1u);
  EXPECT_TRUE(fs::exists(library() / "monaco" / "monaco.tsm"));
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  released.notify_all();
  ASSERT_TRUE(waitForEnd());
  EXPECT_TRUE(delegate.endedWith(true));
  EXPECT_EQ(delegate.count("didCancelItem"), 0u);
}

// The system ends the background time: the manager lets the downloads go, keeps the item
// as pending and the partial file, and the next request resumes with a range.
TEST_F(ManagerTest, TheEndOfBackgroundTimeKeepsTheItemAndItsPartialFile) {
  service->script(kMapPath, MapDataScript().stallAfter(100000, 5s), 1);
  request(item());
  // Everything before the stall is in the partial file before the time ends, however
  // slowly the machine writes it.
  ASSERT_TRUE(mapFileFlowing(100000));
  platform::Application::shared().expireBackgroundTasks();
  ASSERT_TRUE(pumpUntil([&] { return delegate.count("cancelledByOS") == 1; }));
  EXPECT_TRUE(manager().downloadOperations().empty());
  const auto stored = TSTDownloadManager::storedDownloadObjects();
  ASSERT_TRUE(stored && stored->size() == 1);
  EXPECT_EQ(stored->front()->getCode(), "monaco");
  const auto partial = platform::ResumableDownload::partialFilePathForAddress(
      *TSTDownloadObjectHelper::downloadHelper(*item(), TSTFileTypeMap));
  EXPECT_EQ(fs::file_size(partial), 100000u);
  EXPECT_FALSE(delegate.ended());

  request(item());
  ASSERT_TRUE(waitForEnd());
  EXPECT_TRUE(delegate.endedWith(true));
  EXPECT_EQ(gets("monaco.tsm").back().header("Range"), "bytes=100000-");
}

}  // namespace
