#include "maptools/download/TSTDownloadManager.h"

TSTDownloadManager& TSTDownloadManager::sharedInstance() {
  static TSTDownloadManager manager;
  return manager;
}

void TSTDownloadManager::setDelegate(TSTDownloadManagerDelegate* delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = delegate;
}

TSTDownloadManagerDelegate* TSTDownloadManager::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_;
}

void TSTDownloadManager::cancelDownload() {
  // The delegate is told with the lock released, so that it may call back in.
  TSTDownloadManagerDelegate* const told = delegate();
  if (told != nullptr) {
    told->didCancelDownload();
  }
}
