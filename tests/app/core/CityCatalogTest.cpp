/*
 * Tests how the shared store manages its city catalog, using the fixture's store, scratch folder
 * and city() records. On first load, cities.json is copied from the resource folder into
 * documents, and entries that must not become keys are dropped. Installing a city writes a record
 * under "installedCities" in defaults.plist, which the tests read straight from disk. Switching
 * cities is refused for unknown or uninstalled keys and otherwise posts CITY_DIDCHANGE. Offline
 * map packages are found and deleted through an injected OfflineMapPackages. Folder paths derive
 * from the city key, and deletion stays inside the city's folder.
 */
#include <algorithm>

#include "platform/notifications/NotificationCenter.h"
#include "platform/plist/PlistFile.h"
#include "tests/app/core/StoreFixture.h"

using platform::PlistDictionary;

namespace {

// Reports whatever list the test puts in installed, and records each deletion request instead of
// removing anything, so a test can check which package names the store asked to delete.
class RecordingPackages : public OfflineMapPackages {
 public:
  std::vector<std::string> installed;
  std::vector<std::string> deleted;
  std::vector<std::string> installedPackageNames() override { return installed; }
  void deletePackageNamed(const std::string& name) override { deleted.push_back(name); }
};

class CityCatalog : public StoreFixture {
 protected:
  // Reads the persisted records from defaults.plist rather than asking the store, so a test sees
  // what was actually written. A missing file, a root that is not a dictionary, or a missing
  // "installedCities" each yield an empty dictionary.
  PlistDictionary installedRecords() {
    const auto file = platform::readPlistFile(scratch / "defaults.plist");
    if (!file || file->get<PlistDictionary>() == nullptr) {
      return {};
    }
    const auto& root = *file->get<PlistDictionary>();
    const auto found = root.find("installedCities");
    return found == root.end() ? PlistDictionary{} : *found->second.get<PlistDictionary>();
  }
};

}  // namespace

// Besides the excluded keys, kept entries keep fields the store does not use: ghent's "extra"
// array survives unchanged. cityWithId finds a city by its "cityid" ("13" is ghent), and an id no
// entry has gives nothing.
TEST_F(CityCatalog, FirstLoadCopiesTheResourceAndLeavesBadEntriesOut) {
  EXPECT_EQ(readFile(documents() / "cities.json"), readFile(fixturesFolder() / "cities.json"));
  const auto& config = *store->config();
  for (const char* key : {"denhaag", "xxcity", "xxtown", "plaincity", "ghent", "monaco"}) {
    EXPECT_TRUE(config.contains(key)) << key;
  }
  for (const char* key : {"../evil", "amsterdam", "noid", "listed"}) {
    EXPECT_FALSE(config.contains(key)) << key;
  }
  EXPECT_EQ(config.at("ghent").get<PlistDictionary>()->at("extra"),
            platform::PlistValue(platform::PlistArray{1, 2}));
  EXPECT_EQ(store->cityWithId("13"), city("ghent"));
  EXPECT_FALSE(store->cityWithId("66"));
  // The map code comes from the catalog entry as written, not from the key.
  EXPECT_EQ(store->mapCodeForCityKey("xxcity"), "xx_city.new");
  const std::string log = readFile(documents() / "ypk.log");
  // An excluded key is reported in the log by its quoted name, so a dropped entry is visible after
  // the fact.
  EXPECT_NE(log.find("\"../evil\" left out"), std::string::npos) << log;
}

// Covers three ways a documents copy can be broken: text that is not JSON, an array at the top
// level, and a bare string. Each load reports an error, yet config() still falls back to the
// bundled catalog, and the broken copy is not overwritten.
TEST_F(CityCatalog, BrokenDocumentsCopyFallsBackToTheResource) {
  for (const char* broken : {"{not json", "[1, 2]", "\"fragment\""}) {
    std::ofstream(documents() / "cities.json", std::ios::trunc) << broken;
    const auto error = store->loadCities();
    ASSERT_TRUE(error) << broken;
    ASSERT_TRUE(store->config()) << broken;
    EXPECT_TRUE(store->config()->contains("monaco")) << broken;
    EXPECT_EQ(readFile(documents() / "cities.json"), broken) << "the broken copy stays";
  }
  // A folder where the file should be is one more unreadable case, and it is handled the same way.
  std::filesystem::remove(documents() / "cities.json");
  std::filesystem::create_directory(documents() / "cities.json");
  EXPECT_TRUE(store->loadCities());
  EXPECT_TRUE(store->config()->contains("monaco"));
}

// Registering the same city twice replaces the record under its key instead of adding a second
// one.
TEST_F(CityCatalog, RegisteringTwiceKeepsOneRecordWithDates) {
  store->registerCity(city("denhaag"));
  store->registerCity(city("denhaag"));
  const auto records = installedRecords();
  ASSERT_EQ(records.size(), 1u);
  const auto& record = *records.at("denhaag").get<PlistDictionary>();
  EXPECT_EQ(record.at("cityname"), platform::PlistValue("Den Haag"));
  EXPECT_EQ(record.at("cityid"), platform::PlistValue("10"));
  for (const char* key : {"cityinstalledlastupdatedarticles", "cityinstalledlastupdatedmaps",
                          "cityinstalledlastupdateddata"}) {
    EXPECT_EQ(record.at(key).type(), platform::PlistType::Date) << key;
  }
  // Five fields in all: name, id and the three update dates.
  EXPECT_EQ(record.size(), 5u);
  // Name lookup is exact: a different case does not match.
  EXPECT_TRUE(store->cityInstalledWithName("Den Haag"));
  EXPECT_FALSE(store->cityInstalledWithName("den haag"));

  // recordUpdatedCity stores the edited record under the same key, so a field added here appears
  // on disk.
  auto updated = record;
  updated["cityinstalledupdatemaps"] = true;
  store->recordUpdatedCity(updated);
  EXPECT_EQ(installedRecords().at("denhaag").get<PlistDictionary>()->at("cityinstalledupdatemaps"),
            platform::PlistValue(true));
  // Unregistering removes the key entirely and leaves "installedCities" empty.
  store->unregisterCity(city("denhaag"));
  EXPECT_TRUE(installedRecords().empty());
}

// A successful switch returns no error and posts once. The three refused keys cover a key absent
// from the catalog, a catalog city that is not installed, and an excluded key. Each is refused
// with domain "YPK2" and code -1001, posts nothing and leaves the current city unchanged.
TEST_F(CityCatalog, RefusedSwitchChangesNothing) {
  int posted = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "CITY_DIDCHANGE", [&](const platform::Notification&) { ++posted; });
  store->registerCity(city("monaco"));
  ASSERT_FALSE(store->switchToCity("monaco"));
  ASSERT_EQ(posted, 1);
  for (const char* key : {"atlantis", "ghent", "../evil"}) {
    const auto error = store->switchToCity(key);
    ASSERT_TRUE(error) << key;
    EXPECT_EQ(error->domain, "YPK2");
    EXPECT_EQ(error->code, -1001);
    EXPECT_EQ(store->currentCity(), city("monaco")) << key;
  }
  EXPECT_EQ(posted, 1);
  // A refused switch also creates no city folder.
  EXPECT_FALSE(std::filesystem::exists(documents() / "ghent"));
}

// The observer keeps only notifications whose "object" is a CityRecord, so the check below proves
// the record itself was posted.
TEST_F(CityCatalog, SwitchPostsTheRecordAndRemembersTheCity) {
  std::vector<PlistDictionary> objects;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "CITY_DIDCHANGE", [&](const platform::Notification& notification) {
        if (const auto* record = notification.value<CityRecord>("object")) {
          objects.push_back(*record);
        }
      });
  store->registerCity(city("denhaag"));
  ASSERT_FALSE(store->switchToCity("denhaag"));
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0], city("denhaag"));
  // The current city is persisted in the user defaults under "currentCity".
  EXPECT_EQ(defaults->getString("currentCity"), "denhaag");
  // Switching creates the city's favorites file as an empty array.
  EXPECT_EQ(platform::readPlistFile(documents() / "denhaag/denhaagfavorites.plist"),
            platform::PlistValue(platform::PlistArray{}));
  EXPECT_EQ(store->currentCityDict()->at("cityid"), platform::PlistValue("10"));
  const auto region = store->currentCityRegion();
  EXPECT_EQ(region.northEast.latitude, 52.13);
  EXPECT_EQ(region.southWest.longitude, 4.20);
  // The region check includes its edge: 52.13 is the north-east latitude and counts as inside,
  // while 52.1301 is outside.
  EXPECT_TRUE(DataManager::cityRegion(region, {52.13, 4.3}));
  EXPECT_FALSE(DataManager::cityRegion(region, {52.1301, 4.3}));
}

TEST_F(CityCatalog, MapPackagesThroughTheKit) {
  // With no package source attached, no map counts as downloaded.
  EXPECT_FALSE(store->mapDownloadedForCityKey("xxcity")) << "no kit attached";
  auto packages = std::make_shared<RecordingPackages>();
  packages->installed = {"xx_city", "city", "ghent"};
  store->setOfflineMapPackages(packages);
  // xxcity's map is found under the package name xx_city. plaincity is not found even though a
  // package named "city" exists, and a key absent from the catalog finds nothing.
  EXPECT_TRUE(store->mapDownloadedForCityKey("xxcity"));
  EXPECT_FALSE(store->mapDownloadedForCityKey("plaincity"));
  EXPECT_TRUE(store->mapDownloadedForCityKey("ghent"));
  EXPECT_FALSE(store->mapDownloadedForCityKey("atlantis"));

  store->registerCity(city("ghent"));
  // Importing one spot creates the city's folder, so the deletion below has something to remove.
  ASSERT_FALSE(store->importDataFromArray({PlistDictionary{{"id", "1"}}}, "ghent"));
  ASSERT_TRUE(std::filesystem::exists(documents() / "ghent"));
  const auto installed = *installedRecords().at("ghent").get<PlistDictionary>();
  // deleteDataForCity removes both the folder and the city's map package. Unregistering then drops
  // the record.
  store->deleteDataForCity(installed);
  store->unregisterCity(installed);
  EXPECT_FALSE(std::filesystem::exists(documents() / "ghent"));
  EXPECT_FALSE(installedRecords().contains("ghent"));
  EXPECT_EQ(packages->deleted, (std::vector<std::string>{"ghent"}));
}

// xxcity and xxtown share the xx_city package. While another installed city still uses it,
// deleteMapForCity deletes nothing; once xxtown is unregistered, the package goes.
TEST_F(CityCatalog, MapSharedWithAnotherInstalledCityStays) {
  auto packages = std::make_shared<RecordingPackages>();
  packages->installed = {"xx_city"};
  store->setOfflineMapPackages(packages);
  store->registerCity(city("xxcity"));
  store->registerCity(city("xxtown"));
  store->deleteMapForCity(city("xxcity"));
  EXPECT_TRUE(packages->deleted.empty());
  store->unregisterCity(city("xxtown"));
  store->deleteMapForCity(city("xxcity"));
  EXPECT_EQ(packages->deleted, (std::vector<std::string>{"xx_city"}));
}

// None of the names "..", ".", "" or "a/b" lead deleteDataForCity to another folder, so "keep"
// survives. Deleting ghent removes its folder, including a symbolic link inside it, but not the
// file the link points to.
TEST_F(CityCatalog, DeletionNeverLeavesTheCityFolder) {
  std::filesystem::create_directories(documents() / "keep");
  ScratchFolder outside;
  std::ofstream(outside / "precious.txt") << "x";
  std::filesystem::create_directories(documents() / "ghent");
  std::filesystem::create_symlink(outside.path(), documents() / "ghent/link");
  for (const char* name : {"..", ".", "", "a/b"}) {
    store->deleteDataForCity(PlistDictionary{{"cityname", name}});
  }
  EXPECT_TRUE(std::filesystem::exists(documents() / "keep"));
  store->deleteDataForCity(city("ghent"));
  EXPECT_FALSE(std::filesystem::exists(documents() / "ghent"));
  EXPECT_TRUE(std::filesystem::exists(outside / "precious.txt"));
}

// The city folder is named by its key, and its subpaths carry the key as a prefix.
TEST_F(CityCatalog, PathsAndFolderKeys) {
  const auto ghent = city("ghent");
  EXPECT_EQ(store->pathForImagesForCity(ghent), documents() / "ghent/ghentimages");
  // Asking for the images path creates the city folder but not the images folder itself.
  EXPECT_TRUE(std::filesystem::is_directory(documents() / "ghent"));
  EXPECT_FALSE(std::filesystem::exists(documents() / "ghent/ghentimages"));
  EXPECT_EQ(store->pathForHTMLForCity(ghent), documents() / "ghent/ghenthtml");
  EXPECT_EQ(store->pathForOldRouteMeMapForCity(ghent), documents() / "ghent/ghentmap.db");
  EXPECT_FALSE(store->oldRouteMeMapPresentForCity(ghent));
  std::ofstream(documents() / "ghent/ghentmap.db") << "x";
  EXPECT_TRUE(store->oldRouteMeMapPresentForCity(ghent));
  store->deleteOldRouteMeMapForCity(ghent);
  EXPECT_FALSE(store->oldRouteMeMapPresentForCity(ghent));
  EXPECT_EQ(store->applicationTmpPath(), documents() / "tmp");
  // A name that contains a parent-directory step gives an empty path.
  EXPECT_TRUE(store->pathForDataForCity(PlistDictionary{{"cityname", "../x"}}).empty());
  // Names longer than 240 characters give an empty folder path; exactly 240 is accepted.
  EXPECT_TRUE(
      store->pathForFolderForCity(PlistDictionary{{"cityname", std::string(241, 'a')}}).empty());
  EXPECT_FALSE(
      store->pathForFolderForCity(PlistDictionary{{"cityname", std::string(240, 'a')}}).empty());

  struct Case {
    const char* name;
    const char* key;
  } cases[] = {{"Den Haag", "denhaag"},
               {"Thessaloniki", "thessaloniki"},
               {"Z\xC3\xBCrich", "z\xC3\xBCrich"},
               {"A\tB", "a\tb"}};
  // Keys are names lowercased with spaces removed. A tab is kept, and the escaped bytes pass
  // through unchanged.
  for (const auto& c : cases) {
    EXPECT_EQ(DataManager::cityKeyFromName(c.name), c.key);
  }
}

// Articles count as downloaded only when spots exist and the images folder holds at least as many
// files as there are spots. Two spots with one image gives false; adding a second image gives
// true.
TEST_F(CityCatalog, ArticlesDownloadedNeedsSpotsAndAsManyImages) {
  EXPECT_FALSE(store->articlesDownloadedForCityKey("ghent"));
  ASSERT_FALSE(store->importDataFromArray(
      {PlistDictionary{{"id", "1"}}, PlistDictionary{{"id", "2"}}}, "ghent"));
  EXPECT_FALSE(store->articlesDownloadedForCityKey("ghent"));
  std::filesystem::create_directories(documents() / "ghent/ghentimages");
  std::ofstream(documents() / "ghent/ghentimages/1.jpg") << "x";
  EXPECT_EQ(store->countDownloadedImagesForCity(city("ghent")), 1u);
  EXPECT_FALSE(store->articlesDownloadedForCityKey("ghent"));
  std::ofstream(documents() / "ghent/ghentimages/2.jpg") << "x";
  EXPECT_TRUE(store->articlesDownloadedForCityKey("ghent"));
}
