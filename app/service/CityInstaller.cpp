#include "app/service/CityInstaller.h"

#include <algorithm>
#include <mutex>
#include <system_error>

#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "app/core/DataManager.h"
#include "app/core/YPK2AppDelegate.h"
#include "app/service/InstallJournal.h"
#include "app/service/StagedPages.h"
#include "app/service/XMLParser.h"
#include "app/service/YPKAPI.h"
#include "maptools/download/TSTDownloadManager.h"
#include "platform/application/Application.h"
#include "platform/clock/WallClock.h"
#include "platform/files/FileOperations.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/runloop/Dispatch.h"
#include "platform/ui/AlertPresenter.h"

namespace fs = std::filesystem;

namespace {

// Function-local static that holds the instance given to setShared; the destructor clears it only
// while it still names the dying installer.
CityInstaller*& sharedInstaller() {
  static CityInstaller* installer = nullptr;
  return installer;
}

// Keys under which the journal keeps each stage's request time; completeInstallation and the
// update handlers read them back as the stage's last-update date.
constexpr const char* kStageArticles = "articles";
constexpr const char* kStageMap = "map";
constexpr const char* kStagePages = "pages";

// Truncated to whole seconds, so stored request times carry no sub-second part.
platform::PlistDate nowSeconds() {
  return std::chrono::time_point_cast<std::chrono::seconds>(platform::WallClock::now());
}

// Progress goes out as a float under "object"; the values used below are 0.01 after articles
// arrive, 0.02 after import, 0.95 before pages in an update, and 1.0 once pages are requested.
void postProgress(float progress) {
  platform::NotificationCenter::defaultCenter().post(kDownloadProgressNotification, nullptr,
                                                     platform::UserInfo{{"object", progress}});
}

// Flags are boolean numbers; either form counts.
bool flagSet(const CityRecord& record, const char* flag) {
  const auto found = record.find(flag);
  if (found == record.end()) {
    return false;
  }
  // A stored bool is read directly; any other value goes through numberValue, so 1 counts as set
  // and 0 as clear.
  if (const auto* set = found->second.get<bool>()) {
    return *set;
  }
  return numberValue(found->second) != 0;
}

// Null when the notification carries no YPKError; stage handlers treat a non-null result as
// failure of that stage.
const YPKError* errorOf(const platform::Notification& notification) {
  return notification.value<YPKError>("object");
}

// Builds an error in kYPKErrorDomain; the same value becomes the run's outcome in lastResult_ and
// in the final notification.
YPKError outcome(long code, std::string description) {
  return YPKError{kYPKErrorDomain, code, std::move(description)};
}

}  // namespace

struct CityInstaller::Impl {
  explicit Impl(const fs::path& library) : journal(library) {}

  // Built from the library path; setStep is called before each stage, so after a kill the entry
  // names the last stage that was started.
  InstallJournal journal;
  // Steps begin on the main thread and, for the package installation, on the grouped
  // download's queue, while the observer may be replaced on the main thread.
  std::mutex stepObserverMutex;
  StepObserver stepObserver;
  // Reset to empty tokens by notifyOff; the notifyOn methods do that first and then register
  // either the install or the update handlers for the same two notifications.
  platform::ObserverToken mapsObserver;
  platform::ObserverToken htmlObserver;
  platform::ObserverToken catalogObserver;
  // The running run: its number (late answers of an earlier one are dropped), what it
  // resumed, the map stage's error and the images that failed.
  unsigned long run = 0;
  // True when a resumed install already had its package installed and its map downloaded; the
  // images step then goes straight to pages.
  bool skipMap = false;
  // A map failure does not stop the run: it is kept here, withholds the map date and turns the
  // outcome into kYPKErrorInstalledWithoutMap.
  std::optional<YPKError> mapError;
  std::size_t failedImages = 0;
  // Passed to finishDownload, which posts it under "object" with kInstalledAllNotification and
  // then clears it.
  std::optional<YPKError> runError;
  CityInstallResult::Kind kind = CityInstallResult::Kind::Install;
  std::string resumedFrom;
  // Callbacks capture only a weak_ptr to this flag; it expires when Impl is destroyed with the
  // installer, and each callback checks it before touching this.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// Recovery runs before any observer or hook exists. After that, the catalog observer resumes a map
// stage that was parked waiting for the catalog, and the two hooks journal the package
// installation and its answer.
CityInstaller::CityInstaller(DataManager& store, YPKAPI& api, YPK2AppDelegate& appDelegate)
    : store_(store),
      api_(api),
      appDelegate_(appDelegate),
      impl_(std::make_unique<Impl>(store.applicationLibraryPath())) {
  recoverFiles();
  const std::weak_ptr<bool> alive = impl_->alive;
  impl_->catalogObserver = platform::NotificationCenter::defaultCenter().addObserver(
      kMapsCatalogDownloadedNotification, [this, alive](const platform::Notification& n) {
        if (!alive.expired()) {
          downloadPendingMap(n);
        }
      });
  // This hook can run on the grouped download's queue, which is why reportStep copies the observer
  // under the mutex.
  api_.setPackageInstallHook([this, alive](const std::string&) {
    if (alive.expired()) {
      return;
    }
    // Journalling kPackageInstall before the package is added lets recoverPackageInstallation
    // finish or undo it if the process dies mid-way.
    impl_->journal.setStep(InstallStep::kPackageInstall);
    reportStep(InstallStep::kPackageInstall);
  });
  api_.setPackageInstalledHook([this, alive](const std::string&, int answer) {
    if (!alive.expired()) {
      // An answer of 0 counts as installed; any other answer leaves packageInstalled false.
      impl_->journal.setPackageInstalled(answer == 0);
    }
  });
}

// Clears both hooks that capture this. The shared pointer is cleared only while it still names
// this installer, so a newer instance passed to setShared stays in place.
CityInstaller::~CityInstaller() {
  api_.setPackageInstallHook(nullptr);
  api_.setPackageInstalledHook(nullptr);
  if (sharedInstaller() == this) {
    sharedInstaller() = nullptr;
  }
}

CityInstaller* CityInstaller::shared() { return sharedInstaller(); }

void CityInstaller::setShared(CityInstaller* installer) { sharedInstaller() = installer; }

void CityInstaller::setStepObserver(StepObserver observer) {
  std::lock_guard lock(impl_->stepObserverMutex);
  impl_->stepObserver = std::move(observer);
}

// Copies the observer under the lock and calls it after releasing the lock, so an observer that
// calls setStepObserver does not lock the non-recursive mutex twice.
void CityInstaller::reportStep(std::string_view step) {
  StepObserver observer;
  {
    std::lock_guard lock(impl_->stepObserverMutex);
    observer = impl_->stepObserver;
  }
  if (observer) {
    observer(step);
  }
}

// ---- Recovery

void CityInstaller::recoverFiles() {
  // Staged pages are rolled forward into the documents folder before the temporary folder is
  // emptied below.
  const fs::path tmp = store_.applicationTmpPath();
  rollForwardStagedPages(tmp, store_.applicationDocumentsPath());
  InstallJournal& journal = impl_->journal;
  auto entry = journal.load();
  // A journal stopped outside package installation is dropped when it belongs to an update, or
  // when the city with the same id and key is already installed; otherwise it survives as an
  // interrupted install.
  if (entry && entry->step != InstallStep::kPackageInstall) {
    if (entry->kind == InstallJournal::Kind::Update) {
      journal.clear();
      entry.reset();
    } else if (const auto city = store_.cityWithId(entry->cityId);
               city && cityKeyOf(*city) == entry->cityKey && store_.cityInstalledWithDict(*city)) {
      journal.clear();
      entry.reset();
    }
  }
  // Stored download objects are kept only while an install journal survives, so that install can
  // continue its downloads.
  const bool installJournal = entry && entry->kind == InstallJournal::Kind::Install;
  if (!installJournal) {
    TSTDownloadManager::clearStoredDownloadObjects();
  }
  // Nothing runs yet, so whatever the temporary folder holds is left over.
  std::error_code ec;
  std::vector<fs::path> leftovers;
  // Paths are collected first and removed afterwards, so the folder is not changed while it is
  // being iterated; if the folder cannot be read, ec is set and nothing is removed.
  for (const auto& leftover : fs::directory_iterator(tmp, ec)) {
    leftovers.push_back(leftover.path());
  }
  for (const auto& leftover : leftovers) {
    platform::removeItem(leftover);
  }
  // Only an install whose city is still not installed is exposed through interruptedCity_ and
  // interruptedStep_.
  if (installJournal) {
    const auto city = store_.cityWithId(entry->cityId);
    if (!(city && store_.cityInstalledWithDict(*city))) {
      interruptedCity_ = entry->cityKey;
      interruptedStep_ = entry->step;
    }
  }
}

// Acts only on a journal stopped inside package installation, with no success answer recorded and
// a usable map code; the three branches cover a vanished folder, a valid map file and anything
// else.
void CityInstaller::recoverPackageInstallation() {
  InstallJournal& journal = impl_->journal;
  const auto entry = journal.current();
  if (entry && entry->step == InstallStep::kPackageInstall && !entry->packageInstalled &&
      !entry->mapCode.empty()) {
    const fs::path folder = store_.applicationLibraryPath() / entry->mapCode;
    const auto manager = TSMapsService::sharedInstance().packagesManager();
    const fs::path mapFile = folder / (entry->mapCode + ".tsm");
    if (!platform::fileExists(folder)) {
      // The installation had answered 0 and removed the folder before the kill.
      journal.setPackageInstalled(true);
    } else if (manager != nullptr && fs::is_regular_file(mapFile) &&
               manager->validateMapFileAtPath(mapFile.string())) {
      // The folder still holds a valid .tsm file, so the package is added again, its answer is
      // journalled and the folder is removed.
      const int answer = manager->addOfflineMapPackageNamed(entry->mapCode, folder.string());
      journal.setPackageInstalled(answer == 0);
      platform::removeItem(folder);
    } else {
      // The package is deleted only when no installed city's catalog entry uses the same map code;
      // the folder is removed either way.
      bool used = false;
      for (const auto& city : store_.installedCities()) {
        const auto catalogCity = store_.cityWithId(textValue(city, "cityid"));
        used = used || (catalogCity && textValue(*catalogCity, "citymapcode") == entry->mapCode);
      }
      if (manager != nullptr && !used) {
        manager->deleteOfflineMapPackageNamed(entry->mapCode);
      }
      platform::removeItem(folder);
    }
  }
  // Update journals end here whatever their step; an install journal stays so the interrupted
  // install can still be resumed or discarded.
  if (entry && entry->kind == InstallJournal::Kind::Update) {
    journal.clear();
  }
  // What a download left when the process ended goes now, unless a pending download
  // continues it; the kit answers the addresses that partial files are named after.
  TSTDownloadManager::removeLeftoverFolders();
  TSTDownloadManager::removeUnwantedPartialFiles();
}

// Deletes the city's data only when the journal's id still resolves to the same key and that city
// is not installed, so an installed city is never wiped here.
void CityInstaller::discardInterruptedInstallation() {
  const auto entry = impl_->journal.current();
  if (!entry || entry->kind != InstallJournal::Kind::Install) {
    return;
  }
  const auto city = store_.cityWithId(entry->cityId);
  if (city && cityKeyOf(*city) == entry->cityKey && !store_.cityInstalledWithDict(*city)) {
    store_.deleteDataForCity(*city);
  }
  TSTDownloadManager::clearStoredDownloadObjects();
  impl_->journal.clear();
  interruptedCity_.clear();
  interruptedStep_.clear();
}

// ---- Observing the stages

void CityInstaller::notifyOff() {
  impl_->mapsObserver = {};
  impl_->htmlObserver = {};
}

// Routes map and pages results to the install handlers; notifyOnForUpdate below routes the same
// notifications to the update handlers.
void CityInstaller::notifyOnForInstall() {
  notifyOff();
  auto& center = platform::NotificationCenter::defaultCenter();
  impl_->mapsObserver = center.addObserver(
      kInstalledMapsNotification, [this](const platform::Notification& n) { installedMaps(n); });
  impl_->htmlObserver = center.addObserver(
      kInstalledHtmlNotification, [this](const platform::Notification& n) { installedHtml(n); });
}

void CityInstaller::notifyOnForUpdate() {
  notifyOff();
  auto& center = platform::NotificationCenter::defaultCenter();
  impl_->mapsObserver = center.addObserver(
      kInstalledMapsNotification, [this](const platform::Notification& n) { updatedMaps(n); });
  impl_->htmlObserver = center.addObserver(
      kInstalledHtmlNotification, [this](const platform::Notification& n) { updatedHtml(n); });
}

// The label is kept even with no presenter attached.
void CityInstaller::updateProgressLabel(const std::string& text) {
  progressLabel_ = text;
  if (presenter_ != nullptr) {
    presenter_->showStageLabel(text);
  }
}

// Bumping the run number makes every pending callback from an earlier run fail its run check; the
// per-run error, image and resume state starts empty.
void CityInstaller::beginRun(const CityRecord& city) {
  ++impl_->run;
  impl_->mapError.reset();
  impl_->runError.reset();
  impl_->failedImages = 0;
  impl_->skipMap = false;
  impl_->resumedFrom.clear();
  appDelegate_.beginBackgroundDownload();
  // Turned back on by finishDownload or resetProgress.
  platform::Application::shared().setIdleTimerDisabled(true);
  downloadingCity_ = city;
}

// ---- Installation

void CityInstaller::beginInstallingCity(const CityRecord& city) {
  installingCity_ = city;
  installCity(city);
  if (presenter_ != nullptr) {
    presenter_->presentDownloadPage(city);
  }
}

// A journal for another city or for an update is discarded first; a journal left for this same
// city key is resumed.
void CityInstaller::installCity(const CityRecord& city) {
  const std::string key = cityKeyOf(city);
  const std::string id = textValue(city, "cityid");
  const auto previous = impl_->journal.current();
  if (previous && (previous->kind != InstallJournal::Kind::Install || previous->cityKey != key)) {
    discardInterruptedInstallation();
  }
  const auto journalled = impl_->journal.current();
  downloadStopped_ = false;
  installerState_ = kInstalling;
  installingCity_ = city;
  beginRun(city);
  impl_->kind = CityInstallResult::Kind::Install;
  if (journalled) {
    impl_->resumedFrom = journalled->step;
    // Example: a journal at kPages with packageInstalled true and the map present for the key
    // gives skipMap true, so the images step jumps to pages.
    impl_->skipMap = journalled->packageInstalled && store_.mapDownloadedForCityKey(key);
  }
  InstallJournal::Entry entry;
  entry.kind = InstallJournal::Kind::Install;
  entry.cityKey = key;
  entry.cityId = id;
  const std::string code = textValue(city, "citymapcode");
  // Only a plain path component is kept, because recovery joins the code to the library path; any
  // other code becomes empty, which turns package recovery off for this entry.
  entry.mapCode = platform::isPlainPathComponent(code) ? code : std::string();
  entry.step = InstallStep::kArticles;
  entry.packageInstalled = impl_->skipMap;
  if (impl_->skipMap) {
    // When the map is skipped, the old map request time carries over, so registerCity can still
    // receive a map date.
    entry.requestTimes = journalled->requestTimes;
  }
  impl_->journal.begin(std::move(entry));

  notifyOnForInstall();
  updateProgressLabel("Installing articles");
  updatingCity_.reset();
  if (presenter_ != nullptr) {
    presenter_->reloadList();
  }
  reportStep(InstallStep::kArticles);
  impl_->journal.setRequestTime(kStageArticles, nowSeconds());
  const unsigned long run = impl_->run;
  const std::weak_ptr<bool> alive = impl_->alive;
  // The callback is ignored if the installer is gone, a newer run has started or the download was
  // stopped.
  api_.downloadArticlesForCity(id, [this, alive, run, city](std::optional<platform::PlistArray> records) {
    if (alive.expired() || run != impl_->run || downloadStopped_) {
      return;
    }
    articlesArrived(city, std::move(records));
  });
}

// Shared by install and update; installerState_ decides which journal steps, alerts and follow-up
// stage apply.
void CityInstaller::articlesArrived(const CityRecord& city,
                                    std::optional<platform::PlistArray> records) {
  const std::string name = textValue(city, "cityname");
  const bool updating = installerState_ == kUpdating;
  // An empty array always alerts during an install, while a missing array alerts only if the API
  // has not already shown a server problem; updates show no alert here. Both end the run with
  // kYPKErrorNoArticles.
  if (!records || records->empty()) {
    if (!updating && (records || !api_.articlesServerProblemShown())) {
      YPK2AppDelegate::reportError(
          "The app could not install " + name + ". Please try again later.",
          "Installation error");
    }
    endRun(outcome(kYPKErrorNoArticles, "No articles for " + name + "."));
    return;
  }
  postProgress(0.01f);
  // Update journals stay at kArticles; only installs advance their journalled step.
  if (!updating) {
    impl_->journal.setStep(InstallStep::kImport);
  }
  reportStep(InstallStep::kImport);
  if (auto error = store_.importDataFromArray(*records, cityKeyOf(city))) {
    YPK2AppDelegate::log("CityInstaller import of " + name + " failed: " + error->description);
    if (updating) {
      YPK2AppDelegate::reportError(
          "The app could not update " + name + ". Please try again later.", "Update error");
    } else {
      YPK2AppDelegate::reportError(
          "The app could not install " + name + ". Please try again later.",
          "Installation error");
    }
    endRun(outcome(kYPKErrorArticleImport, "The articles of " + name + " could not be imported."));
    return;
  }
  postProgress(0.02f);
  if (!updating) {
    impl_->journal.setStep(InstallStep::kImages);
  }
  reportStep(InstallStep::kImages);
  const unsigned long run = impl_->run;
  const std::weak_ptr<bool> alive = impl_->alive;
  store_.downloadImagesForSpots(
      *records, city, !updating, [this, alive, run, updating, name](std::size_t failures) {
        if (alive.expired() || run != impl_->run || downloadStopped_) {
          return;
        }
        impl_->failedImages = failures;
        if (failures > 0) {
          YPK2AppDelegate::log("CityInstaller: " + std::to_string(failures) + " images of " +
                               name + " failed");
        }
        // An update records the articles date only when no image failed, then continues with the
        // map or pages stage.
        if (updating) {
          if (failures == 0 && updatingCity_ != nullptr) {
            if (const auto time = impl_->journal.current()) {
              const auto found = time->requestTimes.find(kStageArticles);
              if (found != time->requestTimes.end()) {
                store_.setLastUpdateDate(cityKeyOf(*updatingCity_), kLastUpdatedArticlesKey,
                                         found->second);
              }
            }
          }
          updateCityContinue();
        } else {
          installImagesDone(failures);
        }
      });
}

// Resets the pages retry counter before the map or pages stage starts.
void CityInstaller::installImagesDone(std::size_t) {
  retriesInstallingCt_ = 0;
  if (!installingCity_) {
    return;
  }
  if (impl_->skipMap) {
    startPagesStage(*installingCity_);
    return;
  }
  startMapStage(*installingCity_, false);
}

void CityInstaller::startMapStage(const CityRecord& city, bool updating) {
  impl_->journal.setStep(InstallStep::kMap);
  reportStep(InstallStep::kMap);
  // Without the catalog the city is parked in pendingMapCity_. The catalog notification resumes it
  // through downloadPendingMap; if the parse ends with the city still parked, the map is reported
  // unavailable instead.
  if (!appDelegate_.mapsCatalogDownloaded()) {
    updateProgressLabel("Loading maps catalog");
    pendingMapCity_ = city;
    const std::weak_ptr<bool> alive = impl_->alive;
    const unsigned long run = impl_->run;
    const std::string id = textValue(city, "cityid");
    appDelegate_.catalogLoader().downloadAndParseJSON([this, alive, run, id] {
      // An empty pendingMapCity_ means downloadPendingMap already took the city, so nothing is
      // left to report.
      if (alive.expired() || run != impl_->run || !pendingMapCity_) {
        return;
      }
      pendingMapCity_.reset();
      api_.mapCatalogUnavailableForCity(id);
    });
    return;
  }
  updateProgressLabel(updating ? "Updating map" : "Installing map");
  impl_->journal.setRequestTime(kStageMap, nowSeconds());
  // The result comes back as kInstalledMapsNotification, handled by installedMaps or updatedMaps.
  api_.downloadMapsForCity(textValue(city, "cityid"));
}

// The city is cleared before the retry, so a repeated catalog notification cannot start a second
// map download.
void CityInstaller::downloadPendingMap(const platform::Notification&) {
  if (!pendingMapCity_) {
    return;
  }
  const CityRecord city = *pendingMapCity_;
  pendingMapCity_.reset();
  retryMapsForCity(city);
}

// Retries re-stamp the map request time, so the recorded date belongs to the attempt that
// answered.
void CityInstaller::retryMapsForCity(const CityRecord& city) {
  YPK2AppDelegate::log("CitiesInstalledViewController retryMapsForCity:" +
                       textValue(city, "cityname"));
  updateProgressLabel("Retrying map");
  impl_->journal.setRequestTime(kStageMap, nowSeconds());
  api_.downloadMapsForCity(textValue(city, "cityid"));
}

void CityInstaller::retryHtmlForCity(const CityRecord& city) {
  YPK2AppDelegate::log("CitiesInstalledViewController retryHtmlForCity:" +
                       textValue(city, "cityname"));
  api_.downloadHTMLForCity(textValue(city, "cityid"));
}

// Progress reaches 1.0 as soon as pages are requested; the result comes back as
// kInstalledHtmlNotification.
void CityInstaller::startPagesStage(const CityRecord& city) {
  updateProgressLabel(installerState_ == kUpdating ? "Updating info" : "Installing info");
  impl_->journal.setStep(InstallStep::kPages);
  reportStep(InstallStep::kPages);
  impl_->journal.setRequestTime(kStagePages, nowSeconds());
  api_.downloadHTMLForCity(textValue(city, "cityid"));
  postProgress(1.0f);
}

// Ignored unless an install is running and was not stopped; with or without a map error, the pages
// stage follows.
void CityInstaller::installedMaps(const platform::Notification& notification) {
  if (!installingCity_ || downloadStopped_ || installerState_ != kInstalling) {
    return;
  }
  if (const auto* error = errorOf(notification)) {
    impl_->mapError = *error;
  }
  startPagesStage(*installingCity_);
}

void CityInstaller::installedHtml(const platform::Notification& notification) {
  if (!installingCity_ || downloadStopped_ || installerState_ != kInstalling) {
    return;
  }
  if (const auto* error = errorOf(notification)) {
    // Counter values 0, 1 and 2 each schedule a retry, so the fourth error in a row ends the run;
    // the retry runs later on the main queue only if the run is still current and not stopped.
    if (retriesInstallingCt_ < 3) {
      ++retriesInstallingCt_;
      updateProgressLabel("Retrying info");
      const CityRecord city = *installingCity_;
      const std::weak_ptr<bool> alive = impl_->alive;
      const unsigned long run = impl_->run;
      platform::mainQueue().async([this, alive, run, city] {
        if (!alive.expired() && run == impl_->run && !downloadStopped_) {
          retryHtmlForCity(city);
        }
      });
      return;
    }
    const std::string description = error->description;
    endRun(outcome(kYPKErrorPagesFailed, "The pages failed: " + description));
    YPK2AppDelegate::reportError(description, "Installation error (info)");
    installingCity_.reset();
    return;
  }
  completeInstallation();
}

// Dates are passed only for stages that fully succeeded: articles only with no failed images and
// maps only without a map error. The pages date is passed whenever it was recorded.
void CityInstaller::completeInstallation() {
  const CityRecord city = *installingCity_;
  const auto entry = impl_->journal.current();
  impl_->journal.setStep(InstallStep::kRegister);
  reportStep(InstallStep::kRegister);
  DataManager::StageDates dates;
  if (entry) {
    const auto time = [&](const char* stage) -> std::optional<platform::PlistDate> {
      const auto found = entry->requestTimes.find(stage);
      return found == entry->requestTimes.end() ? std::nullopt
                                                : std::optional<platform::PlistDate>(found->second);
    };
    if (impl_->failedImages == 0) {
      dates.articles = time(kStageArticles);
    }
    if (!impl_->mapError) {
      dates.maps = time(kStageMap);
    }
    dates.data = time(kStagePages);
  }
  // The journal is cleared only after registerCity; a kill in between leaves kRegister, which
  // recoverFiles drops once it sees the city installed.
  store_.registerCity(city, dates);
  reportStep(InstallStep::kJournalClear);
  impl_->journal.clear();
  interruptedCity_.clear();
  interruptedStep_.clear();
  YPK2AppDelegate::addSkipBackupAttributeToFolder(store_.pathForFolderForCity(city));
  std::optional<YPKError> result;
  if (impl_->mapError) {
    result = outcome(kYPKErrorInstalledWithoutMap, "Installed without its map.");
    result->userInfo.emplace("mapError", *impl_->mapError);
  } else if (impl_->failedImages > 0) {
    result = outcome(kYPKErrorImagesMissing, "Installed with images missing.");
    result->userInfo.emplace("failedImages", impl_->failedImages);
  }
  endRun(std::move(result));
  installingCity_.reset();
}

// Builds lastResult_ from the run state. Update journals are cleared here, while a failed install
// keeps its journal, so a later installCity for the same key resumes it.
void CityInstaller::endRun(std::optional<YPKError> error) {
  CityInstallResult result;
  result.kind = impl_->kind;
  result.cityKey = downloadingCity_ ? cityKeyOf(*downloadingCity_) : std::string();
  result.error = error;
  result.mapError = impl_->mapError;
  result.failedImages = impl_->failedImages;
  result.resumedFrom = impl_->resumedFrom;
  lastResult_ = std::move(result);
  impl_->runError = std::move(error);
  if (impl_->kind == CityInstallResult::Kind::Update) {
    impl_->journal.clear();
  }
  finishDownload();
}

// Every successful or failed run ends here, which removes the stage observers and re-enables the
// idle timer.
void CityInstaller::finishDownload() {
  notifyOff();
  updateProgressLabel("");
  platform::Application::shared().setIdleTimerDisabled(false);
  appDelegate_.endBackgroundDownload();
  installerState_ = kIdle;
  lastDownloadedCity_ = downloadingCity_;
  downloadingCity_.reset();
  pendingMapCity_.reset();
  if (presenter_ != nullptr) {
    presenter_->rebuildLists();
  }
  // "object" is present only when the run failed or finished with a missing map or missing images.
  platform::UserInfo info;
  if (impl_->runError) {
    info.emplace("object", *impl_->runError);
  }
  impl_->runError.reset();
  platform::NotificationCenter::defaultCenter().post(kInstalledAllNotification, nullptr,
                                                     std::move(info));
}

// Bumps the run number so pending callbacks are dropped. It leaves the journal alone and posts no
// kInstalledAllNotification.
void CityInstaller::resetProgress() {
  ++impl_->run;
  installerState_ = kIdle;
  downloadingCity_.reset();
  updatingCity_.reset();
  pendingMapCity_.reset();
  notifyOff();
  appDelegate_.endBackgroundDownload();
  platform::Application::shared().setIdleTimerDisabled(false);
  if (presenter_ != nullptr) {
    presenter_->reloadList();
  }
}

// ---- Update

void CityInstaller::updateCity(const CityRecord& record) {
  // Wraps the record in a shared pointer that updateComplete later edits.
  runUpdate(std::make_shared<CityRecord>(record));
}

void CityInstaller::runUpdate(std::shared_ptr<CityRecord> record) {
  // Any leftover journal is discarded; discardInterruptedInstallation acts only on install
  // journals.
  if (impl_->journal.current()) {
    discardInterruptedInstallation();
  }
  downloadStopped_ = false;
  installerState_ = kUpdating;
  notifyOnForUpdate();
  beginRun(*record);
  impl_->kind = CityInstallResult::Kind::Update;
  updateProgressLabel("Updating articles");
  updatingCity_ = record;
  if (presenter_ != nullptr) {
    presenter_->reloadList();
  }
  store_.storeInstalledCity(*record);
  InstallJournal::Entry entry;
  entry.kind = InstallJournal::Kind::Update;
  entry.cityKey = cityKeyOf(*record);
  entry.cityId = textValue(*record, "cityid");
  const auto catalogCity = store_.cityWithId(entry.cityId);
  const std::string code = catalogCity ? textValue(*catalogCity, "citymapcode") : std::string();
  entry.mapCode = platform::isPlainPathComponent(code) ? code : std::string();
  entry.step = InstallStep::kArticles;
  // The three flags are copied into the journal as they stand when the update starts.
  for (const char* flag : {kUpdateArticlesFlag, kUpdateMapsFlag, kUpdateImagesFlag}) {
    entry.pendingFlags.emplace(flag, flagSet(*record, flag));
  }
  impl_->journal.begin(std::move(entry));

  // Without the articles flag the update goes straight to the map or pages stage.
  if (!flagSet(*record, kUpdateArticlesFlag)) {
    updateCityContinue();
    return;
  }
  // The catalog record is preferred for the downloads, with the installed record used when the
  // catalog has no entry for the id.
  const CityRecord city = catalogCity.value_or(*record);
  reportStep(InstallStep::kArticles);
  impl_->journal.setRequestTime(kStageArticles, nowSeconds());
  const unsigned long run = impl_->run;
  const std::weak_ptr<bool> alive = impl_->alive;
  api_.downloadArticlesForCity(textValue(*record, "cityid"),
                               [this, alive, run, city](std::optional<platform::PlistArray> records) {
                                 if (alive.expired() || run != impl_->run || downloadStopped_) {
                                   return;
                                 }
                                 articlesArrived(city, std::move(records));
                               });
}

void CityInstaller::updateCityContinue() {
  retriesUpdatingCt_ = 0;
  if (updatingCity_ == nullptr) {
    return;
  }
  const auto catalogCity = store_.cityWithId(textValue(*updatingCity_, "cityid"));
  const CityRecord city = catalogCity.value_or(*updatingCity_);
  // Order of stages: the map stage when its flag is set (updatedMaps then adds pages if needed),
  // otherwise pages when the images flag is set, otherwise finish.
  if (flagSet(*updatingCity_, kUpdateMapsFlag)) {
    startMapStage(city, true);
  } else if (flagSet(*updatingCity_, kUpdateImagesFlag)) {
    startPagesStage(city);
  } else {
    updateComplete();
  }
}

void CityInstaller::updatedMaps(const platform::Notification& notification) {
  if (updatingCity_ == nullptr || downloadStopped_ || installerState_ != kUpdating) {
    return;
  }
  // The map date is stored only when no error came back.
  if (const auto* error = errorOf(notification)) {
    impl_->mapError = *error;
  } else if (const auto entry = impl_->journal.current()) {
    const auto found = entry->requestTimes.find(kStageMap);
    if (found != entry->requestTimes.end()) {
      store_.setLastUpdateDate(cityKeyOf(*updatingCity_), kLastUpdatedMapsKey, found->second);
    }
  }
  if (flagSet(*updatingCity_, kUpdateImagesFlag)) {
    postProgress(0.95f);
    const auto catalogCity = store_.cityWithId(textValue(*updatingCity_, "cityid"));
    startPagesStage(catalogCity.value_or(*updatingCity_));
  } else {
    updateComplete();
  }
}

void CityInstaller::updatedHtml(const platform::Notification& notification) {
  if (updatingCity_ == nullptr || downloadStopped_ || installerState_ != kUpdating) {
    return;
  }
  if (const auto* error = errorOf(notification)) {
    // Same retry rule as installs, using retriesUpdatingCt_, which updateCityContinue resets to 0.
    if (retriesUpdatingCt_ < 3) {
      ++retriesUpdatingCt_;
      updateProgressLabel("Retrying info");
      const auto catalogCity = store_.cityWithId(textValue(*updatingCity_, "cityid"));
      const CityRecord city = catalogCity.value_or(*updatingCity_);
      const std::weak_ptr<bool> alive = impl_->alive;
      const unsigned long run = impl_->run;
      platform::mainQueue().async([this, alive, run, city] {
        if (!alive.expired() && run == impl_->run && !downloadStopped_) {
          retryHtmlForCity(city);
        }
      });
      return;
    }
    const std::string description = error->description;
    endRun(outcome(kYPKErrorPagesFailed, "The pages failed: " + description));
    YPK2AppDelegate::reportError(description, "Update error (files)");
    return;
  }
  if (const auto entry = impl_->journal.current()) {
    const auto found = entry->requestTimes.find(kStagePages);
    if (found != entry->requestTimes.end()) {
      store_.setLastUpdateDate(cityKeyOf(*updatingCity_), kLastUpdatedDataKey, found->second);
    }
  }
  updateComplete();
}

// The outcome is a missing map before missing images, or nothing when both succeeded.
void CityInstaller::updateComplete() {
  std::optional<YPKError> result;
  if (impl_->mapError) {
    result = outcome(kYPKErrorInstalledWithoutMap, "Updated without its map.");
    result->userInfo.emplace("mapError", *impl_->mapError);
  } else if (impl_->failedImages > 0) {
    result = outcome(kYPKErrorImagesMissing, "Updated with images missing.");
    result->userInfo.emplace("failedImages", impl_->failedImages);
  }
  const auto updated = updatingCity_;
  endRun(std::move(result));
  if (updated != nullptr) {
    // Flags are erased from the shared record after endRun; records taken from installed_ are the
    // same objects, so they no longer show a pending update.
    for (const char* flag : {kUpdateArticlesFlag, kUpdateMapsFlag, kUpdateImagesFlag}) {
      updated->erase(flag);
    }
    YPK2AppDelegate::addSkipBackupAttributeToFolder(store_.pathForFolderForCity(*updated));
  }
  if (presenter_ != nullptr) {
    presenter_->reloadList();
  }
  // Starts the next queued city, if any; otherwise the current city pointers are cleared.
  if (!citiesToUpdate_.empty()) {
    updateNextCity();
  } else {
    updatingCity_.reset();
    downloadingCity_.reset();
  }
}

void CityInstaller::updateNextCity() {
  if (citiesToUpdate_.empty()) {
    if (presenter_ != nullptr) {
      presenter_->reloadList();
    }
    return;
  }
  auto next = citiesToUpdate_.front();
  citiesToUpdate_.erase(citiesToUpdate_.begin());
  runUpdate(std::move(next));
}

// Records passed in are copied into new shared records; otherwise the shared records from
// checkForUpdates are queued, so their flags are cleared when each update ends.
void CityInstaller::updateAll(std::optional<std::vector<CityRecord>> installed) {
  citiesToUpdate_.clear();
  if (installed) {
    for (const auto& record : *installed) {
      if (flagSet(record, kUpdateArticlesFlag) || flagSet(record, kUpdateMapsFlag) ||
          flagSet(record, kUpdateImagesFlag)) {
        citiesToUpdate_.push_back(std::make_shared<CityRecord>(record));
      }
    }
  } else {
    for (const auto& record : installed_) {
      if (flagSet(*record, kUpdateArticlesFlag) || flagSet(*record, kUpdateMapsFlag) ||
          flagSet(*record, kUpdateImagesFlag)) {
        citiesToUpdate_.push_back(record);
      }
    }
  }
  updateNextCity();
}

// ---- Update checks

void CityInstaller::checkForUpdates() {
  // Rebuilds installed_ sorted by city name; stable_sort keeps the store's order for equal names.
  // Each city is then checked on its own, so each one can raise its own alert.
  installed_.clear();
  for (const auto& record : store_.installedCities()) {
    installed_.push_back(std::make_shared<CityRecord>(record));
  }
  std::stable_sort(installed_.begin(), installed_.end(), [](const auto& a, const auto& b) {
    return textValue(*a, "cityname") < textValue(*b, "cityname");
  });
  for (const auto& record : installed_) {
    checkForUpdateForCity(record);
  }
}

namespace {

platform::Date dateOr(const CityRecord& record, const char* key) {
  const auto found = record.find(key);
  if (found != record.end()) {
    if (const auto* date = found->second.get<platform::PlistDate>()) {
      return *date;
    }
  }
  return platform::Date(std::chrono::seconds(-63113904000LL));  // the distant past
}

// Clearing removes the key instead of storing false, so flagSet sees the flag as missing.
void setFlag(CityRecord& record, const char* flag, bool set) {
  if (set) {
    record.insert_or_assign(flag, true);
  } else {
    record.erase(flag);
  }
}

}  // namespace

void CityInstaller::checkForArticlesUpdateForCity(std::shared_ptr<CityRecord> record,
                                                  std::function<void(bool)> completion) {
  api_.updateAvailableForArticlesForCity(
      textValue(*record, "cityid"), dateOr(*record, kLastUpdatedArticlesKey),
      [record, completion = std::move(completion)](bool available) {
        setFlag(*record, kUpdateArticlesFlag, available);
        completion(available);
      });
}

void CityInstaller::checkForMapUpdateForCity(std::shared_ptr<CityRecord> record,
                                             std::function<void(bool)> completion) {
  // A map missing on disk is decided before the request and sets the flag even when the server
  // reports nothing new.
  const bool missing = !store_.mapDownloadedForCityKey(cityKeyOf(*record));
  api_.updateAvailableForMapsForCity(
      textValue(*record, "cityid"), dateOr(*record, kLastUpdatedMapsKey),
      [record, missing, completion = std::move(completion)](bool available) {
        setFlag(*record, kUpdateMapsFlag, available || missing);
        completion(available || missing);
      });
}

void CityInstaller::checkForInfoUpdateForCity(std::shared_ptr<CityRecord> record,
                                              std::function<void(bool)> completion) {
  api_.updateAvailableForImagesForCity(
      textValue(*record, "cityid"), dateOr(*record, kLastUpdatedDataKey),
      [record, completion = std::move(completion)](bool available) {
        setFlag(*record, kUpdateImagesFlag, available);
        completion(available);
      });
}

void CityInstaller::checkForUpdateForCity(std::shared_ptr<CityRecord> record,
                                          std::function<void(bool offered)> checked) {
  const std::weak_ptr<bool> alive = impl_->alive;
  // The three checks run one after another, each guarded by the alive flag; the alert appears only
  // if at least one part has an update.
  checkForArticlesUpdateForCity(record, [this, alive, record, checked](bool articles) {
    if (alive.expired()) {
      return;
    }
    checkForMapUpdateForCity(record, [this, alive, record, checked, articles](bool map) {
      if (alive.expired()) {
        return;
      }
      checkForInfoUpdateForCity(record, [this, alive, record, checked, articles, map](bool info) {
        if (alive.expired()) {
          return;
        }
        if (!(articles || map || info)) {
          if (checked) {
            checked(false);
          }
          return;
        }
        platform::Alert alert;
        alert.title = "Update available";
        alert.message = "An update is available for " + textValue(*record, "cityname") +
                        ". Would you like to download it now?";
        alert.buttonTitles = {"Ask later", "Download now"};
        // Button 1 is "Download now"; it shows the city list and starts the update with this same
        // record.
        alert.didDismiss = [this, alive, record](int button) {
          if (alive.expired() || button != 1) {
            return;
          }
          appDelegate_.showListOfCities();
          runUpdate(record);
        };
        platform::AlertPresenter::shared().show(std::move(alert));
        // Reports true once the alert is shown, not when the update finishes.
        if (checked) {
          checked(true);
        }
      });
    });
  });
}
