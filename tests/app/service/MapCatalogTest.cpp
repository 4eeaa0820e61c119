// The map package catalog loader against the map data stand-in, and the map version
// rules over a recorded versioning manager.

#include <gtest/gtest.h>

#include <fstream>

#include "app/core/DataManager.h"
#include "app/core/YPK2AppDelegate.h"
#include "app/service/XMLParser.h"
#include "app/service/YPKAPI.h"
#include "maptools/catalog/TSTMapsObject.h"
#include "platform/files/FileOperations.h"
#include "platform/keychain/Keychain.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/runloop/MainLoop.h"
#include "tests/platform/files/ScratchFolder.h"
#include "tools/mapdata_service/MapDataService.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reads YPK_DATA_DIR. When the variable is unset the path is empty, so dataDir() / "mapservice"
// becomes a path relative to the working folder.
fs::path dataDir() {
  const char* dir = std::getenv("YPK_DATA_DIR");
  return dir == nullptr ? fs::path() : fs::path(dir);
}

// Returns the whole file as bytes. A file that cannot be opened gives an empty string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class MapCatalogTest : public ::testing::Test {
 protected:
  // One relative path used three ways: added to mapServerUrl() to make the catalog address, as the
  // key for the service's scripts and hit counts, and under dataDir() / "mapservice" to read the
  // published bytes.
  static constexpr const char* kCatalogPath = "v1/20150413/Maps.json";

  void SetUp() override {
    // Without a built catalog tree every test here is skipped rather than failed, and none of the
    // members below are created.
    if (!fs::is_directory(dataDir() / "mapservice" / "v1")) {
      GTEST_SKIP() << "run monaco_maps first";
    }
    platform::MainLoop::bindToCurrentThread();
    service = std::make_unique<standin::MapDataService>(dataDir() / "mapservice");
    service->start();
    defaults = std::make_unique<platform::UserDefaults>(scratch / "defaults.plist");
    store = std::make_unique<DataManager>(platform::AppFolders(scratch / "home"),
                                          platform::Bundle(scratch / "bundle"), *defaults);
    keychain = std::make_unique<platform::Keychain>(scratch / "keychain.plist");
    api = std::make_unique<YPKAPI>(*store, client);
    loader = std::make_unique<XMLParser>(*store, *defaults);
    // The address is computed at each load from the running service's URL plus kCatalogPath.
    loader->setCatalogAddressSource(
        [this] { return std::optional<std::string>(service->mapServerUrl() + kCatalogPath); });
    delegate = std::make_unique<YPK2AppDelegate>(YPK2AppDelegate::Environment{
        *store, *defaults, *keychain, [this]() -> YPKAPI& { return *api; }, "1.0",
        [this]() -> XMLParser& { return *loader; }});
    delegate->awakeFromNib();
    // The observers are added after the delegate is built, so only notifications from the test's
    // own loads are recorded. Each appends the name, so tests can check both the set of
    // notifications and their order.
    for (const char* name : {kXMLParsingFinishedNotification, "MAPS_CATALOG_DOWNLOADED"}) {
      tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, [this, name](const platform::Notification&) { posted.push_back(name); }));
    }
  }

  void TearDown() override {
    // The tokens go first so no observer can touch posted during teardown. The delegate goes
    // before the loader and api it reaches through its getters. The service may be null when SetUp
    // skipped.
    tokens.clear();
    delegate.reset();
    loader.reset();
    api.reset();
    if (service != nullptr) {
      service->stop();
    }
  }

  // Loads once; true when the load failed (no catalog published).
  bool loadFails() {
    bool failed = false;
    // The failure callback sets failed, and a success shows only as
    // delegate->mapsCatalogDownloaded(), so the loop waits up to 30 s for whichever comes first. A
    // timeout also returns false, so tests check the published state as well.
    loader->downloadAndParseJSON([&] { failed = true; });
    platform::MainLoop::runUntil([&] { return failed || delegate->mapsCatalogDownloaded(); }, 30s);
    return failed;
  }

  fs::path cached() const { return store->applicationDocumentsPath() / "mapscached.json"; }
  std::string served() const { return readFile(dataDir() / "mapservice" / kCatalogPath); }

  ScratchFolder scratch;
  std::unique_ptr<standin::MapDataService> service;
  std::unique_ptr<platform::UserDefaults> defaults;
  std::unique_ptr<DataManager> store;
  std::unique_ptr<platform::Keychain> keychain;
  platform::HttpClient client;
  std::unique_ptr<YPKAPI> api;
  std::unique_ptr<XMLParser> loader;
  std::unique_ptr<YPK2AppDelegate> delegate;
  std::vector<platform::ObserverToken> tokens;
  std::vector<std::string> posted;
};

TEST_F(MapCatalogTest, AServedCatalogIsCachedPublishedOnceAndReadFromTheCacheLater) {
  // After the first load the cache equals the published file byte for byte, the catalog holds a
  // "monaco" package, the update date is stored, and exactly one GET reached the service.
  EXPECT_FALSE(loadFails());
  EXPECT_EQ(posted, (std::vector<std::string>{kXMLParsingFinishedNotification,
                                              "MAPS_CATALOG_DOWNLOADED"}));
  EXPECT_EQ(readFile(cached()), served());
  ASSERT_NE(delegate->tsMapsObject(), nullptr);
  EXPECT_NE(delegate->tsMapsObject()->packageForCode("monaco"), nullptr);
  EXPECT_TRUE(defaults->getDate(kMapsJsonLastUpdateKey).has_value());
  EXPECT_EQ(service->hits(kCatalogPath, "GET"), 1u);

  // With the service stopped the next load can only succeed from mapscached.json. Clearing the
  // flag makes loadFails wait for a new publish, which again sends both notifications.
  service->stop();
  posted.clear();
  delegate->setMapsCatalogDownloaded(false);
  EXPECT_FALSE(loadFails());
  EXPECT_EQ(posted.size(), 2u);
  EXPECT_TRUE(delegate->mapsCatalogDownloaded());
}

TEST_F(MapCatalogTest, AnswersThatAreNotACatalogLeaveNothingBehind) {
  // 17u << 20 is 17 × 1,048,576 = 17,825,792 bytes: an opening brace followed only by spaces.
  std::string big(17u << 20, ' ');
  big.front() = '{';
  const struct {
    const char* name;
    standin::MapDataScript script;
  } cases[] = {
      {"500", standin::MapDataScript::failure(500)},
      {"404", standin::MapDataScript::failure(404)},
      {"HTML page", standin::MapDataScript::bytes("<html><body>oops</body></html>")},
      {"empty body", standin::MapDataScript::empty()},
      {"cut JSON", standin::MapDataScript::bytes("{")},
      {"array", standin::MapDataScript::bytes("[]")},
      {"string", standin::MapDataScript::bytes("\"packages\"")},
      {"no packages", standin::MapDataScript::bytes("{\"items\":[]}")},
      {"17 MiB", standin::MapDataScript::bytes(big)},
      {"cut mid-transfer", standin::MapDataScript::bytes(served()).closeAfter(100)},
      {"invalid UTF-8", standin::MapDataScript::bytes("{\"packages\":[],\"x\":\"\xff\xfe\"}")},
  };
  for (const auto& c : cases) {
    // Each script answers one request for the catalog path. After each failure nothing is posted,
    // no cache file exists and the flag stays false.
    service->script(kCatalogPath, c.script, 1);
    posted.clear();
    EXPECT_TRUE(loadFails()) << c.name;
    EXPECT_TRUE(posted.empty()) << c.name;
    EXPECT_FALSE(fs::exists(cached())) << c.name;
    EXPECT_FALSE(delegate->mapsCatalogDownloaded()) << c.name;
  }
  // The next load asks again.
  EXPECT_FALSE(loadFails());
  // The scripted answers are used up, so this load receives the published catalog, and the cache
  // now matches it.
  EXPECT_EQ(readFile(cached()), served());
}

TEST_F(MapCatalogTest, BrokenCachedAndOlderFiles) {
  // A cache holding unreadable bytes, or no bytes at all, does not stop the load from succeeding,
  // and the cache is replaced by the served bytes.
  for (const char* bytes : {"garbage", ""}) {
    fs::create_directories(cached().parent_path());
    std::ofstream(cached(), std::ios::binary) << bytes;
    delegate->setMapsCatalogDownloaded(false);
    EXPECT_FALSE(loadFails());
    EXPECT_EQ(readFile(cached()), served()) << "cached \"" << bytes << "\"";
  }
  // Older custom maps that cannot be read publish an empty catalog.
  loader->setUseOlderCustomMaps(true);
  // The first case writes nothing and leaves the maps file as it is. The next two write unreadable
  // bytes and then an empty JSON array. Each load still succeeds with both notifications, but the
  // catalog it publishes has no "monaco" package.
  for (const char* bytes : {"", "garbage", "[]"}) {
    if (*bytes != '\0') {
      std::ofstream(api->pathToMapsFile(), std::ios::binary) << bytes;
    }
    delegate->setMapsCatalogDownloaded(false);
    posted.clear();
    EXPECT_FALSE(loadFails());
    EXPECT_EQ(posted.size(), 2u);
    ASSERT_NE(delegate->tsMapsObject(), nullptr);
    EXPECT_EQ(delegate->tsMapsObject()->packageForCode("monaco"), nullptr);
  }
}

// The versioning manager as the version rules see it.
class RecordedVersions : public MapVersionSource {
 public:
  // The test sets these fields directly between calls. updates records each version passed to
  // updateToVersion, in call order.
  std::string current = "0";
  std::vector<std::string> available;
  std::vector<std::string> updates;
  std::string currentMapVersion() const override { return current; }
  std::vector<std::string> availableMapVersions() const override { return available; }
  void updateToVersion(const std::string& version) override { updates.push_back(version); }
};

TEST_F(MapCatalogTest, VersionRules) {
  // Shared, so the api can hold it while the test keeps changing its fields.
  auto versions = std::make_shared<RecordedVersions>();
  api->setMapVersionSource(versions);
  // An empty version, "0" and "20150413" count as no older version present, and "20140101" counts
  // as older.
  for (const auto& [current, older] :
       std::vector<std::pair<std::string, bool>>{{"", false}, {"0", false}, {"20150413", false},
                                                 {"20140101", true}}) {
    versions->current = current;
    EXPECT_EQ(api->mapsCheckOlderVersionPresent(), older) << current;
  }
  const struct {
    std::string current;
    std::vector<std::string> available;
    bool updates;
  } cases[] = {{"20140101", {"20160101", "20150413"}, true},
               {"9", {"20150413"}, true},
               {"20150413", {"20150413"}, false},
               {"20160101", {"20160101", "20150413"}, false},
               {"20140101", {"20160101"}, false}};
  // Each case starts with updates empty. The only update ever expected is to "20150413", and only
  // when the current version is older than it or is "9" and "20150413" is available. A current
  // version equal to or newer than "20150413", or a list without it, gives no update.
  for (const auto& c : cases) {
    versions->current = c.current;
    versions->available = c.available;
    versions->updates.clear();
    api->mapsForceUpdate();
    EXPECT_EQ(versions->updates,
              c.updates ? std::vector<std::string>{"20150413"} : std::vector<std::string>{})
        << c.current;
  }
}

}  // namespace
