#pragma once

#include <mutex>

// What the download manager reports. Every callback does nothing by default.
class TSTDownloadManagerDelegate {
 public:
  virtual ~TSTDownloadManagerDelegate() = default;
  // `cancelDownload` has ended.
  virtual void didCancelDownload() {}
};

// The process-wide queue of map package downloads. The queue is empty until map
// package items can be requested; cancelling still tells the delegate, so that a
// stopped installation hears the same answer whatever was queued.
class TSTDownloadManager {
 public:
  TSTDownloadManager() = default;
  TSTDownloadManager(const TSTDownloadManager&) = delete;
  TSTDownloadManager& operator=(const TSTDownloadManager&) = delete;

  static TSTDownloadManager& sharedInstance();

  // The delegate must outlive the manager or be reset first.
  void setDelegate(TSTDownloadManagerDelegate* delegate);
  TSTDownloadManagerDelegate* delegate() const;

  // Cancels every queued download, empties the queue and tells the delegate.
  void cancelDownload();

 private:
  mutable std::mutex mutex_;
  TSTDownloadManagerDelegate* delegate_ = nullptr;
};
