#include <gtest/gtest.h>

#include "maptools/download/TSTDownloadManager.h"

namespace {

class RecordingDelegate : public TSTDownloadManagerDelegate {
 public:
  void didCancelDownload() override { ++cancels; }
  int cancels = 0;
};

TEST(TSTDownloadManagerTest, CancellingAnEmptyQueueStillTellsTheDelegate) {
  auto& manager = TSTDownloadManager::sharedInstance();
  EXPECT_EQ(&manager, &TSTDownloadManager::sharedInstance());
  manager.cancelDownload();  // no delegate: nothing to tell
  RecordingDelegate delegate;
  manager.setDelegate(&delegate);
  manager.cancelDownload();
  manager.cancelDownload();
  manager.setDelegate(nullptr);
  EXPECT_EQ(delegate.cancels, 2);
}

}  // namespace
