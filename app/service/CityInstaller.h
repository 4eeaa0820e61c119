#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/CityKey.h"
#include "app/core/YPKError.h"
#include "platform/notifications/Notification.h"
#include "platform/notifications/ObserverToken.h"
#include "platform/plist/PlistValue.h"

class DataManager;
class InstallJournal;
class YPK2AppDelegate;
class YPKAPI;

// Notifications of a run. "DOWNLOAD_PROGRESS" carries a float under "object"; the
// stage ends and "INSTALLED_ALL" carry a YPKError under "object" when they failed and
// nothing when they succeeded.
inline constexpr const char* kDownloadProgressNotification = "DOWNLOAD_PROGRESS";
inline constexpr const char* kDownloadStopNotification = "DOWNLOAD_STOP";
inline constexpr const char* kInstalledMapsNotification = "INSTALLED_MAPS";
inline constexpr const char* kInstalledAllNotification = "INSTALLED_ALL";
inline constexpr const char* kMapsCatalogDownloadedNotification = "MAPS_CATALOG_DOWNLOADED";

// Keys of the installed-city record the installer reads and writes.
inline constexpr const char* kLastUpdatedArticlesKey = "cityinstalledlastupdatedarticles";
inline constexpr const char* kLastUpdatedMapsKey = "cityinstalledlastupdatedmaps";
inline constexpr const char* kLastUpdatedDataKey = "cityinstalledlastupdateddata";
inline constexpr const char* kUpdateArticlesFlag = "cityinstalledupdatearticles";
inline constexpr const char* kUpdateMapsFlag = "cityinstalledupdatemaps";
inline constexpr const char* kUpdateImagesFlag = "cityinstalledupdateimages";

// Names of the steps reported to a step observer, in the order a run meets them.
namespace InstallStep {
inline constexpr const char* kArticles = "articles";
inline constexpr const char* kImport = "import";
inline constexpr const char* kImages = "images";
inline constexpr const char* kMap = "map";
inline constexpr const char* kPackageInstall = "package-install";
inline constexpr const char* kPages = "pages";
inline constexpr const char* kRegister = "register";
inline constexpr const char* kJournalClear = "journal-clear";
}  // namespace InstallStep

// What a screen shows of the installer. Every operation runs on the main thread; with
// no presenter attached the installer still keeps its label text.
class CityInstallerPresenter {
 public:
  virtual ~CityInstallerPresenter() = default;
  // The stage label of the downloading city's row changed ("" when a run ended).
  virtual void showStageLabel(const std::string& /*text*/) {}
  // The rows changed (a run began, ended or moved to another city).
  virtual void reloadList() {}
  // The installed and catalog lists must be built again (`setup`, `updateEditButton`).
  virtual void rebuildLists() {}
  // An installation began: show the download page of the city.
  virtual void presentDownloadPage(const CityRecord& /*city*/) {}
};

// The outcome of the latest run.
struct CityInstallResult {
  enum class Kind { Install, Update };
  Kind kind = Kind::Install;
  std::string cityKey;
  // Empty when the run completed.
  std::optional<YPKError> error;
  // The map stage's own error when the run ended -1104.
  std::optional<YPKError> mapError;
  std::size_t failedImages = 0;
  // The step a resumed installation continued from; empty for a fresh run.
  std::string resumedFrom;
  bool complete() const { return !error.has_value(); }
};

// Installs catalog cities and brings installed ones up to date, one run at a time:
// articles, images, the map package and the HTML pages. The city is registered only
// after every required stage succeeded, and a journal on disk lets the next start
// resume or clean up a run that was killed. Main thread only, except the step observer,
// which is called on the thread where the step begins.
class CityInstaller {
 public:
  enum State { kIdle = 1, kInstalling = 2, kUpdating = 3 };
  using StepObserver = std::function<void(std::string_view step)>;

  // Runs the file half of recovery at once: finishes a staged page replacement, drops
  // journals that no longer matter and names an interrupted installation.
  CityInstaller(DataManager& store, YPKAPI& api, YPK2AppDelegate& appDelegate);
  ~CityInstaller();
  CityInstaller(const CityInstaller&) = delete;
  CityInstaller& operator=(const CityInstaller&) = delete;

  // The one installer of the process; null before the launch made it.
  static CityInstaller* shared();
  static void setShared(CityInstaller* installer);

  // Not owned; null detaches.
  void setPresenter(CityInstallerPresenter* presenter) { presenter_ = presenter; }
  CityInstallerPresenter* presenter() const { return presenter_; }
  void setStepObserver(StepObserver observer);

  // ---- Runs.
  void beginInstallingCity(const CityRecord& city);
  void installCity(const CityRecord& city);
  void updateCity(const CityRecord& record);
  // Updates every city of `installed` with a pending flag, in order. With nothing
  // given, the installer's working copies (from the last checkForUpdates) are used.
  void updateAll(std::optional<std::vector<CityRecord>> installed = std::nullopt);
  // Checks every installed city on working copies kept by the installer.
  void checkForUpdates();
  // Runs the three checks on the record (flags are set on it) and offers an update.
  // The record is shared with the checks. `checked`, when given, is told whether an
  // update was offered once the three checks answered.
  void checkForUpdateForCity(std::shared_ptr<CityRecord> record,
                             std::function<void(bool offered)> checked = nullptr);
  void checkForArticlesUpdateForCity(std::shared_ptr<CityRecord> record,
                                     std::function<void(bool)> completion);
  void checkForMapUpdateForCity(std::shared_ptr<CityRecord> record,
                                std::function<void(bool)> completion);
  void checkForInfoUpdateForCity(std::shared_ptr<CityRecord> record,
                                 std::function<void(bool)> completion);
  void finishDownload();
  // Back to idle after a stopped run; stops observing, ends the task, lets the screen sleep.
  void resetProgress();
  void downloadPendingMap(const platform::Notification& notification);
  void updateProgressLabel(const std::string& text);

  // ---- Second half of recovery, once the map kit runs: finishes or undoes a package
  // installation that a kill interrupted, and removes what downloads left behind that no
  // pending download continues.
  void recoverPackageInstallation();

  // ---- Fields.
  int installerState() const { return installerState_; }
  const std::optional<CityRecord>& installingCity() const { return installingCity_; }
  const std::optional<CityRecord>& downloadingCity() const { return downloadingCity_; }
  const std::optional<CityRecord>& lastDownloadedCity() const { return lastDownloadedCity_; }
  const std::shared_ptr<CityRecord>& updatingCity() const { return updatingCity_; }
  const std::vector<std::shared_ptr<CityRecord>>& citiesToUpdate() const { return citiesToUpdate_; }
  const std::optional<CityRecord>& pendingMapCity() const { return pendingMapCity_; }
  bool downloadStopped() const { return downloadStopped_; }
  void setDownloadStopped(bool stopped) { downloadStopped_ = stopped; }
  unsigned retriesInstallingCt() const { return retriesInstallingCt_; }
  unsigned retriesUpdatingCt() const { return retriesUpdatingCt_; }
  const std::string& progressLabel() const { return progressLabel_; }
  // The working copies checkForUpdates built (installed cities with their flags).
  const std::vector<std::shared_ptr<CityRecord>>& installedCopies() const { return installed_; }
  // The latest outcome; empty before any run ended.
  const std::optional<CityInstallResult>& lastResult() const { return lastResult_; }
  // The key of the installation a kill interrupted, found at start; empty when none.
  const std::string& interruptedCity() const { return interruptedCity_; }
  // The step that interrupted installation had reached.
  const std::string& interruptedStep() const { return interruptedStep_; }

 private:
  struct Impl;

  void notifyOnForInstall();
  void notifyOnForUpdate();
  void notifyOff();
  void beginRun(const CityRecord& city);
  void installedMaps(const platform::Notification& notification);
  void installedHtml(const platform::Notification& notification);
  void updatedMaps(const platform::Notification& notification);
  void updatedHtml(const platform::Notification& notification);
  void updateCityContinue();
  void updateComplete();
  void updateNextCity();
  void retryMapsForCity(const CityRecord& city);
  void retryHtmlForCity(const CityRecord& city);
  void startMapStage(const CityRecord& city, bool updating);
  void startPagesStage(const CityRecord& city);
  void articlesArrived(const CityRecord& city, std::optional<platform::PlistArray> records);
  void installImagesDone(std::size_t failures);
  void completeInstallation();
  void endRun(std::optional<YPKError> error);
  void reportStep(std::string_view step);
  void discardInterruptedInstallation();
  void runUpdate(std::shared_ptr<CityRecord> record);
  void recoverFiles();

  DataManager& store_;
  YPKAPI& api_;
  YPK2AppDelegate& appDelegate_;
  CityInstallerPresenter* presenter_ = nullptr;
  std::unique_ptr<Impl> impl_;

  int installerState_ = kIdle;
  std::optional<CityRecord> installingCity_;
  std::optional<CityRecord> downloadingCity_;
  std::optional<CityRecord> lastDownloadedCity_;
  std::shared_ptr<CityRecord> updatingCity_;
  std::vector<std::shared_ptr<CityRecord>> citiesToUpdate_;
  std::vector<std::shared_ptr<CityRecord>> installed_;
  std::optional<CityRecord> pendingMapCity_;
  bool downloadStopped_ = false;
  unsigned retriesInstallingCt_ = 0;
  unsigned retriesUpdatingCt_ = 0;
  std::string progressLabel_;
  std::optional<CityInstallResult> lastResult_;
  std::string interruptedCity_;
  std::string interruptedStep_;
};
