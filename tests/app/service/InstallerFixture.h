/*
 * Builds the app's city installer the way launch does and records what it reports. SetUp starts a
 * standin::GuideService on the generated guide and installs settings that point at it. It then
 * creates the store, API, loader and app delegate, loads the map package catalog unless a test
 * opts out, and registers observers last. Stage endings, progress values, labels and step names
 * collect in vectors that the query helpers read after runToEnd pumps the main loop. TearDown
 * undoes this and resets the global settings and the clock.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/core/DataManager.h"
#include "app/core/YPK2AppDelegate.h"
#include "app/service/ApplicationSettings.h"
#include "app/service/CityInstaller.h"
#include "app/service/KitOfflineMapPackages.h"
#include "app/service/XMLParser.h"
#include "app/service/YPKAPI.h"
#include "platform/appfolders/AppFolders.h"
#include "platform/clock/WallClock.h"
#include "platform/keychain/Keychain.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/ui/AlertPresenter.h"
#include "tests/maptools/download/DownloadFixture.h"
#include "tools/guideservice/GuideService.h"

// A JSON answer of the guide stand-in.
inline standin::Rule jsonAnswer(std::string body) {
  standin::Rule rule = standin::Rule::text(std::move(body));
  rule.headers.emplace_back("Content-Type", "application/json");
  return rule;
}

// The installer as the launch makes it, over the map kit started offline on the
// compiled Monaco version, the map data stand-in as package host and the guide stand-in
// serving the generated guide; the map package catalog is loaded. Records every stage
// notification, progress value, label and step.
class InstallerFixture : public DownloadFixture, public CityInstallerPresenter {
 protected:
  // One stage notification: its name and the error it carried, empty when the stage succeeded.
  struct Ending {
    std::string name;
    std::optional<YPKError> error;
  };

  void SetUp() override {
    DownloadFixture::SetUp();
    // A fatal failure in the base setup leaves nothing to build on, so the rest is skipped.
    if (HasFatalFailure()) {
      return;
    }
    const std::filesystem::path guideData = dataDir() / "guide";
    // Without the generated cities.json the test fails here instead of timing out later.
    ASSERT_TRUE(std::filesystem::exists(guideData / "cities.json")) << "run monaco_guide first";
    // Alerts are shared across tests, so any left by an earlier test are dismissed before
    // alertTitles is read.
    platform::AlertPresenter::shared().dismissAll();
    guide = std::make_unique<standin::GuideService>(guideData);
    ApplicationSettings settings;
    settings.guideServiceRoot = guide->guideRoot();
    settings.uploadServiceBase = guide->uploadBase();
    settings.mediaServiceBase = guide->mediaBase();
    // Settings are installed globally, which is why TearDown installs empty settings again.
    ApplicationSettings::install(settings);
    defaults = std::make_unique<platform::UserDefaults>(bundle.root() / "defaults.plist");
    store = std::make_unique<DataManager>(platform::AppFolders::standard(),
                                          platform::Bundle(guideData), *defaults);
    store->setOfflineMapPackages(std::make_shared<KitOfflineMapPackages>());
    api = std::make_unique<YPKAPI>(*store, client);
    loader = std::make_unique<XMLParser>(*store, *defaults);
    makeDelegate();
    if (loadCatalogAtSetUp) {
      loadCatalog();
    }
    // Observers are added last, so notifications from the catalog load are not recorded.
    observe();
  }

  void TearDown() override {
    // Observers are removed first, so no callback writes into the vectors while the objects below
    // are torn down.
    tokens.clear();
    if (store != nullptr) {
      store->downloadStop();
    }
    appDelegate.reset();
    loader.reset();
    api.reset();
    platform::WallClock::resetForTesting();
    ApplicationSettings::install({});
    DownloadFixture::TearDown();
  }

  void makeDelegate() {
    // The API and loader are passed as accessors that read the fixture's pointers, so the delegate
    // reaches whatever objects those pointers hold at the time of the call.
    appDelegate = std::make_unique<YPK2AppDelegate>(YPK2AppDelegate::Environment{
        *store, *defaults, platform::Keychain::standard(), [this]() -> YPKAPI& { return *api; },
        "1.0", [this]() -> XMLParser& { return *loader; }});
    appDelegate->awakeFromNib();
    appDelegate->showListOfCities();
    installer = appDelegate->installer();
    installer->setPresenter(this);
    // The observer locks because steps may be reported off the main thread. recordedSteps returns
    // a copy under the same lock.
    installer->setStepObserver([this](std::string_view step) {
      std::lock_guard lock(stepsMutex);
      steps.emplace_back(step);
    });
  }

  void loadCatalog() {
    loader->downloadAndParseJSON();
    ASSERT_TRUE(pumpUntil([&] { return appDelegate->mapsCatalogDownloaded(); }));
  }

  void observe() {
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : {kInstalledMapsNotification, kInstalledHtmlNotification,
                             kInstalledAllNotification}) {
      // Each end notification is stored with a copy of its error, or with none when the object
      // carries no YPKError.
      tokens.push_back(center.addObserver(name, [this, name](const platform::Notification& n) {
        const auto* error = n.value<YPKError>("object");
        endings.push_back({name, error ? std::optional<YPKError>(*error) : std::nullopt});
      }));
    }
    tokens.push_back(center.addObserver(kDownloadProgressNotification,
                                        [this](const platform::Notification& n) {
                                          progress.push_back(*n.value<float>("object"));
                                        }));
  }

  void showStageLabel(const std::string& text) override {
    // Empty labels and repeats of the last label are dropped, so A, A, B, A is recorded as A, B,
    // A.
    if (!text.empty() && (labels.empty() || labels.back() != text)) {
      labels.push_back(text);
    }
  }

  CityRecord city(const std::string& id = "1") const { return *store->cityWithId(id); }

  // The install counts as ended once the notification for all stages has arrived, whatever came
  // before it.
  bool ended() const {
    return std::any_of(endings.begin(), endings.end(),
                       [](const Ending& e) { return e.name == kInstalledAllNotification; });
  }
  bool runToEnd() { return platform::MainLoop::runUntil([&] { return ended(); }, std::chrono::seconds(120)); }

  std::vector<std::string> endingNames() const {
    std::vector<std::string> names;
    for (const auto& e : endings) {
      names.push_back(e.name);
    }
    return names;
  }
  // Returns the error of the first ending with that name. nullopt means either success or no such
  // ending, so pair it with endingNames.
  std::optional<YPKError> endingError(const std::string& name) const {
    for (const auto& e : endings) {
      if (e.name == name) {
        return e.error;
      }
    }
    return std::nullopt;
  }
  std::vector<std::string> alertTitles() const {
    std::vector<std::string> titles;
    for (const auto& alert : platform::AlertPresenter::shared().visibleAlerts()) {
      titles.push_back(alert.title);
    }
    return titles;
  }
  std::vector<std::string> recordedSteps() {
    std::lock_guard lock(stepsMutex);
    return steps;
  }
  std::filesystem::path journalPath() const {
    return store->applicationLibraryPath() / "install-journal.plist";
  }

  // A test that starts without a map package catalog clears this before SetUp.
  bool loadCatalogAtSetUp = true;
  std::unique_ptr<standin::GuideService> guide;
  std::unique_ptr<platform::UserDefaults> defaults;
  std::unique_ptr<DataManager> store;
  platform::HttpClient client;
  std::unique_ptr<YPKAPI> api;
  std::unique_ptr<XMLParser> loader;
  std::unique_ptr<YPK2AppDelegate> appDelegate;
  CityInstaller* installer = nullptr;

  std::vector<platform::ObserverToken> tokens;
  std::vector<Ending> endings;
  std::vector<float> progress;
  std::vector<std::string> labels;
  std::mutex stepsMutex;
  std::vector<std::string> steps;
};
