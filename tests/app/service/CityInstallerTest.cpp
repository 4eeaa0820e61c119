// A city guide installed end to end against both stand-ins, its failures, a stop and
// its resume, and an update. Each test runs in a process of its own (the map kit
// starts once per process).

#include <any>
#include <chrono>
#include <cstdint>
#include <map>
#include <set>

#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "platform/application/Application.h"
#include "platform/files/FileOperations.h"
#include "platform/json/JsonValue.h"
#include "platform/plist/FileIO.h"
#include "tests/app/service/InstallerFixture.h"
#include "tests/app/service/ZipWriter.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Walks the folder recursively and keeps only regular files, as paths relative to the folder,
// because each entry is joined to the folder before its type is checked. The sorted set lets
// callers compare two trees without caring about enumeration order, and an empty folder gives an
// empty set.
std::set<std::string> filesBelow(const fs::path& folder) {
  std::set<std::string> files;
  for (const auto& entry : platform::deepEnumerate(folder)) {
    if (fs::is_regular_file(folder / entry)) {
      files.insert(entry.string());
    }
  }
  return files;
}

// The paths of Monaco's spot images on the upload stand-in, in article order.
std::vector<std::string> imagePaths(const standin::GuideService& guide) {
  // Parses the records served for city "1". A failed parse or a top level that is not an array
  // gives no paths rather than an error.
  std::vector<std::string> paths;
  const auto records = platform::parseJson(guide.servedRecords("1"));
  const auto* list = records ? records->get<platform::PlistArray>() : nullptr;
  // Iterating an empty array in the fallback case keeps a single loop for both outcomes.
  for (const auto& value : list ? *list : platform::PlistArray{}) {
    const auto* record = value.get<platform::PlistDictionary>();
    // Records that are not dictionaries are skipped through the check below.
    const std::string url = record ? textValue(*record, "image_url") : std::string();
    // Only URLs under the upload host count, and each is cut down to its path on that host. A
    // record already moved to the media host therefore drops out of the list.
    if (url.starts_with(guide.uploadBase())) {
      paths.push_back(url.substr(guide.uploadBase().size()));
    }
  }
  return paths;
}

// Adds two helpers shared by the tests that make some of Monaco's spot images misbehave and then
// check how the installer reports them.
class CityInstallerTest : public InstallerFixture {
 protected:
  // Turns three of Monaco's images hostile and returns their file names: one answers
  // 40 MiB of zeros, one's address moves to another host (the media listener: this
  // machine on another port) and one redirects there.
  std::set<std::string> serveThreeHostileImages() {
    // Paths are read before any record is rewritten; afterwards the moved image would no longer be
    // under the upload host.
    const auto paths = imagePaths(*guide);
    EXPECT_GE(paths.size(), 3u);
    // 40u << 20 is 41943040 zero bytes, five times the 8388608-byte cap named in the log check
    // below.
    standin::Rule huge = standin::Rule::text(std::string(40u << 20, '\0'));
    huge.headers.emplace_back("Content-Type", "image/jpeg");
    // Only the path is scripted, so every request for the first image gets the oversized answer,
    // not just the first one.
    guide->upload().on("GET", paths[0]).always(huge);
    // The third image answers with a redirect to the same path on the media host. The installer
    // must refuse it without following it.
    guide->upload()
        .on("GET", paths[2])
        .always(standin::Rule::redirect(guide->mediaBase() + paths[2]));
    // The second image keeps its bytes on the upload host, but its record now points at the media
    // host, so it is refused before any request is made.
    std::string records = guide->servedRecords("1");
    const std::string moved = guide->uploadBase() + paths[1];
    // Finds the full upload URL of the second image and overwrites only its upload-base prefix
    // with the media base. The path after the prefix stays unchanged.
    records.replace(records.find(moved), guide->uploadBase().size(), guide->mediaBase());
    guide->replaceRecords("1", records);
    // Names are file names only, because the log lines and the image folder both use the bare
    // name.
    std::set<std::string> names;
    for (const std::size_t i : {0, 1, 2}) {
      names.insert(fs::path(paths[i]).filename().string());
    }
    return names;
  }

  // Each hostile image's line in the log, with its reason.
  void expectHostileImagesLogged(const std::set<std::string>& names) const {
    // Reads the installer's log file from the documents folder, where each refused spot image is
    // logged on its own line.
    const std::string log = readFile(store->applicationDocumentsPath() / "ypk.log");
    // One reason per hostile kind: the size cap, the media-host rule, and the refused redirect.
    const std::vector<std::string> reasons{"larger than 8388608 bytes",
                                           "not on the media host " + guide->uploadBase(),
                                           "to " + guide->mediaBase() + " was refused"};
    // Counts reason matches over all three lines. A total of three means the reasons turned up,
    // but not which image carried which.
    std::size_t found = 0;
    for (const std::string& name : names) {
      // Only the first line for each name is examined; a missing line is a fatal failure that
      // prints the whole log.
      const auto line = log.find("Spot image " + name + " of Monaco not installed: ");
      ASSERT_NE(line, std::string::npos) << name << "\n" << log;
      // If the line is the last one and has no newline, find returns npos. The length then
      // overflows to a huge value, and substr clamps it to the rest of the log.
      const std::string text = log.substr(line, log.find('\n', line) - line);
      found += std::count_if(reasons.begin(), reasons.end(), [&](const std::string& reason) {
        return text.find(reason) != std::string::npos;
      });
    }
    EXPECT_EQ(found, 3u) << log;
  }
};

// A full install of city "1" with a clock pinned at each stage start, so each stored date can be
// traced back to the stage that set it.
TEST_F(CityInstallerTest, MonacoInstallsWholeWithStagesInOrderAndDatesPerStage) {
  using Clock = std::chrono::system_clock;
  // A fixed base time keeps the per-stage dates exact, one hour apart, instead of depending on the
  // real clock.
  const Clock::time_point t1 = Clock::time_point(std::chrono::seconds(1700000000));
  const Clock::time_point t2 = t1 + 1h, t3 = t1 + 2h, t4 = t1 + 3h;
  // The observer sees every step name, records it under the mutex that guards the shared steps
  // list, and moves the wall clock as each dated stage begins.
  installer->setStepObserver([&](std::string_view step) {
    {
      std::lock_guard lock(stepsMutex);
      steps.emplace_back(step);
    }
    if (step == InstallStep::kArticles) platform::WallClock::setForTesting(t1);
    if (step == InstallStep::kMap) platform::WallClock::setForTesting(t2);
    if (step == InstallStep::kPages) platform::WallClock::setForTesting(t3);
    // The register stage gets its own time, t4, so a date stamped there cannot be mistaken for the
    // pages date, t3.
    if (step == InstallStep::kRegister) platform::WallClock::setForTesting(t4);
  });
  const CityRecord monaco = city();
  // Right after the call, before any pumping, the installer is busy: it holds the idle timer off
  // and refuses to switch to the half-installed city.
  installer->beginInstallingCity(monaco);
  EXPECT_EQ(installer->installerState(), CityInstaller::kInstalling);
  EXPECT_TRUE(platform::Application::shared().isIdleTimerDisabled());
  EXPECT_EQ(store->switchToCity("monaco")->code, kYPKErrorCityNotAvailable);
  // Pumps the main loop until the run ends. A fatal failure here means it never finished.
  ASSERT_TRUE(runToEnd());

  // The maps ending comes before the HTML ending, and the overall ending comes last.
  EXPECT_EQ(endingNames(), (std::vector<std::string>{kInstalledMapsNotification,
                                                     kInstalledHtmlNotification,
                                                     kInstalledAllNotification}));
  for (const auto& e : endings) {
    // The streamed code is read only when the expectation fails, and that happens only when an
    // error is present.
    EXPECT_FALSE(e.error.has_value()) << e.name << " " << e.error->code;
  }
  ASSERT_TRUE(installer->lastResult().has_value());
  EXPECT_TRUE(installer->lastResult()->complete());
  // One label per user-visible stage; the import and image steps run under the articles label.
  EXPECT_EQ(labels, (std::vector<std::string>{"Installing articles", "Installing map",
                                              "Installing info"}));
  // The full internal step order, ending with the journal being cleared once everything is
  // registered.
  EXPECT_EQ(recordedSteps(),
            (std::vector<std::string>{"articles", "import", "images", "map", "package-install",
                                      "pages", "register", "journal-clear"}));

  // Progress: 0.01, 0.02, the images up to 0.5, the map from 0.5 to 0.95, then 1.0.
  ASSERT_GE(progress.size(), 5u);
  // The first two fixed marks come before any image is fetched.
  EXPECT_EQ(progress[0], 0.01f);
  EXPECT_EQ(progress[1], 0.02f);
  EXPECT_EQ(progress.back(), 1.0f);
  // The map stage stops at 0.95 and the final jump to 1.0 is separate. is_sorted checks that
  // progress never goes backwards, and the exact 0.5 is the boundary between images and map.
  EXPECT_EQ(progress[progress.size() - 2], 0.95f);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_NE(std::find(progress.begin(), progress.end(), 0.5f), progress.end());

  // Requests: one article POST, every image, the package files once each, one archive POST.
  EXPECT_EQ(guide->guide().hits("/app/getarticles.json", "POST"), 1u);
  // The page archive is requested once, with no retries on the happy path.
  EXPECT_EQ(guide->guide().hits("/app/getimages.json", "POST"), 1u);
  // Each package file is fetched exactly once. The map file's query carries a uid parameter.
  EXPECT_EQ(gets(".tsm").size(), 1u);
  EXPECT_EQ(gets(".txg").size(), 1u);
  EXPECT_EQ(gets("nb_files/monaco.zip").size(), 1u);
  EXPECT_NE(gets(".tsm")[0].query.find("uid="), std::string::npos);

  // What is left: the guide, the pages, the package, and nothing of the run.
  EXPECT_GT(store->countSpotsForCity(&monaco), 70u);
  // Every image request on the upload host ended up as one stored image, so nothing was fetched
  // twice or dropped.
  EXPECT_EQ(store->countDownloadedImagesForCity(monaco),
            guide->upload().hits("/Monaco/iphone/*", "GET"));
  EXPECT_FALSE(filesBelow(store->pathForHTMLForCity(monaco)).empty());
  // The map kit's package list must hold Monaco alone, at the catalog's version.
  const auto installed = TSMapsService::sharedInstance().packagesManager()->installedOfflineMapPackages();
  ASSERT_EQ(installed.size(), 1u);
  EXPECT_EQ(installed[0]->name(), "monaco");
  EXPECT_EQ(installed[0]->version(), "20150413");
  // Folder removals are deferred, so they are drained before checking that the download folder in
  // Library is gone.
  drainFolderRemovals();
  EXPECT_FALSE(fs::exists(store->applicationLibraryPath() / "monaco"));
  EXPECT_FALSE(fs::exists(journalPath()));
  // No temporary file of the run is left behind.
  EXPECT_EQ(platform::countEntries(store->applicationTmpPath()), 0u);

  // One record, dated by each stage's first request.
  const auto cities = store->installedCities();
  ASSERT_EQ(cities.size(), 1u);
  EXPECT_EQ(textValue(cities[0], "cityid"), "1");
  EXPECT_EQ(textValue(cities[0], "cityname"), textValue(monaco, "cityname"));
  // Reads a stored date. The time points are cut to whole seconds before comparing, to match the
  // stored precision.
  const auto date = [&](const char* key) { return *cities[0].at(key).get<platform::PlistDate>(); };
  // Articles carry t1, map t2, and pages t3, each from the clock at the start of its stage.
  EXPECT_EQ(date(kLastUpdatedArticlesKey), std::chrono::time_point_cast<std::chrono::seconds>(t1));
  EXPECT_EQ(date(kLastUpdatedMapsKey), std::chrono::time_point_cast<std::chrono::seconds>(t2));
  EXPECT_EQ(date(kLastUpdatedDataKey), std::chrono::time_point_cast<std::chrono::seconds>(t3));

  // Switching now succeeds: nullopt means no error.
  EXPECT_EQ(store->switchToCity("monaco"), std::nullopt);
  // After the end the installer is idle, the idle timer works again, and the background task has
  // been ended.
  EXPECT_EQ(installer->installerState(), CityInstaller::kIdle);
  EXPECT_FALSE(platform::Application::shared().isIdleTimerDisabled());
  EXPECT_EQ(appDelegate->backgroundTask(), platform::Application::kInvalidBackgroundTask);
}

// One scripted failure each, from a fresh home. Changes beyond the stand-ins' scripts:
enum class MapSetting {
  // No change beyond the case's own script.
  None,
  NoTexture,         // Monaco's catalog entry without its texture
  HugePackage,       // Monaco's catalog "size" 2^50
  UnreachableAtMap,  // reachability 0 once the map stage begins
  NoCatalog,         // no catalog loaded and the map stand-in stopped before the run
};

// One row of the failure table. The script changes the two services' answers before the run, and
// the other fields state what the run must report.
struct FailureCase {
  const char* name;
  // "1" is Monaco; "2" is the city in the table that has no map.
  const char* cityId;
  std::function<void(standin::GuideService&, standin::MapDataService&)> script;
  // Error code expected on the overall installed ending and in the last result.
  long code;
  // Error code expected on the maps ending; nullopt skips every map-stage check.
  std::optional<long> mapCode;
  // An alert with this exact title must be among those shown.
  const char* alert;
  // Whether the city ends up recorded as installed despite the failure.
  bool registered;
  MapSetting setting = MapSetting::None;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// Used by rows whose failure comes from the map setting alone.
void noScript(standin::GuideService&, standin::MapDataService&) {}

class CityInstallerFailureTest : public InstallerFixture,
                                 public ::testing::WithParamInterface<FailureCase> {
 protected:
  // The catalog flag is decided before the base setup runs. For the no-catalog case this keeps the
  // catalog from being loaded at all.
  void SetUp() override {
    loadCatalogAtSetUp = GetParam().setting != MapSetting::NoCatalog;
    InstallerFixture::SetUp();
  }

  // Publishes the served catalog with Monaco's package entry changed.
  void loadCatalogWithMonaco(const std::function<void(platform::PlistDictionary&)>& change) {
    // Starts from the catalog file in the version folder, not from whatever is currently cached.
    auto json = platform::parseJson(readFile(versionFolder() / "Maps.json"));
    ASSERT_TRUE(json && json->get<platform::PlistDictionary>());
    auto& packages = *json->get<platform::PlistDictionary>()->at("packages").get<platform::PlistArray>();
    // Every package entry whose code is "monaco" gets the change, so duplicate entries would all
    // be changed too.
    for (auto& package : packages) {
      auto* entry = package.get<platform::PlistDictionary>();
      if (entry != nullptr && textValue(*entry, "packageCode") == "monaco") {
        change(*entry);
      }
    }
    // Writes the edited catalog atomically over the cached maps file with mode 0644, then has the
    // loader reparse it so the installer sees the change.
    ASSERT_TRUE(platform::writeFileAtomically(api->pathToCachedMapsFile(), *platform::serializeJson(*json), 0644));
    ASSERT_TRUE(loader->parseJSON());
  }

  // Applies the case's extra setting. Fatal assertions inside it return only from the helper,
  // which is why the test checks HasFatalFailure afterwards.
  void apply(MapSetting setting) {
    switch (setting) {
      case MapSetting::None:
        break;
      case MapSetting::NoTexture:
        loadCatalogWithMonaco([](platform::PlistDictionary& entry) { entry.erase("texture"); });
        break;
      case MapSetting::HugePackage:
        loadCatalogWithMonaco([](platform::PlistDictionary& entry) {
          entry.insert_or_assign("size", platform::PlistValue(std::int64_t{1} << 50));
        });
        break;
      case MapSetting::UnreachableAtMap:
        // This replaces any earlier step observer. Reachability drops to 0 exactly when the map
        // stage begins, after the articles and images are done.
        installer->setStepObserver([](std::string_view step) {
          if (step == InstallStep::kMap) {
            platform::Reachability::shared().setStatusForTesting(0);
          }
        });
        break;
      case MapSetting::NoCatalog:
        // The map service is stopped before the run; together with the skipped catalog load, the
        // map stage has nothing to work with.
        service->stop();
        break;
    }
  }
};

TEST_P(CityInstallerFailureTest, ReportsAndInstallsNothingHalfWay) {
  const FailureCase& c = GetParam();
  // Scripts and settings all take effect before the install begins.
  c.script(*guide, *service);
  apply(c.setting);
  ASSERT_FALSE(HasFatalFailure());
  // Package requests made before the run form the baseline for cases that must send none.
  const std::size_t packageGets = gets(".tsm").size() + gets(".txg").size();
  installer->beginInstallingCity(city(c.cityId));
  ASSERT_TRUE(runToEnd());
  // Every case must end with an error on the overall ending.
  const auto result = endingError(kInstalledAllNotification);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->code, c.code);
  // When a map code is given, the maps ending must carry that exact code.
  if (c.mapCode) {
    ASSERT_TRUE(endingError(kInstalledMapsNotification).has_value());
    EXPECT_EQ(endingError(kInstalledMapsNotification)->code, *c.mapCode);
  }
  // The failure message shows the first title, or "no alert" when none was shown.
  const auto titles = alertTitles();
  EXPECT_NE(std::find(titles.begin(), titles.end(), c.alert), titles.end())
      << (titles.empty() ? "no alert" : titles.front());
  // Cases that fail before registration leave no installed record; map-only failures still
  // register the guide.
  EXPECT_EQ(store->cityInstalledWithDict(city(c.cityId)), c.registered);
  EXPECT_EQ(installer->lastResult()->error->code, c.code);
  if (!c.registered) {
    // An unregistered city stays unavailable to switch to.
    EXPECT_EQ(store->switchToCity(cityKeyOf(city(c.cityId)))->code, kYPKErrorCityNotAvailable);
  }
  // If the map is unavailable or there is no space, the installer must stop before requesting any
  // package file.
  if (c.mapCode == kYPKErrorMapUnavailable || c.mapCode == kYPKErrorMapNoSpace) {
    EXPECT_EQ(gets(".tsm").size() + gets(".txg").size(), packageGets);
  }
  if (c.mapCode == kYPKErrorMapNotInstalled) {
    // A map that failed to install reports the kit's result code, 1, as a 64-bit integer under
    // "result".
    const auto mapError = endingError(kInstalledMapsNotification);
    EXPECT_EQ(std::any_cast<std::int64_t>(mapError->userInfo.at("result")), 1);
  }
  if (c.mapCode) {
    // Nothing of a failed map stage stays in the Library folder.
    drainFolderRemovals();
    EXPECT_FALSE(fs::exists(store->applicationLibraryPath() / "monaco"));
  }
}

// Each row runs as its own test, named after the row.
INSTANTIATE_TEST_SUITE_P(
    Table, CityInstallerFailureTest,
    ::testing::Values(
        FailureCase{"ArticlePost500", "1",
                    [](standin::GuideService& g, standin::MapDataService&) {
                      // Every article POST gets a 500 with an empty body, so no article ever
                      // arrives.
                      g.guide().on("POST", "/app/getarticles.json").always(standin::Rule::text("", 500));
                    },
                    kYPKErrorNoArticles, std::nullopt, "Server problem", false},
        FailureCase{"EmptyArticleList", "1",
                    [](standin::GuideService& g, standin::MapDataService&) {
                      // The request succeeds, but the article list is empty; the code is the same
                      // as for a server error, but the alert differs.
                      g.guide().on("POST", "/app/getarticles.json").always(jsonAnswer("[]"));
                    },
                    kYPKErrorNoArticles, std::nullopt, "Installation error", false},
        FailureCase{"TitleIsAnArray", "1",
                    [](standin::GuideService& g, standin::MapDataService&) {
                      // A well-formed list whose title is an array rather than a string fails at
                      // import, not at download.
                      g.guide().on("POST", "/app/getarticles.json")
                          .always(jsonAnswer(R"([{"cmsid":"1","title":["x"]}])"));
                    },
                    kYPKErrorArticleImport, std::nullopt, "Installation error", false},
        FailureCase{"ArchiveFailsFourTimes", "1",
                    [](standin::GuideService& g, standin::MapDataService&) {
                      // Every archive POST fails, so even the retries (four requests in all, as a
                      // later test shows) end in a pages failure and no registration.
                      g.guide().on("POST", "/app/getimages.json").always(standin::Rule::text("", 500));
                    },
                    kYPKErrorPagesFailed, std::nullopt, "Installation error (info)", false},
        FailureCase{"LaTurbieHasNoMap", "2", [](standin::GuideService&, standin::MapDataService&) {}, kYPKErrorInstalledWithoutMap,
                    kYPKErrorMapUnavailable, "Map unavailable", true},
        FailureCase{"MapFileMissing", "1",
                    [](standin::GuideService&, standin::MapDataService& m) {
                      // The Monaco map file answers 404 whatever the version path segment is.
                      m.script("v1/*/package/monaco.tsm", standin::MapDataScript::failure(404));
                    },
                    kYPKErrorInstalledWithoutMap, kYPKErrorMapDownloadFailed,
                    "Map download incomplete", true},
        FailureCase{"NoTextureInTheCatalog", "1", noScript, kYPKErrorInstalledWithoutMap,
                    kYPKErrorMapNotInstalled, "Map download incomplete", true,
                    MapSetting::NoTexture},
        FailureCase{"PackageOfTwoToTheFifty", "1", noScript, kYPKErrorInstalledWithoutMap,
                    kYPKErrorMapNoSpace, "Not enough space", true, MapSetting::HugePackage},
        FailureCase{"UnreachableAtTheMapStage", "1", noScript, kYPKErrorInstalledWithoutMap,
                    kYPKErrorMapDownloadFailed, "Map download incomplete", true,
                    MapSetting::UnreachableAtMap},
        FailureCase{"MapServiceStoppedBeforeLaunch", "1", noScript, kYPKErrorInstalledWithoutMap,
                    kYPKErrorMapUnavailable, "Map unavailable", true, MapSetting::NoCatalog}),
    [](const auto& info) { return std::string(info.param.name); });

// Ten images answering 404 still give an installed city, but without the articles date.
TEST_F(CityInstallerTest, TenMissingImagesInstallWithoutTheArticlesDate) {
  const auto all = imagePaths(*guide);
  const std::set<std::string> distinct(all.begin(), all.end());
  // Picking every second path ten times uses indices 0, 2, ..., 18 and leaves the iterator at
  // index 20. More than 20 distinct paths keeps that advance inside the set.
  ASSERT_GT(distinct.size(), 20u);
  std::set<std::string> missing;
  // The loop stops once ten paths are chosen; the set's ordering decides which ones.
  for (auto path = distinct.begin(); missing.size() < 10; std::advance(path, 2)) {
    missing.insert(*path);
    // Each chosen path answers 404 on every request.
    guide->upload().on("GET", *path).always(standin::Rule::text("", 404));
  }
  installer->beginInstallingCity(city());
  ASSERT_TRUE(runToEnd());
  const auto result = endingError(kInstalledAllNotification);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->code, kYPKErrorImagesMissing);
  // The count of failed images comes through twice: as a size_t in the ending's userInfo under
  // "failedImages", and in the last result.
  EXPECT_EQ(std::any_cast<std::size_t>(result->userInfo.at("failedImages")), 10u);
  EXPECT_EQ(installer->lastResult()->failedImages, 10u);

  const auto cities = store->installedCities();
  ASSERT_EQ(cities.size(), 1u);
  // The articles date is left out because images are missing; the map and pages dates are still
  // stored.
  EXPECT_EQ(cities[0].count(kLastUpdatedArticlesKey), 0u);
  EXPECT_EQ(cities[0].count(kLastUpdatedMapsKey), 1u);
  EXPECT_EQ(cities[0].count(kLastUpdatedDataKey), 1u);
  // The expected folder holds every distinct image except the ten missing ones, by file name.
  std::set<std::string> expected;
  for (const auto& path : distinct) {
    if (missing.count(path) == 0) {
      expected.insert(fs::path(path).filename().string());
    }
  }
  EXPECT_EQ(filesBelow(store->pathForImagesForCity(city())), expected);
}

// Hostile images fail alone: the install completes with exactly those missing, counted
// as failed images, nothing of them stored and nothing asked of the other host.
TEST_F(CityInstallerTest, HostileImagesFailAloneAndTheInstallCompletes) {
  // Read before the records are rewritten, so the moved image is still included.
  const auto all = imagePaths(*guide);
  const std::set<std::string> hostile = serveThreeHostileImages();
  installer->beginInstallingCity(city());
  ASSERT_TRUE(runToEnd());
  const auto result = endingError(kInstalledAllNotification);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->code, kYPKErrorImagesMissing);
  // Each hostile image counts as one failed image, and the city is still registered.
  EXPECT_EQ(installer->lastResult()->failedImages, 3u);
  EXPECT_TRUE(store->cityInstalledWithDict(city()));
  // Expected: every image's name, minus the three hostile ones.
  std::set<std::string> expected;
  for (const auto& path : all) {
    expected.insert(fs::path(path).filename().string());
  }
  for (const auto& name : hostile) {
    expected.erase(name);
  }
  EXPECT_EQ(filesBelow(store->pathForImagesForCity(city())), expected);
  // Nothing from the refused downloads is left in the temporary folder.
  EXPECT_EQ(platform::countEntries(store->applicationTmpPath()), 0u);
  // The media host gets no request at all: the redirect is not followed and the moved address is
  // not fetched.
  EXPECT_TRUE(guide->media().requests().empty());
  expectHostileImagesLogged(hostile);
}

// An update whose images turned hostile leaves the installed images byte for byte.
TEST_F(CityInstallerTest, AnUpdateWithHostileImagesKeepsTheInstalledImages) {
  // A clean first install gives the baseline images.
  installer->beginInstallingCity(city());
  ASSERT_TRUE(runToEnd());
  ASSERT_TRUE(installer->lastResult()->complete());
  const fs::path folder = store->pathForImagesForCity(city());
  std::map<std::string, std::string> before;
  // Snapshots each installed image's bytes, keyed by name.
  for (const auto& name : filesBelow(folder)) {
    before.emplace(name, readFile(folder / name));
  }
  // One stored file per image path, so the snapshot covers every image.
  ASSERT_EQ(before.size(), imagePaths(*guide).size());

  const std::set<std::string> hostile = serveThreeHostileImages();
  // Clears the install's endings so the lookups below see only the update's.
  endings.clear();
  // Starts from the stored record and flags it for an articles update, which fetches the images
  // again.
  CityRecord flagged = store->installedCities().at(0);
  flagged.insert_or_assign(kUpdateArticlesFlag, true);
  installer->updateCity(flagged);
  ASSERT_TRUE(runToEnd());
  const auto result = endingError(kInstalledAllNotification);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->code, kYPKErrorImagesMissing);
  EXPECT_EQ(installer->lastResult()->failedImages, 3u);
  std::map<std::string, std::string> after;
  for (const auto& name : filesBelow(folder)) {
    after.emplace(name, readFile(folder / name));
  }
  // The three refused images keep their earlier bytes, and every other image is unchanged.
  EXPECT_TRUE(after == before);
  EXPECT_EQ(platform::countEntries(store->applicationTmpPath()), 0u);
  EXPECT_TRUE(guide->media().requests().empty());
  expectHostileImagesLogged(hostile);
}

// With every archive POST failing, the run makes one request plus three retries and then gives up
// with the journal in place.
TEST_F(CityInstallerTest, ArchiveFailingFourTimesRetriesThreeTimesAndKeepsTheJournal) {
  guide->guide().on("POST", "/app/getimages.json").always(standin::Rule::text("", 500));
  installer->beginInstallingCity(city());
  ASSERT_TRUE(runToEnd());
  // Four requests: the first try and three retries.
  EXPECT_EQ(guide->guide().hits("/app/getimages.json", "POST"), 4u);
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "Retrying info"), 1);  // shown once, kept
  // The journal stays so that a later run can resume.
  EXPECT_TRUE(fs::exists(journalPath()));
}

TEST_F(CityInstallerTest, ArchiveFailingTwiceCompletes) {
  // Only the next two archive POSTs fail; the third gets the normal answer.
  guide->guide().on("POST", "/app/getimages.json").next(2, standin::Rule::text("", 500));
  installer->beginInstallingCity(city());
  ASSERT_TRUE(runToEnd());
  // Two failures plus the successful third attempt.
  EXPECT_EQ(guide->guide().hits("/app/getimages.json", "POST"), 3u);
  EXPECT_TRUE(installer->lastResult()->complete());
}

// Where a run is stopped, as the download page stops it, and the step its resume names.
struct StopCase {
  // Images holds one image request, MapBody stalls the map file's body, and Archive holds the
  // archive POST.
  enum class At { Images, MapBody, Archive };
  const char* name;
  At at;
  // Name of the step the resumed run's result must report as its starting point.
  const char* resumedFrom;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class CityInstallerStopTest : public InstallerFixture,
                              public ::testing::WithParamInterface<StopCase> {
 protected:
  // Sums the requests seen by the guide, upload and map services, to show that nothing new was
  // sent after the stop.
  std::size_t requestCount() const {
    return guide->guide().requests().size() + guide->upload().requests().size() +
           service->requests().size();
  }
};

TEST_P(CityInstallerStopTest, StopsEveryStageAndResumesWithoutRefetchingImages) {
  const StopCase& c = GetParam();
  // A 503 whose answer is held back until released, so the run sits waiting inside that request.
  standin::Rule held = standin::Rule::text("", 503);  // released only after the stop
  held.hold = true;
  if (c.at == StopCase::At::Images) {
    const auto paths = imagePaths(*guide);
    ASSERT_FALSE(paths.empty());
    // Only the next request for the middle image is held; later requests for it are answered
    // normally.
    guide->upload().on("GET", paths[paths.size() / 2]).next(1, held);
  } else if (c.at == StopCase::At::Archive) {
    guide->guide().on("POST", "/app/getimages.json").next(1, held);
  } else {
    // The map file's body is scripted to stall partway, so the run is caught mid-download.
    service->script(kMapPath, standin::MapDataScript().stallAfter(200000, 60s), 1);
  }
  installer->beginInstallingCity(city());
  // Polls with a zero wait until the run is actually inside the chosen request.
  ASSERT_TRUE(pumpUntil([&] {
    if (c.at == StopCase::At::Images) {
      return guide->upload().waitForHeld(1, 0ms);
    }
    if (c.at == StopCase::At::Archive) {
      return guide->guide().waitForHeld(1, 0ms);
    }
    return service->hits(kMapPath, "GET") > 0;
  }));
  // Lets the main loop run briefly so the run settles in the waiting request before it is stopped.
  platform::MainLoop::runFor(300ms);

  // The download page stops a run by setting the flag and then posting the stop notification.
  const std::size_t requestsBeforeStop = requestCount();
  installer->setDownloadStopped(true);
  platform::NotificationCenter::defaultCenter().post(kDownloadStopNotification);
  // The held answers are released only after the stop, so their 503s reach a run that is already
  // stopped.
  guide->upload().releaseHeld();
  guide->guide().releaseHeld();
  platform::MainLoop::runFor(1s);
  // For a full second afterwards, no new request is made, nothing ends, nothing is registered, and
  // the state is still installing.
  EXPECT_EQ(requestCount(), requestsBeforeStop);
  EXPECT_FALSE(ended());
  EXPECT_FALSE(store->cityInstalledWithDict(city()));
  EXPECT_EQ(installer->installerState(), CityInstaller::kInstalling);

  // Resetting progress returns the installer to idle and gives back the idle timer and the
  // background task.
  installer->resetProgress();
  EXPECT_EQ(installer->installerState(), CityInstaller::kIdle);
  EXPECT_FALSE(platform::Application::shared().isIdleTimerDisabled());
  EXPECT_EQ(appDelegate->backgroundTask(), platform::Application::kInvalidBackgroundTask);
  // An HTML-installed notification arriving after the reset must neither end the run nor register
  // the city.
  platform::NotificationCenter::defaultCenter().post(kInstalledHtmlNotification);
  platform::MainLoop::runFor(100ms);
  EXPECT_FALSE(ended());
  EXPECT_FALSE(store->cityInstalledWithDict(city()));

  // Images already on disk before the resume; none of them may be requested again.
  const std::set<std::string> present = filesBelow(store->pathForImagesForCity(city()));
  std::set<std::string> fetchedAgain;
  // Upload requests from before the resume are skipped by index.
  const std::size_t imageRequests = guide->upload().requests().size();
  installer->beginInstallingCity(city());
  ASSERT_TRUE(runToEnd());
  EXPECT_TRUE(installer->lastResult()->complete());
  // The resume names the step it started from.
  EXPECT_EQ(installer->lastResult()->resumedFrom, c.resumedFrom);
  const auto requests = guide->upload().requests();
  for (std::size_t i = imageRequests; i < requests.size(); ++i) {
    const std::string name = fs::path(requests[i].path).filename().string();
    EXPECT_EQ(present.count(name), 0u) << name << " was fetched again";
  }
  EXPECT_TRUE(store->cityInstalledWithDict(city()));
  EXPECT_TRUE(store->mapDownloadedForCityKey("monaco"));
}

INSTANTIATE_TEST_SUITE_P(
    Points, CityInstallerStopTest,
    ::testing::Values(StopCase{"DuringTheImages", StopCase::At::Images, "images"},
                      StopCase{"DuringTheMapFileBody", StopCase::At::MapBody, "map"},
                      StopCase{"WhileTheArchiveIsHeld", StopCase::At::Archive, "pages"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the page archive is newer. The update refreshes the pages date alone and leaves the
// articles and map dates alone.
TEST_F(CityInstallerTest, NewerPagesAreOfferedAndOnlyTheirDateChanges) {
  installer->beginInstallingCity(city());
  ASSERT_TRUE(runToEnd());
  const CityRecord before = store->installedCities().at(0);
  endings.clear();
  progress.clear();
  labels.clear();

  // The stored pages date, counted in seconds since the epoch.
  const auto stored = before.at(kLastUpdatedDataKey).get<platform::PlistDate>()->time_since_epoch();
  // 86400 seconds puts the served archive one day after the stored date, so it counts as newer.
  guide->setArchiveDate("1", static_cast<std::time_t>(stored.count()) + 86400);
  // An articles date of 0 is older than any stored date, so the articles are not offered.
  guide->setArticlesDate("1", 0);
  // The check writes its update flags into this shared copy, so they can be inspected afterwards.
  const auto copy = std::make_shared<CityRecord>(before);
  std::optional<bool> offered;
  installer->checkForUpdateForCity(copy, [&](bool answer) { offered = answer; });
  ASSERT_TRUE(pumpUntil([&] { return offered.has_value(); }));
  ASSERT_EQ(offered, true);
  // Exactly one alert asks the user, naming the city, with the download button second.
  const auto alerts = platform::AlertPresenter::shared().visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].title, "Update available");
  EXPECT_EQ(*alerts[0].message, "An update is available for " + textValue(before, "cityname") +
                                    ". Would you like to download it now?");
  EXPECT_EQ(alerts[0].buttonTitles, (std::vector<std::string>{"Ask later", "Download now"}));
  // Moving the wall clock two days on means a pages date stamped from the clock during the update
  // differs from the install's.
  platform::WallClock::setForTesting(std::chrono::system_clock::now() + 48h);
  // Button 1 is "Download now".
  ASSERT_TRUE(platform::AlertPresenter::shared().tapButton(1));
  ASSERT_TRUE(runToEnd());
  // An update that fetches no images or map reports progress only at the end.
  EXPECT_EQ(progress, std::vector<float>{1.0f});
  EXPECT_EQ(labels, (std::vector<std::string>{"Updating articles", "Updating info"}));
  EXPECT_FALSE(endingError(kInstalledAllNotification).has_value());
  // The copy ends without the images flag.
  EXPECT_EQ(copy->count(kUpdateImagesFlag), 0u);
  const CityRecord after = store->installedCities().at(0);
  EXPECT_EQ(after.at(kLastUpdatedArticlesKey), before.at(kLastUpdatedArticlesKey));
  EXPECT_EQ(after.at(kLastUpdatedMapsKey), before.at(kLastUpdatedMapsKey));
  EXPECT_NE(after.at(kLastUpdatedDataKey), before.at(kLastUpdatedDataKey));
}

// After a fresh install the check sends two HEAD requests, finds nothing newer, and leaves no
// alert and no flags.
TEST_F(CityInstallerTest, AnUnchangedGuideWithItsMapOffersNothing) {
  installer->beginInstallingCity(city());
  ASSERT_TRUE(runToEnd());
  platform::AlertPresenter::shared().dismissAll();
  // Counts HEAD requests made to the guide service so far.
  const auto heads = [&] {
    std::size_t count = 0;
    for (const auto& request : guide->guide().requests()) {
      count += request.method == "HEAD" ? 1 : 0;
    }
    return count;
  };
  const std::size_t headsBefore = heads();
  const auto copy = std::make_shared<CityRecord>(store->installedCities().at(0));
  std::optional<bool> offered;
  installer->checkForUpdateForCity(copy, [&](bool answer) { offered = answer; });
  ASSERT_TRUE(pumpUntil([&] { return offered.has_value(); }));
  EXPECT_EQ(offered, false);
  // Exactly two HEAD requests are added by this check.
  EXPECT_EQ(heads(), headsBefore + 2);
  EXPECT_TRUE(platform::AlertPresenter::shared().visibleAlerts().empty());
  for (const char* flag : {kUpdateArticlesFlag, kUpdateMapsFlag, kUpdateImagesFlag}) {
    EXPECT_EQ(copy->count(flag), 0u) << flag;
  }
}

TEST_F(CityInstallerTest, UpdateAllTakesTheCheckedCitiesInListOrder) {
  // Installs both cities, one after the other, each from a clean set of endings.
  for (const char* id : {"1", "2"}) {
    endings.clear();
    installer->beginInstallingCity(city(id));
    ASSERT_TRUE(runToEnd());
    ASSERT_TRUE(store->cityInstalledWithDict(city(id)));
  }
  platform::AlertPresenter::shared().dismissAll();
  // One day after now, which is newer than anything stamped during the installs.
  const std::time_t later = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) + 86400;
  for (const char* id : {"1", "2"}) {
    guide->setArchiveDate(id, later);
    guide->setArticlesDate(id, 0);
  }
  // Checks every installed city and waits until both copies are flagged for images.
  installer->checkForUpdates();
  ASSERT_TRUE(pumpUntil([&] {
    const auto& copies = installer->installedCopies();
    return copies.size() == 2 && std::all_of(copies.begin(), copies.end(), [](const auto& copy) {
             return copy->count(kUpdateImagesFlag) != 0;
           });
  }));
  platform::AlertPresenter::shared().dismissAll();

  std::vector<std::string> updated;
  // Records which city is being updated each time the pages stage begins.
  installer->setStepObserver([&](std::string_view step) {
    if (step == InstallStep::kPages && installer->updatingCity() != nullptr) {
      updated.push_back(textValue(*installer->updatingCity(), "cityname"));
    }
  });
  endings.clear();
  installer->updateAll();
  // Waits for both overall endings, one per city.
  ASSERT_TRUE(pumpUntil([&] {
    return std::count_if(endings.begin(), endings.end(), [](const Ending& e) {
             return e.name == kInstalledAllNotification;
           }) == 2;
  }));
  // Expected order: city "2" before city "1".
  EXPECT_EQ(updated, (std::vector<std::string>{textValue(city("2"), "cityname"),
                                               textValue(city("1"), "cityname")}));
}

// Only the articles are newer. The articles date changes and the map and pages dates stay as they
// were.
TEST_F(CityInstallerTest, NewerArticlesAreOfferedAndOnlyTheirDateChanges) {
  installer->beginInstallingCity(city());
  ASSERT_TRUE(runToEnd());
  const CityRecord before = store->installedCities().at(0);
  endings.clear();
  labels.clear();
  const auto stored =
      before.at(kLastUpdatedArticlesKey).get<platform::PlistDate>()->time_since_epoch();
  // Articles served one day after the stored articles date.
  guide->setArticlesDate("1", static_cast<std::time_t>(stored.count()) + 86400);
  const auto copy = std::make_shared<CityRecord>(before);
  std::optional<bool> offered;
  installer->checkForUpdateForCity(copy, [&](bool answer) { offered = answer; });
  ASSERT_TRUE(pumpUntil([&] { return offered.has_value(); }));
  ASSERT_EQ(offered, true);
  EXPECT_EQ(copy->count(kUpdateArticlesFlag), 1u);
  platform::WallClock::setForTesting(std::chrono::system_clock::now() + 48h);
  ASSERT_TRUE(platform::AlertPresenter::shared().tapButton(1));
  ASSERT_TRUE(runToEnd());
  // The streamed code is read only when the expectation fails, which means an error is present.
  EXPECT_FALSE(endingError(kInstalledAllNotification).has_value())
      << endingError(kInstalledAllNotification)->code;
  EXPECT_EQ(labels, (std::vector<std::string>{"Updating articles"}));
  const CityRecord after = store->installedCities().at(0);
  EXPECT_NE(after.at(kLastUpdatedArticlesKey), before.at(kLastUpdatedArticlesKey));
  EXPECT_EQ(after.at(kLastUpdatedMapsKey), before.at(kLastUpdatedMapsKey));
  EXPECT_EQ(after.at(kLastUpdatedDataKey), before.at(kLastUpdatedDataKey));
}

// A failed articles update keeps the installed spots and every stored date as they were.
TEST_F(CityInstallerTest, AFailedArticleUpdateKeepsSpotsAndDates) {
  installer->beginInstallingCity(city());
  ASSERT_TRUE(runToEnd());
  const CityRecord before = store->installedCities().at(0);
  const std::size_t spots = store->countSpotsForCity(&before);
  endings.clear();
  // Every article POST fails during the update.
  guide->guide().on("POST", "/app/getarticles.json").always(standin::Rule::text("", 500));
  CityRecord flagged = before;
  flagged.insert_or_assign(kUpdateArticlesFlag, true);
  installer->updateCity(flagged);
  ASSERT_TRUE(runToEnd());
  // The update reports no articles, yet the spot count is the same as after the install.
  EXPECT_EQ(endingError(kInstalledAllNotification)->code, kYPKErrorNoArticles);
  EXPECT_EQ(store->countSpotsForCity(&before), spots);
  const CityRecord after = store->installedCities().at(0);
  for (const char* key : {kLastUpdatedArticlesKey, kLastUpdatedMapsKey, kLastUpdatedDataKey}) {
    EXPECT_EQ(after.at(key), before.at(key)) << key;
  }
}

// Deleting the installed package makes the check offer a map update alone, without fetching
// images.
TEST_F(CityInstallerTest, AMissingPackageIsOfferedAndOnlyTheMapStageRuns) {
  installer->beginInstallingCity(city());
  ASSERT_TRUE(runToEnd());
  // The guide stays registered while only the kit's package is gone.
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
  // The articles label still appears, but no images are fetched and progress never reaches 1.0.
  EXPECT_EQ(labels, (std::vector<std::string>{"Updating articles", "Updating map"}));
  EXPECT_EQ(std::count(progress.begin(), progress.end(), 1.0f), 0);
  EXPECT_TRUE(store->mapDownloadedForCityKey("monaco"));
}

// The bytes of every file below the folder, by path.
std::map<std::string, std::string> contentsBelow(const fs::path& folder) {
  // Reads every file below the folder, keyed by relative path. A failed read is recorded as a test
  // failure and whatever bytes were read are kept.
  std::map<std::string, std::string> contents;
  for (const auto& name : filesBelow(folder)) {
    std::string bytes;
    EXPECT_EQ(platform::readFileContents(folder / name, &bytes), platform::FileReadStatus::Ok);
    contents.emplace(name, std::move(bytes));
  }
  return contents;
}

// Monaco installed, then map updates against a hostile map service: each ends failed with
// the reason, leaves nothing of the download after the next start, and leaves the
// installed guide and its map package as they were, byte for byte.
TEST_F(CityInstallerTest, AHostileMapUpdateFailsWithItsReasonAndLeavesTheGuideAsItWas) {
  // Starts from a complete install with deferred removals drained, so the snapshots hold only the
  // settled files.
  installer->beginInstallingCity(city());
  ASSERT_TRUE(runToEnd());
  ASSERT_TRUE(installer->lastResult()->complete());
  drainFolderRemovals();
  const CityRecord installed = store->installedCities().at(0);
  // Snapshots the guide folder and the kit's caches, including the installed package and texture.
  const auto guideBefore = contentsBelow(store->pathForFolderForCity(installed));
  const auto kitBefore = contentsBelow(cachesPath());
  ASSERT_FALSE(guideBefore.empty());
  ASSERT_EQ(kitBefore.count("v1/20150413/package/monaco.tsm"), 1u) << "the installed package";
  ASSERT_EQ(kitBefore.count("v1/textures/v1/monaco.txg"), 1u);

  const fs::path bomb = bundle.root() / "bomb.zip";
  // 32 MiB of zeros in some 32 KB: within the archive's download bound, far past what
  // Monaco's package may inflate to.
  ASSERT_TRUE(writeZerosZip(bomb, "monaco.vxi", 32u << 20));
  // Label for messages, scripted path, script, and the reason expected after the refusal prefix.
  struct Case {
    const char* label;
    const char* path;
    standin::MapDataScript script;
    std::string reason;
  };
  // The catalog states the sizes of the files it serves.
  const std::string mapSize = std::to_string(servedFile("monaco.tsm").size());
  const std::string strip = servedFile("strip0.tsm");
  const std::string textureSize = std::to_string(servedFile("textures/monaco.txg").size());
  // The texture must be shorter than 5000 bytes, so 5000 random bytes go past its stated size.
  ASSERT_LT(servedFile("textures/monaco.txg").size(), 5000u) << "the random texture must pass it";
  // Covers a body with no end, a map file of the wrong length, an oversized texture, and an
  // archive whose entries claim too much.
  const std::vector<Case> cases = {
      {"endless map body", kMapPath, standin::MapDataScript::endless(),
       "monaco.tsm: The file passes its size of " + mapSize + " bytes."},
      {"map file of another package", kMapPath, standin::MapDataScript::bytes(strip),
       "monaco.tsm: The file has " + std::to_string(strip.size()) + " bytes, not its size of " +
           mapSize + "."},
      {"texture of random bytes", kTexturePath, standin::MapDataScript::garbage(5000),
       "monaco.txg: The file passes its size of " + textureSize + " bytes."},
      {"zip bomb as the name-browser archive", kArchivePath,
       standin::MapDataScript::bytes(readFile(bomb)),
       "monaco.zip: the entries declare more bytes than may be unpacked"},
  };
  for (const Case& c : cases) {
    // The script is applied to one path for one case.
    service->script(c.path, c.script, 1);
    endings.clear();
    // Starts each case from the installed record, flagged for a map update.
    CityRecord flagged = installed;
    flagged.insert_or_assign(kUpdateMapsFlag, true);
    installer->updateCity(flagged);
    ASSERT_TRUE(runToEnd()) << c.label;
    const auto result = endingError(kInstalledAllNotification);
    ASSERT_TRUE(result.has_value()) << c.label;
    // The update fails with the guide still installed and the map stage's own error on the maps
    // ending.
    EXPECT_EQ(result->code, kYPKErrorInstalledWithoutMap) << c.label;
    const auto mapError = endingError(kInstalledMapsNotification);
    ASSERT_TRUE(mapError.has_value()) << c.label;
    EXPECT_EQ(mapError->code, kYPKErrorMapDownloadFailed) << c.label;
    // The description is the refusal prefix followed by the case's reason.
    EXPECT_EQ(mapError->description, std::string("The map package was refused: ") + c.reason)
        << c.label;

    // The next start: nothing of the download stays.
    installer->recoverPackageInstallation();
    drainFolderRemovals();
    // The incomplete-download folder is empty, and no Library entry has "monaco" in its name.
    EXPECT_EQ(platform::countEntries(incomplete()), 0u) << c.label;
    for (const auto& entry : fs::directory_iterator(store->applicationLibraryPath())) {
      EXPECT_EQ(entry.path().filename().string().find("monaco"), std::string::npos)
          << c.label << ": " << entry.path();
    }
    // The guide folder and the kit's caches match the snapshots taken before the update.
    EXPECT_TRUE(contentsBelow(store->pathForFolderForCity(installed)) == guideBefore) << c.label;
    EXPECT_TRUE(contentsBelow(cachesPath()) == kitBefore) << c.label;
  }
}

}  // namespace
