// A city guide installed end to end against both stand-ins, its failures, a stop and
// its resume, and an update. Each test runs in a process of its own (the map kit
// starts once per process).

#include <atomic>
#include <chrono>
#include <set>

#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "platform/application/Application.h"
#include "platform/files/FileOperations.h"
#include "tests/app/service/InstallerFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::set<std::string> filesBelow(const fs::path& folder) {
  std::set<std::string> files;
  for (const auto& entry : platform::deepEnumerate(folder)) {
    if (fs::is_regular_file(folder / entry)) {
      files.insert(entry.string());
    }
  }
  return files;
}

class CityInstallerTest : public InstallerFixture {};

TEST_F(CityInstallerTest, MonacoInstallsWholeWithStagesInOrderAndDatesPerStage) {
  using Clock = std::chrono::system_clock;
  const Clock::time_point t1 = Clock::time_point(std::chrono::seconds(1700000000));
  const Clock::time_point t2 = t1 + 1h, t3 = t1 + 2h, t4 = t1 + 3h;
  installer->setStepObserver([&](std::string_view step) {
    {
      std::lock_guard lock(stepsMutex);
      steps.emplace_back(step);
    }
    if (step == InstallStep::kArticles) platform::WallClock::setForTesting(t1);
    if (step == InstallStep::kMap) platform::WallClock::setForTesting(t2);
    if (step == InstallStep::kPages) platform::WallClock::setForTesting(t3);
    if (step == InstallStep::kRegister) platform::WallClock::setForTesting(t4);
  });
  const CityRecord monaco = city();
  installer->beginInstallingCity(monaco);
  EXPECT_EQ(installer->installerState(), CityInstaller::kInstalling);
  EXPECT_TRUE(platform::Application::shared().isIdleTimerDisabled());
  EXPECT_EQ(store->switchToCity("monaco")->code, kYPKErrorCityNotAvailable);
  ASSERT_TRUE(runToEnd());

  EXPECT_EQ(endingNames(), (std::vector<std::string>{kInstalledMapsNotification,
                                                     kInstalledHtmlNotification,
                                                     kInstalledAllNotification}));
  for (const auto& e : endings) {
    EXPECT_FALSE(e.error.has_value()) << e.name << " " << e.error->code;
  }
  ASSERT_TRUE(installer->lastResult().has_value());
  EXPECT_TRUE(installer->lastResult()->complete());
  EXPECT_EQ(labels, (std::vector<std::string>{"Installing articles", "Installing map",
                                              "Installing info"}));
  EXPECT_EQ(recordedSteps(),
            (std::vector<std::string>{"articles", "import", "images", "map", "package-install",
                                      "pages", "register", "journal-clear"}));

  // Progress: 0.01, 0.02, the images up to 0.5, the map from 0.5 to 0.95, then 1.0.
  ASSERT_GE(progress.size(), 5u);
  EXPECT_EQ(progress[0], 0.01f);
  EXPECT_EQ(progress[1], 0.02f);
  EXPECT_EQ(progress.back(), 1.0f);
  EXPECT_EQ(progress[progress.size() - 2], 0.95f);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_NE(std::find(progress.begin(), progress.end(), 0.5f), progress.end());

  // Requests: one article POST, every image, the package files once each, one archive POST.
  EXPECT_EQ(guide->guide().hits("/app/getarticles.json", "POST"), 1u);
  EXPECT_EQ(guide->guide().hits("/app/getimages.json", "POST"), 1u);
  EXPECT_EQ(gets(".tsm").size(), 1u);
  EXPECT_EQ(gets(".txg").size(), 1u);
  EXPECT_EQ(gets("nb_files/monaco.zip").size(), 1u);
  EXPECT_NE(gets(".tsm")[0].query.find("uid="), std::string::npos);

  // What is left: the guide, the pages, the package, and nothing of the run.
  EXPECT_GT(store->countSpotsForCity(&monaco), 70u);
  EXPECT_EQ(store->countDownloadedImagesForCity(monaco),
            guide->upload().hits("/Monaco/iphone/*", "GET"));
  EXPECT_FALSE(filesBelow(store->pathForHTMLForCity(monaco)).empty());
  const auto installed = TSMapsService::sharedInstance().packagesManager()->installedOfflineMapPackages();
  ASSERT_EQ(installed.size(), 1u);
  EXPECT_EQ(installed[0]->name(), "monaco");
  EXPECT_EQ(installed[0]->version(), "20150413");
  drainFolderRemovals();
  EXPECT_FALSE(fs::exists(store->applicationLibraryPath() / "monaco"));
  EXPECT_FALSE(fs::exists(journalPath()));
  EXPECT_EQ(platform::countEntries(store->applicationTmpPath()), 0u);

  // One record, dated by each stage's first request.
  const auto cities = store->installedCities();
  ASSERT_EQ(cities.size(), 1u);
  EXPECT_EQ(textValue(cities[0], "cityid"), "1");
  EXPECT_EQ(textValue(cities[0], "cityname"), textValue(monaco, "cityname"));
  const auto date = [&](const char* key) { return *cities[0].at(key).get<platform::PlistDate>(); };
  EXPECT_EQ(date(kLastUpdatedArticlesKey), std::chrono::time_point_cast<std::chrono::seconds>(t1));
  EXPECT_EQ(date(kLastUpdatedMapsKey), std::chrono::time_point_cast<std::chrono::seconds>(t2));
  EXPECT_EQ(date(kLastUpdatedDataKey), std::chrono::time_point_cast<std::chrono::seconds>(t3));

  EXPECT_EQ(store->switchToCity("monaco"), std::nullopt);
  EXPECT_EQ(installer->installerState(), CityInstaller::kIdle);
  EXPECT_FALSE(platform::Application::shared().isIdleTimerDisabled());
  EXPECT_EQ(appDelegate->backgroundTask(), platform::Application::kInvalidBackgroundTask);
}

// One scripted failure each, from a fresh home.
struct FailureCase {
  const char* name;
  const char* cityId;
  std::function<void(standin::GuideService&, standin::MapDataService&)> script;
  long code;
  std::optional<long> mapCode;
  const char* alert;
  bool registered;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class CityInstallerFailureTest : public InstallerFixture,
                                 public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CityInstallerFailureTest, ReportsAndInstallsNothingHalfWay) {
  const FailureCase& c = GetParam();
  c.script(*guide, *service);
  installer->beginInstallingCity(city(c.cityId));
  ASSERT_TRUE(runToEnd());
  const auto result = endingError(kInstalledAllNotification);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->code, c.code);
  if (c.mapCode) {
    ASSERT_TRUE(endingError(kInstalledMapsNotification).has_value());
    EXPECT_EQ(endingError(kInstalledMapsNotification)->code, *c.mapCode);
  }
  const auto titles = alertTitles();
  EXPECT_NE(std::find(titles.begin(), titles.end(), c.alert), titles.end())
      << (titles.empty() ? "no alert" : titles.front());
  EXPECT_EQ(store->cityInstalledWithDict(city(c.cityId)), c.registered);
  EXPECT_EQ(installer->lastResult()->error->code, c.code);
  if (!c.registered) {
    EXPECT_EQ(store->switchToCity(cityKeyOf(city(c.cityId)))->code, kYPKErrorCityNotAvailable);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CityInstallerFailureTest,
    ::testing::Values(
        FailureCase{"ArticlePost500", "1",
                    [](standin::GuideService& g, standin::MapDataService&) {
                      g.guide().on("POST", "/app/getarticles.json").always(standin::Rule::text("", 500));
                    },
                    kYPKErrorNoArticles, std::nullopt, "Server problem", false},
        FailureCase{"EmptyArticleList", "1",
                    [](standin::GuideService& g, standin::MapDataService&) {
                      g.guide().on("POST", "/app/getarticles.json").always(jsonAnswer("[]"));
                    },
                    kYPKErrorNoArticles, std::nullopt, "Installation error", false},
        FailureCase{"TitleIsAnArray", "1",
                    [](standin::GuideService& g, standin::MapDataService&) {
                      g.guide().on("POST", "/app/getarticles.json")
                          .always(jsonAnswer(R"([{"cmsid":"1","title":["x"]}])"));
                    },
                    kYPKErrorArticleImport, std::nullopt, "Installation error", false},
        FailureCase{"ArchiveFailsFourTimes", "1",
                    [](standin::GuideService& g, standin::MapDataService&) {
                      g.guide().on("POST", "/app/getimages.json").always(standin::Rule::text("", 500));
                    },
                    kYPKErrorPagesFailed, std::nullopt, "Installation error (info)", false},
        FailureCase{"LaTurbieHasNoMap", "2", [](standin::GuideService&, standin::MapDataService&) {}, kYPKErrorInstalledWithoutMap,
                    kYPKErrorMapUnavailable, "Map unavailable", true},
        FailureCase{"MapFileMissing", "1",
                    [](standin::GuideService&, standin::MapDataService& m) {
                      m.script("v1/*/package/monaco.tsm", standin::MapDataScript::failure(404));
                    },
                    kYPKErrorInstalledWithoutMap, kYPKErrorMapDownloadFailed,
                    "Map download incomplete", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CityInstallerTest, ArchiveFailingFourTimesRetriesThreeTimesAndKeepsTheJournal) {
  guide->guide().on("POST", "/app/getimages.json").always(standin::Rule::text("", 500));
  installer->beginInstallingCity(city());
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(guide->guide().hits("/app/getimages.json", "POST"), 4u);
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "Retrying info"), 1);  // shown once, kept
  EXPECT_TRUE(fs::exists(journalPath()));
}

TEST_F(CityInstallerTest, ArchiveFailingTwiceCompletes) {
  guide->guide().on("POST", "/app/getimages.json").next(2, standin::Rule::text("", 500));
  installer->beginInstallingCity(city());
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(guide->guide().hits("/app/getimages.json", "POST"), 3u);
  EXPECT_TRUE(installer->lastResult()->complete());
}

TEST_F(CityInstallerTest, StopWhileTheArchiveIsHeldThenResumeWithoutRefetchingImages) {
  standin::Rule held = standin::Rule::file();
  held.hold = true;
  guide->guide().on("POST", "/app/getimages.json").next(1, standin::Rule::text("", 500));
  // Steps are reported from the thread that takes them: the package's install step
  // comes from the download queue.
  std::atomic<bool> pagesStarted = false;
  installer->setStepObserver([&](std::string_view step) {
    if (step == InstallStep::kPages) {
      pagesStarted = true;
    }
  });
  installer->beginInstallingCity(city());
  ASSERT_TRUE(pumpUntil([&] { return pagesStarted.load(); }));
  installer->setDownloadStopped(true);
  platform::NotificationCenter::defaultCenter().post(kDownloadStopNotification);
  platform::MainLoop::runFor(500ms);
  EXPECT_FALSE(ended());
  EXPECT_FALSE(store->cityInstalledWithDict(city()));
  EXPECT_EQ(installer->installerState(), CityInstaller::kInstalling);

  installer->resetProgress();
  EXPECT_EQ(installer->installerState(), CityInstaller::kIdle);
  EXPECT_FALSE(platform::Application::shared().isIdleTimerDisabled());
  const std::size_t imageGets = guide->upload().hits("/Monaco/iphone/*", "GET");
  installer->beginInstallingCity(city());
  ASSERT_TRUE(runToEnd());
  EXPECT_TRUE(installer->lastResult()->complete());
  EXPECT_EQ(installer->lastResult()->resumedFrom, "pages");
  EXPECT_EQ(guide->upload().hits("/Monaco/iphone/*", "GET"), imageGets);
  EXPECT_TRUE(store->cityInstalledWithDict(city()));
}

TEST_F(CityInstallerTest, NewerPagesAreOfferedAndOnlyTheirDateChanges) {
  installer->beginInstallingCity(city());
  ASSERT_TRUE(runToEnd());
  const CityRecord before = store->installedCities().at(0);
  endings.clear();
  progress.clear();
  labels.clear();

  const auto stored = before.at(kLastUpdatedDataKey).get<platform::PlistDate>()->time_since_epoch();
  guide->setArchiveDate("1", static_cast<std::time_t>(stored.count()) + 86400);
  guide->setArticlesDate("1", 0);
  const auto copy = std::make_shared<CityRecord>(before);
  std::optional<bool> offered;
  installer->checkForUpdateForCity(copy, [&](bool answer) { offered = answer; });
  ASSERT_TRUE(pumpUntil([&] { return offered.has_value(); }));
  ASSERT_EQ(offered, true);
  const auto alerts = platform::AlertPresenter::shared().visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Update available");
  EXPECT_EQ(*alerts[0].message, "An update is available for " + textValue(before, "cityname") +
                                    ". Would you like to download it now?");
  EXPECT_EQ(alerts[0].buttonTitles, (std::vector<std::string>{"Ask later", "Download now"}));
  platform::WallClock::setForTesting(std::chrono::system_clock::now() + 48h);
  ASSERT_TRUE(platform::AlertPresenter::shared().tapButton(1));
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(progress, std::vector<float>{1.0f});
  EXPECT_EQ(labels, (std::vector<std::string>{"Updating articles", "Updating info"}));
  EXPECT_FALSE(endingError(kInstalledAllNotification).has_value());
  EXPECT_EQ(copy->count(kUpdateImagesFlag), 0u);
  const CityRecord after = store->installedCities().at(0);
  EXPECT_EQ(after.at(kLastUpdatedArticlesKey), before.at(kLastUpdatedArticlesKey));
  EXPECT_EQ(after.at(kLastUpdatedMapsKey), before.at(kLastUpdatedMapsKey));
  EXPECT_NE(after.at(kLastUpdatedDataKey), before.at(kLastUpdatedDataKey));
}

TEST_F(CityInstallerTest, AFailedArticleUpdateKeepsSpotsAndDates) {
  installer->beginInstallingCity(city());
  ASSERT_TRUE(runToEnd());
  const CityRecord before = store->installedCities().at(0);
  const std::size_t spots = store->countSpotsForCity(&before);
  endings.clear();
  guide->guide().on("POST", "/app/getarticles.json").always(standin::Rule::text("", 500));
  CityRecord flagged = before;
  flagged.insert_or_assign(kUpdateArticlesFlag, true);
  installer->updateCity(flagged);
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(endingError(kInstalledAllNotification)->code, kYPKErrorNoArticles);
  EXPECT_EQ(store->countSpotsForCity(&before), spots);
  const CityRecord after = store->installedCities().at(0);
  for (const char* key : {kLastUpdatedArticlesKey, kLastUpdatedMapsKey, kLastUpdatedDataKey}) {
    EXPECT_EQ(after.at(key), before.at(key)) << key;
  }
}

TEST_F(CityInstallerTest, AMissingPackageIsOfferedAndOnlyTheMapStageRuns) {
  installer->beginInstallingCity(city());
  ASSERT_TRUE(runToEnd());
  TSMapsService::sharedInstance().packagesManager()->deleteOfflineMapPackageNamed("monaco");
  endings.clear();
  progress.clear();
  labels.clear();
  const auto copy = std::make_shared<CityRecord>(store->installedCities().at(0));
  std::optional<bool> offered;
  installer->checkForUpdateForCity(copy, [&](bool answer) { offered = answer; });
  ASSERT_TRUE(pumpUntil([&] { return offered.has_value(); }));
  ASSERT_EQ(offered, true);
  EXPECT_EQ(copy->count(kUpdateMapsFlag), 1u);
  EXPECT_EQ(copy->count(kUpdateImagesFlag), 0u);
  ASSERT_TRUE(platform::AlertPresenter::shared().tapButton(1));
  ASSERT_TRUE(runToEnd());
  EXPECT_EQ(labels, (std::vector<std::string>{"Updating articles", "Updating map"}));
  EXPECT_EQ(std::count(progress.begin(), progress.end(), 1.0f), 0);
  EXPECT_TRUE(store->mapDownloadedForCityKey("monaco"));
}

}  // namespace
