/*
 * Checks that the shared download manager is one instance and that each cancel, even of an empty
 * queue, reaches the delegate only once the main loop runs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "maptools/download/TSTDownloadManager.h"
#include "platform/runloop/MainLoop.h"

namespace {

class RecordingDelegate : public TSTDownloadManagerDelegate {
 public:
  void didCancelDownload() override { ++cancels; }
  int cancels = 0;
};

TEST(TSTDownloadManagerTest, CancellingAnEmptyQueueStillTellsTheDelegateOnTheMainQueue) {
  std::random_device random;
  // Two random numbers make the home folder unique per run, and the folder is deleted at the end.
  const auto home = std::filesystem::temp_directory_path() /
                    ("ypk-manager-" + std::to_string(random()) + std::to_string(random()));
  ::setenv("YPK_HOME", home.c_str(), 1);
  platform::MainLoop::bindToCurrentThread();
  auto& manager = TSTDownloadManager::sharedInstance();
  EXPECT_EQ(&manager, &TSTDownloadManager::sharedInstance());
  manager.cancelDownload();  // no delegate: nothing to tell
  platform::MainLoop::runOnce();
  RecordingDelegate delegate;
  manager.setDelegate(&delegate);
  manager.cancelDownload();
  manager.cancelDownload();
  EXPECT_EQ(delegate.cancels, 0) << "told through the main queue";
  platform::MainLoop::runOnce();
  // The shared manager outlives this local delegate, so the delegate is detached before it goes
  // away.
  manager.setDelegate(nullptr);
  EXPECT_EQ(delegate.cancels, 2);
  std::filesystem::remove_all(home);
}

}  // namespace
