#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "maptools/download/TSTDownloadManagerDataSource.h"
#include "maptools/download/TSTDownloadManagerDelegate.h"
#include "maptools/download/TSTDownloadObjectHelper.h"
#include "maptools/download/TSTDownloadSpeedMeter.h"
#include "maptools/download/TSTGroupedDownloadOperation.h"
#include "platform/http/ResumableDownload.h"
#include "platform/notifications/ObserverToken.h"
#include "platform/runloop/DispatchQueue.h"

// The progress of a list of grouped downloads together.
struct TSTDownloadProgressData {
  std::string overallProgressString;  // "<held> / <total>" in size texts
  float overallPercentage = 0;        // 0 when there is nothing to download
  std::int64_t totalDownloadSize = 0;
  std::int64_t totalBytesDownloaded = 0;
};

// The process-wide queue of map package downloads. A caller hands it download items; it
// builds one grouped download per item, runs them one at a time in request order,
// measures speed and remaining time, follows the network's reachability, keeps the
// pending items on disk and reports every event to its delegate on the main queue (the
// save call excepted, see TSTDownloadManagerDelegate).
//
// Threads and locks: requests, cancellations, pauses and resumes come from the main
// thread; the events of grouped downloads arrive on their queues. The queue of grouped
// downloads and the current one are guarded by the recursive "TSTDownloadManagerLock",
// which is held only to read or change them: the manager calls no grouped download, unit
// or delegate while holding it. The delegate mutex is taken with no other lock of the
// manager held, to change the delegate or data source and around the save call, so a
// delegate that resets itself is never called afterwards. The pending-items file and the
// folder removals have one process-wide lock, innermost of all.
class TSTDownloadManager : public TSTGroupedDownloadOperationDelegate,
                           public std::enable_shared_from_this<TSTDownloadManager> {
 public:
  using Item = std::shared_ptr<TSTDownloadObjectHelper>;
  using Grouped = std::shared_ptr<TSTGroupedDownloadOperation>;

  static constexpr const char* kPendingItemsFileName = "TSDownloadResumeFiles";

  // Made on first use, once, and kept for the process.
  static TSTDownloadManager& sharedInstance();
  ~TSTDownloadManager() override;
  TSTDownloadManager(const TSTDownloadManager&) = delete;
  TSTDownloadManager& operator=(const TSTDownloadManager&) = delete;

  // The network is reachable and the shared manager is not in on-board mode.
  static bool canStartDownload();
  // Not in on-board mode, and the pending items file holds an item.
  static bool canRestartDownload();

  // Non-owning; the delegate resets it before it goes, on the main thread.
  void setDelegate(TSTDownloadManagerDelegate* delegate);
  TSTDownloadManagerDelegate* delegate() const;
  void setDataSource(TSTDownloadManagerDataSource* dataSource);

  void requestDownloads(const std::vector<Item>& items, bool startAutomatically,
                        TSTDownloadManagerDelegate* delegate,
                        TSTDownloadManagerDataSource* dataSource);
  // Cancels every queued grouped download that has not finished and forgets them all.
  void cancelDownload();
  // The item's grouped download is found by the item object itself.
  bool cancelDownloadForDownloadHelper(const Item& item);
  bool pauseDownload();
  bool pauseDownloadForDownloadHelper(const Item& item);
  bool resumeDownload();
  bool resumeDownloadForDownloadHelper(const Item& item);

  Grouped currentGroupedOperation() const;
  Item currentDownloadHelper() const;
  bool isDownloadRunning() const;
  bool isDownloadPaused() const;
  bool isUnzipping() const;
  bool isOnboardMode() const;
  std::vector<Grouped> downloadOperationsNotFullyDownloaded() const;
  std::size_t countDownloadHelpersNotFullyDownloaded() const;
  static std::vector<Item> downloadHelpersFromDownloadOperations(const std::vector<Grouped>& list);
  std::vector<Item> downloadHelpersFromDownloadOperationQueue() const;
  Grouped groupedOperationForDownloadHelper(const Item& item) const;
  std::vector<Grouped> operationsForDownloadHelper(const Item& item) const;
  // With YES the first paused grouped download; with NO the first waiting or cancelled.
  Grouped getNextDownloadOperationToDownloadIncludePausedDownload(bool includePaused) const;
  // Whether a queued item has the item's package code.
  bool isDownloadHelperEnqueued(const Item& item) const;
  std::vector<Grouped> downloadOperations() const;

  bool changedWifiToCellular() const;
  void didEstablishConnection();
  void didLooseConnection();
  void appWillTerminate();

  void startSpeedCalculationTimer();
  void cancelSpeedCalculationTimer();
  void calculateDownloadSpeed();
  // "downloadSpeed" and "downloadEstimatedTime".
  std::map<std::string, std::string> downloadSpeedMeasurementInfo() const;
  std::string stringFormSeconds(std::int64_t seconds) const;
  std::string stringForSpeed(double kilobytesPerSecond) const;
  TSTDownloadSpeedMeter& speedMeter() { return speedMeter_; }

  // The time-out alert was dismissed: everything is cancelled.
  void alertViewDidDismissWithButtonIndex(int buttonIndex);

  void setUserDidAcceptCellularDownload(bool accepted);
  bool userDidAcceptCellularDownload() const;

  // ---- TSTGroupedDownloadOperationDelegate.
  void groupedDownloadOperationFinishedWithSuccess(TSTGroupedDownloadOperation& grouped,
                                                   bool success) override;
  void didStartGroupedDownloadOperation(TSTGroupedDownloadOperation& grouped) override;
  void didCancelGroupedDownloadOperation(TSTGroupedDownloadOperation& grouped) override;
  void didPauseGroupedDownloadOperation(TSTGroupedDownloadOperation& grouped) override;
  void didResumeGroupedDownloadOperation(TSTGroupedDownloadOperation& grouped) override;
  void groupedDownloadOperationCanceledByOS(TSTGroupedDownloadOperation& grouped) override;
  void groupedDownloadOperationCurrentDownloadProgress(TSTGroupedDownloadOperation& grouped,
                                                       const std::string& progress,
                                                       float percentage,
                                                       const Item& item) override;
  void groupedDownloadOperationCurrentUnzipProgress(TSTGroupedDownloadOperation& grouped,
                                                    const std::string& progress,
                                                    float percentage) override;
  void didReceiveTimeoutGroupedDownloadOperation(TSTGroupedDownloadOperation& grouped) override;
  void groupedDownloadOperationSaveDownloadHelperToDatabase(TSTGroupedDownloadOperation& grouped,
                                                            const Item& item) override;

  // ---- Pending items (the file "TSDownloadResumeFiles" in the library folder).
  static std::filesystem::path resumeFilePath();
  // Adds the items whose package code the file does not hold yet.
  static void storeDownloadObjects(const std::vector<Item>& items);
  // Takes out the entries with the items' package codes; nothing is written when the file
  // does not exist.
  static void removeDownloadObjects(const std::vector<Item>& items);
  // In stored order; none when the file does not exist. Entries whose code cannot name a
  // folder are skipped.
  static std::optional<std::vector<Item>> storedDownloadObjects();
  // Removes the stored items' folders, the file and the folder of partial downloads.
  static void clearStoredDownloadObjects();
  // Deletes the partial downloads no stored item wants, and those past their file's size
  // bound, so that a refused or abandoned download leaves nothing behind. Run at start,
  // once the map kit answers the stored items' addresses (a partial file is named after
  // its address): the partial files of a pending download are kept for it to continue.
  static void removeUnwantedPartialFiles();

  // ---- Folders.
  static std::filesystem::path libraryDirectory();
  // The item's folder in the library folder; empty when the code is not one plain path
  // component, so that nothing outside the library folder is ever touched.
  static std::filesystem::path downloadFolderForDownloadHelper(const TSTDownloadObjectHelper& item);
  // Moves the item's folder aside at once ("Library/.<code>.removing.<n>") and removes it
  // later on the folder removal queue, so a new download of the same item keeps its files.
  static void cleanupDownloadHelper(const TSTDownloadObjectHelper& item);
  // The serial background queue of folder removals (tests may hold it up).
  static std::shared_ptr<platform::DispatchQueue> folderRemovalQueue();
  // The folders a removal had moved aside when the process ended, removed, and the
  // staging of an unzip a kill interrupted, finished or dropped (platform::ZipStaging);
  // when the manager is made.
  static void removeLeftoverFolders();

  // ---- Sizes and texts.
  static std::int64_t totalSizeForItems(const std::vector<Item>& items);
  // Whether the space the items need is below the free space of the application's root.
  static bool deviceHasEnoughSpaceForItems(const std::vector<Item>& items);
  // For a map package, the map kit's check of "<folder>/<code>.tsm"; YES for other kinds.
  static bool mapPackageHasCorrectSize(const TSTDownloadObjectHelper& item);
  static std::uint64_t fileSizeForPath(const std::filesystem::path& path);
  static std::int64_t expectedDownloadSizeForDownloadHelper(const TSTDownloadObjectHelper& item,
                                                            std::uint32_t fileType);
  // The bound a map package's file is held to: the catalog's size of the file, exactly,
  // when the catalog states it; else the size the catalog implies plus
  // kUnstatedFileSizeMargin (TSTDownloadLimits.h). None for other kinds and file types.
  static std::optional<platform::FileSizeBound> fileSizeBoundForDownloadHelper(
      const TSTDownloadObjectHelper& item, std::uint32_t fileType);
  // The most bytes the item's name-browser archive may inflate to: the package's catalog
  // size times kNameBrowserInflationFactor.
  static std::uint64_t nameBrowserInflationLimitForDownloadHelper(
      const TSTDownloadObjectHelper& item);
  static TSTDownloadProgressData downloadProgressDataForGroupedDownloadOperations(
      const std::vector<Grouped>& list);
  // "%.1f KB" below 100 KB, "%.1f MB" below 1000 MB, "%.1f GB" below 100 GB; "" for 0 and
  // for more.
  static std::string stringForSize(std::int64_t bytes);

 private:
  TSTDownloadManager();
  void setUp();
  // Delivers a delegate call on the main queue; the delegate is read when it runs.
  void toDelegate(std::function<void(TSTDownloadManagerDelegate&, TSTDownloadManager&)> call);
  void reachabilityChanged(int status);
  bool pauseCurrent(bool byManager);
  void removeFromQueue(const TSTGroupedDownloadOperation& grouped);
  void emptyQueue();
  void setCurrentItem(Grouped grouped);
  void showTimeoutAlert();

  mutable std::recursive_mutex lock_;  // "TSTDownloadManagerLock"
  std::vector<Grouped> queue_;
  Grouped currentItem_;
  // Grouped downloads the manager paused itself (lost connection, Wi-Fi to cellular),
  // resumed when the connection comes back; a caller's pause stays.
  std::set<const TSTGroupedDownloadOperation*> pausedByManager_;
  int previousReachabilityStatus_ = -1;
  int currentReachabilityStatus_ = -1;
  bool networkErrorAlertShown_ = false;
  bool userDidAcceptCellularDownload_ = false;

  // Taken to change the delegate or data source and around the save call, so that a
  // delegate that resets itself waits for a save in progress and is never called after.
  // Main-queue deliveries read the pointer without it: they run on the thread that resets.
  mutable std::recursive_mutex delegateMutex_;
  std::atomic<TSTDownloadManagerDelegate*> delegate_{nullptr};
  std::atomic<TSTDownloadManagerDataSource*> dataSource_{nullptr};

  TSTDownloadSpeedMeter speedMeter_;
  platform::ObserverToken willTerminate_;
};
