/*
 * Drives a city install without any screens, in place of a user. It launches the application with
 * a delegate, records what recovery found, then either reports that state or refreshes the catalog
 * and installs or updates one city. During the run, notifications feed a progress bar and an end
 * flag, while a step observer times each stage. `MainLoop::runUntil` pumps the loop under fixed
 * time limits. The outcome, the parts found on disk and the timings go into an InstallSummary that
 * is printed and optionally written as JSON. The exit status ranks failure above a missing part.
 */
#include "app/HeadlessDriver.h"

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <mutex>
#include <set>
#include <system_error>

#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "app/InstallSummary.h"
#include "app/ProgressBar.h"
#include "app/core/DataManager.h"
#include "app/core/YPK2AppDelegate.h"
#include "app/service/CityInstaller.h"
#include "app/service/XMLParser.h"
#include "app/service/YPKAPI.h"
#include "maptools/catalog/TSTMapsObject.h"
#include "maptools/catalog/TSTPackage.h"
#include "platform/application/Application.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/files/FileOperations.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/AlertPresenter.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The catalog refresh and the update question each wait at most kCatalogWait; the install itself
// gets kRunWait before it counts as failed.
constexpr std::chrono::seconds kCatalogWait{60};
constexpr std::chrono::minutes kRunWait{30};

// Shows the installer's stage label on the bar.
class BarPresenter : public CityInstallerPresenter {
 public:
  // Only a reference to the bar is kept. The presenter is detached from the installer before
  // either object leaves scope.
  explicit BarPresenter(ProgressBar& bar) : bar_(bar) {}
  void showStageLabel(const std::string& text) override { bar_.setLabel(text); }

 private:
  ProgressBar& bar_;
};

// The start time of each step, from whichever thread it begins on.
class StageClock {
 public:
  void mark(std::string_view step) {
    std::lock_guard lock(mutex_);
    marks_.emplace_back(std::string(step), Clock::now());
  }
  // Each stage lasts until the next mark, and the last one until `end`. For example, marks
  // "download" at 0 s and "unpack" at 4 s with `end` at 10 s give download 4 and unpack 6. A
  // repeated step name stays a separate entry.
  std::vector<std::pair<std::string, double>> stages(Clock::time_point end) const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::string, double>> result;
    for (std::size_t i = 0; i < marks_.size(); ++i) {
      const auto next = i + 1 < marks_.size() ? marks_[i + 1].second : end;
      result.emplace_back(marks_[i].first,
                          std::chrono::duration<double>(next - marks_[i].second).count());
    }
    return result;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, Clock::time_point>> marks_;
};

std::vector<std::string> installedKeys(const DataManager& store) {
  std::vector<std::string> keys;
  for (const auto& city : store.installedCities()) {
    keys.push_back(cityKeyOf(city));
  }
  return keys;
}

// Returns nullopt when no catalog is loaded, the key is absent, or its entry is not a dictionary.
std::optional<CityRecord> catalogCity(const DataManager& store, const std::string& key) {
  if (!store.config()) {
    return std::nullopt;
  }
  const auto found = store.config()->find(key);
  const auto* city = found == store.config()->end() ? nullptr
                                                     : found->second.get<platform::PlistDictionary>();
  return city == nullptr ? std::nullopt : std::optional<CityRecord>(*city);
}

// Entries are joined to `folder`, so they are taken as relative to it. A stat error counts as not
// a regular file.
std::size_t regularFilesBelow(const fs::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : platform::deepEnumerate(folder)) {
    std::error_code ec;
    count += fs::is_regular_file(folder / entry, ec) ? 1 : 0;
  }
  return count;
}

// Catalog sizes come from the package. The .zip is the package size minus the .tsm size, so a
// package of 120 bytes with a .tsm of 80 lists 40 for the zip. The installed version and size come
// from the last installed package with a matching name, since later matches overwrite earlier
// ones.
void fillParts(InstallSummary& summary, DataManager& store, YPK2AppDelegate& delegate,
               const CityRecord& city) {
  summary.spots = store.countSpotsForCity(&city);
  summary.imagesPresent = store.countDownloadedImagesForCity(city);
  summary.htmlPages = regularFilesBelow(store.pathForHTMLForCity(city));
  summary.mapCode = textValue(city, "citymapcode");
  if (const auto catalog = delegate.tsMapsObject()) {
    if (const auto package = catalog->packageForCode(summary.mapCode)) {
      summary.mapFiles.push_back({summary.mapCode + ".tsm", package->tsmsize()});
      summary.mapFiles.push_back({"nb_files/" + summary.mapCode + ".zip",
                                  package->size() - package->tsmsize()});
      if (package->texture() != nullptr) {
        summary.mapFiles.push_back({"textures/" + summary.mapCode + ".txg", package->texture()->size()});
      }
    }
  }
  if (const auto manager = TSMapsService::sharedInstance().packagesManager()) {
    for (const auto& package : manager->installedOfflineMapPackages()) {
      if (package != nullptr && package->name() == summary.mapCode) {
        summary.mapVersion = package->version();
        summary.installedMapSize = package->size();
      }
    }
  }
}

// gmtime_r gives UTC. The formatted text is 20 characters, which fits the 32-byte buffer.
std::string utcText(const std::optional<platform::PlistDate>& date) {
  if (!date) {
    return "never";
  }
  const std::time_t seconds = date->time_since_epoch().count();
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// No result, or a complete one, gives 0. The two partial-install codes give kHeadlessMissingPart,
// and every other code gives kHeadlessFailed.
int statusOf(const std::optional<CityInstallResult>& result) {
  if (!result || result->complete()) {
    return kHeadlessComplete;
  }
  const long code = result->error->code;
  return code == kYPKErrorInstalledWithoutMap || code == kYPKErrorImagesMissing
             ? kHeadlessMissingPart
             : kHeadlessFailed;
}

}  // namespace

int runHeadless(const CommandLine& commandLine, std::ostream& out, std::ostream& err,
                std::function<void(std::string_view step)> stepObserver) {
  platform::MainLoop::bindToCurrentThread();
  platform::Application& application = platform::Application::shared();
  YPK2AppDelegate delegate;
  application.setDelegate(&delegate);
  delegate.awakeFromNib();
  application.finishLaunching();
  DataManager& store = DataManager::sharedInstance();
  CityInstaller& installer = *delegate.installer();

  InstallSummary summary;
  summary.installedAtStart = installedKeys(store);
  summary.interruptedCity = installer.interruptedCity();
  summary.interruptedStep = installer.interruptedStep();
  // Every exit after the launch goes through this lambda, so the application is terminated and its
  // pointer to the stack delegate cleared before the delegate is destroyed.
  const auto terminate = [&](int status) {
    application.terminate();
    application.setDelegate(nullptr);
    return status;
  };

  // Status mode prints only the recovery line and the last catalog update time; no refresh or
  // install runs.
  if (commandLine.action == CommandLine::Action::HeadlessStatus) {
    summary.printRecovery(out);
    out << "mapsJsonLastUpdate: "
        << utcText(platform::UserDefaults::standard().getDate(kMapsJsonLastUpdateKey)) << '\n';
    return terminate(kHeadlessComplete);
  }

  // The catalog refresh the cities list runs when it loads.
  bool refreshed = false;
  // The refreshed catalog is ignored here. Whether the refresh succeeds, fails or times out, the
  // lookup below reads whatever catalog the store then holds.
  store.updateCatalogOnCompletion([&](const auto&) { refreshed = true; });
  platform::MainLoop::runUntil([&] { return refreshed; }, kCatalogWait);
  const auto city = catalogCity(store, commandLine.cityKey);
  if (!city) {
    err << "yonderpicks: \"" << commandLine.cityKey << "\" is not a city of the catalog\n";
    return terminate(kHeadlessFailed);
  }
  summary.city = commandLine.cityKey;

  // The bar redraws in place only when stdout is a terminal.
  ProgressBar bar(out, ::isatty(STDOUT_FILENO) == 1);
  BarPresenter presenter(bar);
  installer.setPresenter(&presenter);
  StageClock stages;
  // `stepObserver` is captured by value and `stages` by reference. The stage is marked before the
  // caller hears of the step.
  installer.setStepObserver([&stages, stepObserver](std::string_view step) {
    stages.mark(step);
    if (stepObserver) {
      stepObserver(step);
    }
  });
  auto progressToken = platform::NotificationCenter::defaultCenter().addObserver(
      kDownloadProgressNotification, [&](const platform::Notification& n) {
        // Progress notifications without a float under "object" are ignored.
        if (const auto* value = n.value<float>("object")) {
          bar.setProgress(*value);
        }
      });
  bool ended = false;
  auto endToken = platform::NotificationCenter::defaultCenter().addObserver(
      kInstalledAllNotification, [&](const platform::Notification&) { ended = true; });

  bool running = false;
  const auto started = Clock::now();
  // A city not yet installed starts a full install. An installed one is offered an update using
  // the installed record, taken from the last installed city with the same key, and the offer is
  // accepted by tapping alert button 1. Without an answer within kCatalogWait, `offered` stays
  // empty and the run counts as up to date.
  if (!store.cityInstalledWithDict(*city)) {
    running = true;
    installer.beginInstallingCity(*city);
  } else {
    std::optional<bool> offered;
    const auto copy = std::make_shared<CityRecord>(*city);
    for (const auto& installed : store.installedCities()) {
      if (cityKeyOf(installed) == commandLine.cityKey) {
        *copy = installed;
      }
    }
    installer.checkForUpdateForCity(copy, [&](bool answer) { offered = answer; });
    platform::MainLoop::runUntil([&] { return offered.has_value(); }, kCatalogWait);
    if (offered == true && platform::AlertPresenter::shared().tapButton(1)) {
      running = true;
    }
  }
  // A timeout leaves `ended` false, which makes the status kHeadlessFailed below.
  if (running && !platform::MainLoop::runUntil([&] { return ended; }, kRunWait)) {
    err << "yonderpicks: the run did not end in time\n";
  }
  bar.finish();
  const auto finished = Clock::now();
  installer.setStepObserver(nullptr);
  installer.setPresenter(nullptr);

  const auto& result = installer.lastResult();
  // A run that never started is reported as complete (0). A started run that ended takes its
  // status from the result, and one that did not end counts as failed.
  int status = running ? (ended ? statusOf(result) : kHeadlessFailed) : kHeadlessComplete;
  if (!running) {
    summary.outcome = "up to date";
  } else if (status == kHeadlessComplete) {
    summary.outcome = "complete";
  } else if (status == kHeadlessMissingPart) {
    summary.outcome = "installed with a missing part";
  } else {
    summary.outcome = "failed";
  }
  // Details are copied only when a run happened and left a result; the error code is 0 when there
  // is no error.
  if (running && result) {
    summary.code = result->error ? result->error->code : 0;
    summary.resumed = !result->resumedFrom.empty();
    summary.resumedFrom = result->resumedFrom;
    summary.imagesFailed = result->failedImages;
  }
  summary.totalSeconds = std::chrono::duration<double>(finished - started).count();
  summary.stageSeconds = stages.stages(finished);
  if (store.cityInstalledWithDict(*city) && !store.switchToCity(commandLine.cityKey)) {
    delegate.trackOpenGuide(textValue(*city, "cityname"));
    std::set<std::string> seen;
    for (const auto& activity : store.allActivities()) {
      for (const auto& spot : store.spotsForActivity(activity).value_or(std::vector<Spot>{})) {
        // At most three titles are collected, across activities in order, and a spot seen under an
        // earlier activity (same cmsid) is skipped.
        if (summary.firstSpotTitles.size() < 3 && seen.insert(spot.cmsid()).second) {
          summary.firstSpotTitles.push_back(spot.title());
        }
      }
    }
  }
  fillParts(summary, store, delegate, *city);
  // For example, 40 images present and 2 failed give 42 expected.
  summary.imagesExpected = summary.imagesPresent + summary.imagesFailed;
  summary.print(out);
  // A summary file that cannot be written is reported on `err` but does not change the exit
  // status.
  if (!commandLine.summaryFile.empty() && !summary.writeJson(commandLine.summaryFile)) {
    err << "yonderpicks: the summary could not be written to " << commandLine.summaryFile << '\n';
  }
  return terminate(status);
}
