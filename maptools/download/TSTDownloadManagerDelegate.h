#pragma once

#include <memory>
#include <string>

class TSTDownloadManager;
class TSTDownloadObjectHelper;

// What the download manager reports. Every operation is optional (an empty body). All
// are delivered on the main queue in the order the manager issued them, except the save
// call, which runs on the finishing grouped download's queue before the end is reported.
class TSTDownloadManagerDelegate {
 public:
  using Item = std::shared_ptr<TSTDownloadObjectHelper>;

  virtual ~TSTDownloadManagerDelegate() = default;

  // 1: a request needs more space than the device has free.
  virtual void notEnoughDiskSpace() {}
  // 2: a request or a resume finds that no download can start.
  virtual void cannotStartDownload() {}
  // 3: a request started the first grouped download.
  virtual void didStartDownload() {}
  // 4, 5: pauseDownload and resumeDownload did their work.
  virtual void didPauseDownload() {}
  virtual void didResumeDownload() {}
  // 6: cancelDownload ended.
  virtual void didCancelDownload() {}
  // 7: the system ended the background time of a download.
  virtual void operationsCancelledByOSDownloadManager(TSTDownloadManager& /*manager*/) {}
  // 8 to 10: an item's grouped download paused, resumed, was cancelled.
  virtual void downloadManagerDidPauseDownloadForDownloadHelper(TSTDownloadManager& /*manager*/,
                                                                const Item& /*item*/) {}
  virtual void downloadManagerDidResumeDownloadForDownloadHelper(TSTDownloadManager& /*manager*/,
                                                                 const Item& /*item*/) {}
  virtual void downloadManagerDidCancelDownloadForDownloadHelper(TSTDownloadManager& /*manager*/,
                                                                 const Item& /*item*/) {}
  // 11: the connection came back (YES) or was lost while a download ran (NO).
  virtual void downloadManagerInternetAvailabilityChanged(TSTDownloadManager& /*manager*/,
                                                          bool /*available*/) {}
  // 12: the network changed from Wi-Fi to cellular without the user's acceptance.
  virtual void downloadManagerSwitchedWifiToCellularNetwork(TSTDownloadManager& /*manager*/) {}
  // 13: every tick of the speed timer; the speed is measured only for a delegate that
  // answers YES here.
  virtual bool respondsToDidUpdateDownloadSpeed() const { return false; }
  virtual void downloadManagerDidUpdateDownloadSpeed(TSTDownloadManager& /*manager*/,
                                                     const std::string& /*speed*/,
                                                     const std::string& /*remainingTime*/) {}
  // 14: progress of a grouped download and of the whole queue (percentages 0 to 100).
  virtual void downloadManagerDidUpdateCurrentDownloadProgress(
      TSTDownloadManager& /*manager*/, const std::string& /*itemProgress*/, float /*itemPercentage*/,
      const std::string& /*overallProgress*/, float /*overallPercentage*/, const Item& /*item*/) {}
  // 15: progress of an unzip step.
  virtual void downloadManagerDidUpdateUnzipProgress(TSTDownloadManager& /*manager*/,
                                                     const std::string& /*progress*/,
                                                     float /*percentage*/, const Item& /*item*/) {}
  // 16a: why the grouped download about to end with failure (16) failed, when a file or
  // its archive was refused (the file's name and what was wrong with it).
  virtual void downloadManagerRefusedDownloadHelper(TSTDownloadManager& /*manager*/,
                                                    const Item& /*item*/,
                                                    const std::string& /*reason*/) {}
  // 16: a grouped download ended.
  virtual void downloadManagerDidDownloadDownloadHelper(TSTDownloadManager& /*manager*/,
                                                        const Item& /*item*/, bool /*success*/) {}
  // 17: every file of the item arrived: install it. Called on the grouped download's
  // queue under the manager's delegate mutex, never waiting for the main thread.
  virtual void downloadManagerSaveDownloadHelperToDatabase(TSTDownloadManager& /*manager*/,
                                                           const Item& /*item*/) {}
};
