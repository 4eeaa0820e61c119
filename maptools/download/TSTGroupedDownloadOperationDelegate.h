#pragma once

#include <memory>
#include <string>

class TSTDownloadObjectHelper;
class TSTGroupedDownloadOperation;

// What a grouped download tells its delegate (the download manager). The first six are
// required; a grouped download of this system sends the end, the end of background time,
// progress, unzip progress, the time-out and the save call.
class TSTGroupedDownloadOperationDelegate {
 public:
  virtual ~TSTGroupedDownloadOperationDelegate() = default;

  // On the grouped download's queue while it holds its lock.
  virtual void groupedDownloadOperationFinishedWithSuccess(TSTGroupedDownloadOperation& grouped,
                                                           bool success) = 0;
  virtual void didStartGroupedDownloadOperation(TSTGroupedDownloadOperation& grouped) = 0;
  virtual void didCancelGroupedDownloadOperation(TSTGroupedDownloadOperation& grouped) = 0;
  virtual void didPauseGroupedDownloadOperation(TSTGroupedDownloadOperation& grouped) = 0;
  virtual void didResumeGroupedDownloadOperation(TSTGroupedDownloadOperation& grouped) = 0;
  virtual void groupedDownloadOperationCanceledByOS(TSTGroupedDownloadOperation& grouped) = 0;
  virtual void groupedDownloadOperationCurrentDownloadProgress(
      TSTGroupedDownloadOperation& /*grouped*/, const std::string& /*progress*/, float /*percentage*/,
      const std::shared_ptr<TSTDownloadObjectHelper>& /*item*/) {}
  virtual void groupedDownloadOperationCurrentUnzipProgress(TSTGroupedDownloadOperation& /*grouped*/,
                                                            const std::string& /*progress*/,
                                                            float /*percentage*/) {}
  // On the main queue.
  virtual void didReceiveTimeoutGroupedDownloadOperation(TSTGroupedDownloadOperation& /*grouped*/) {}
  // On the grouped download's queue, before the end; the item is installed here.
  virtual void groupedDownloadOperationSaveDownloadHelperToDatabase(
      TSTGroupedDownloadOperation& /*grouped*/, const std::shared_ptr<TSTDownloadObjectHelper>& /*item*/) {}
};
