// Download items built from the hand-written catalog, their addresses, their stored JSON
// form and how that form reads back, hostile forms included.

#include "maptools/download/TSTDownloadObjectHelper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "maptools/catalog/TSTMapsObject.h"
#include "maptools/download/TSTKVCClasses.h"
#include "platform/json/JsonValue.h"
#include "tests/maptools/download/RecordingKit.h"

namespace {

namespace fs = std::filesystem;
using platform::PlistDictionary;
using platform::PlistValue;
using Item = std::shared_ptr<TSTDownloadObjectHelper>;

// Reads the whole file as bytes. A missing file gives an empty string, because the failed stream
// yields an empty range.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path sourceDir() {
  // The data paths are resolved under YPK_SOURCE_DIR, or under the current directory when it is
  // unset.
  const char* dir = std::getenv("YPK_SOURCE_DIR");
  return dir == nullptr ? fs::path(".") : fs::path(dir);
}

class ItemsTest : public ::testing::Test {
 protected:
  // Each test gets the hand-written catalog and a newly constructed RecordingKit attached as the
  // package kit. TearDown detaches it so that no later test sees it.
  void SetUp() override {
    catalog = TSTMapsObject::convertFromJSON(
        readFile(sourceDir() / "tests/maptools/catalog/data/catalog.json"));
    TSTPackageKit::attach(kit);
  }
  void TearDown() override { TSTPackageKit::attach(nullptr); }

  Item item(const std::string& code) const {
    return TSTDownloadObjectHelper::downloadObjectHelperWithTSTPackage(
        catalog->packageForCode(code));
  }

  // Gives an empty dictionary when the text fails to parse or its top level is not an object.
  // Lookups with at() then throw, and the test reports a failure instead of dereferencing null.
  static PlistDictionary dictionaryOf(const std::string& json) {
    const auto parsed = platform::parseJson(json);
    const auto* dictionary = parsed ? parsed->get<PlistDictionary>() : nullptr;
    return dictionary != nullptr ? *dictionary : PlistDictionary{};
  }

  std::shared_ptr<TSTMapsObject> catalog;
  // Created with each fixture, so infoRequests starts empty in every test.
  std::shared_ptr<RecordingKit> kit = std::make_shared<RecordingKit>();
};

TEST_F(ItemsTest, AnItemTakesItsPackagesNamesSizesLinksAndFlags) {
  const Item country = item("C1");
  ASSERT_NE(country, nullptr);
  EXPECT_EQ(country->getCode(), "C1");
  EXPECT_EQ(country->details()->parentCode(), "EU");
  EXPECT_EQ(country->name("fr"), "Pays un");
  EXPECT_EQ(country->isInstalled(), 0);
  EXPECT_EQ(country->type(), TSTPackageTypeCountry);
  EXPECT_EQ(country->downloadType(), TSTDownloadTypeMapPackage);
  EXPECT_EQ(country->package(), catalog->packageForCode(std::string("C1")));
  EXPECT_FALSE(country->isCustom());
  EXPECT_EQ(country->details()->sizeMap(), 300);
  EXPECT_EQ(country->details()->sizeNB(), 200);
  // The texture size is the compressed 40, while the unzipped size is 90.
  EXPECT_EQ(country->details()->sizeTexture(), 40) << "the big file's size";
  EXPECT_EQ(country->details()->unzipSizeTexture(), 90);
  // The total adds the map, archive and compressed texture sizes: 300 + 200 + 40 = 540.
  EXPECT_EQ(country->getTotalSize(), 300 + 200 + 40);
  const auto state = country->details()->downloadState();
  EXPECT_FALSE(state->bTsmDownloaded() || state->bNBDownloaded() || state->bTexturesDownloaded() ||
               state->bNBUnzipped());

  // No texture and no archive count as downloaded and unzipped from the start.
  const Item city = item("a");
  EXPECT_EQ(city->details()->sizeMap(), std::nullopt);
  EXPECT_EQ(city->details()->sizeNB(), 500);
  const auto flags = city->details()->downloadState();
  EXPECT_TRUE(flags->bTexturesDownloaded() && flags->bNBDownloaded() && flags->bNBUnzipped());
  EXPECT_FALSE(flags->bTsmDownloaded());
  EXPECT_EQ(city->name_en(), "A, later") << "the later name of a language wins";
  EXPECT_EQ(city->mapRegionHelperNameForCurrentLanguage(), "A, later");
  EXPECT_EQ(city->name("de"), "A auf Deutsch");
  // The texture, archive and unzip flags are already true, so the map flag alone decides whether
  // the item has finished.
  EXPECT_FALSE(city->finishedDownloading());
  flags->setBTsmDownloaded(true);
  EXPECT_TRUE(city->finishedDownloading() && city->isFullyDownloaded());
  EXPECT_NE(city->description().find("A, later"), std::string::npos);

  // A null package gives no item.
  EXPECT_EQ(TSTDownloadObjectHelper::downloadObjectHelperWithTSTPackage(nullptr), nullptr);
  // Two helpers for the same code compare equal; different codes compare unequal.
  EXPECT_EQ(item("a")->compare(*item("a")), 0);
  EXPECT_NE(item("a")->compare(*item("b")), 0);
}

TEST_F(ItemsTest, KindsOfDownloadAnswerTheirOwnTotalsAndFlags) {
  const Item guide = item("C1");
  guide->setDownloadType(TSTDownloadTypeTravelGuidePackage);
  // A travel guide totals 0 and is never finished or fully downloaded, yet counts as unzipped.
  // Switching to a voice package turns unzipped to false.
  EXPECT_EQ(guide->getTotalSize(), 0);
  EXPECT_FALSE(guide->finishedDownloading());
  EXPECT_FALSE(guide->isFullyDownloaded());
  EXPECT_TRUE(guide->isFullyUnzipped());
  guide->setDownloadType(TSTDownloadTypeVoicePackage);
  EXPECT_FALSE(guide->isFullyUnzipped());

  const Item country = item("C1");
  // File types 3, 4 and 9 get neither a link nor an address, and the check for 521 shows the kit
  // is never asked about them. Types 0, 1 and 2 all have links.
  for (const std::uint32_t type : {3u, 4u, 9u}) {
    EXPECT_FALSE(TSTDownloadObjectHelper::linkAvailableForDownloadHelper(*country, type));
    EXPECT_EQ(TSTDownloadObjectHelper::downloadHelper(*country, type), std::nullopt);
  }
  EXPECT_TRUE(kit->infoRequests.empty()) << "no address is asked for those kinds";
  for (const std::uint32_t type : {0u, 1u, 2u}) {
    EXPECT_TRUE(TSTDownloadObjectHelper::linkAvailableForDownloadHelper(*country, type));
  }
  // Each address is the kit prefix, then /package/, the file's path, and the kit query.
  EXPECT_EQ(TSTDownloadObjectHelper::downloadHelper(*country, TSTFileTypeMap),
            std::string(RecordingKit::kPrefix) + "/package/C1.tsm" + RecordingKit::kQuery);
  EXPECT_EQ(TSTDownloadObjectHelper::downloadHelper(*country, TSTFileTypeTextures),
            std::string(RecordingKit::kPrefix) + "/package/textures/C1.txg" + RecordingKit::kQuery);
  // City "a" has no texture, so it has no texture link.
  EXPECT_FALSE(TSTDownloadObjectHelper::linkAvailableForDownloadHelper(*item("a"),
                                                                       TSTFileTypeTextures));
}

// Custom packages live under "custom-packages": only whole "package" segments of the path
// change, never the host, the file name or the query.
TEST_F(ItemsTest, CustomPackagesGetCustomAddresses) {
  EXPECT_TRUE(item("b")->isCustom());
  EXPECT_FALSE(item("C1")->isCustom());
  EXPECT_FALSE(item("S1")->isCustom()) << "no file";
  const Item custom = item("packageX");
  ASSERT_TRUE(custom->isCustom());
  const std::string prefix = std::string(RecordingKit::kPrefix);
  const auto info =
      TSTDownloadObjectHelper::formattedMapPackageDownloadInfoForCountryCode("packageX", *custom);
  EXPECT_EQ(info->mapURL(), "http://maps.test/vxemaps/versioned/full/v1/20150413/custom-packages/"
                            "packageX.tsm?osName=package&uid=package");
  EXPECT_EQ(info->textureURL(), "http://maps.test/vxemaps/versioned/full/v1/20150413/"
                                "custom-packages/textures/packageX.txg?osName=package&uid=package");
  EXPECT_EQ(info->namebrowserFilesURL(),
            "http://maps.test/vxemaps/versioned/full/v1/20150413/custom-packages/nb_files/"
            "packageX.zip?osName=package&uid=package");
  // A package that is not custom keeps the plain /package/ address.
  EXPECT_EQ(TSTDownloadObjectHelper::downloadHelper(*item("C1"), TSTFileTypeMap),
            prefix + "/package/C1.tsm" + RecordingKit::kQuery);
}

// The stored form: every name field (empty when it holds nothing), sizes as numbers or
// "", flags as 0 and 1, no package. Read back, texts stay "" and sizes count "" as 0.
TEST_F(ItemsTest, TheStoredFormWritesEmptyFieldsAndReadsThemBack) {
  const Item city = item("a");
  const std::string json = city->objectToJson();
  const PlistDictionary stored = dictionaryOf(json);
  // The 19 keys here match the 19 entries in the property table checked at 644.
  EXPECT_EQ(stored.size(), 19u);
  EXPECT_EQ(stored.at("name_fr"), PlistValue(""));
  EXPECT_EQ(stored.at("name_en"), PlistValue("A, later"));
  EXPECT_EQ(stored.at("isInstalled"), PlistValue(0));
  EXPECT_EQ(stored.at("custom"), PlistValue(0));
  EXPECT_EQ(stored.count("package"), 0u);
  const auto& details = *stored.at("details").get<PlistDictionary>();
  // An absent size is written as "", while a known size stays a number.
  EXPECT_EQ(details.at("sizeMap"), PlistValue(""));
  EXPECT_EQ(details.at("sizeNB"), PlistValue(500));
  EXPECT_EQ(details.at("downloadURLTexture"), PlistValue(""));
  const auto& state = *details.at("downloadState").get<PlistDictionary>();
  EXPECT_EQ(state.at("bTsmDownloaded"), PlistValue(0));
  EXPECT_EQ(state.at("bNBUnzipped"), PlistValue(1));

  // Read back, "" counts as a size of 0, so the total is 0 + 500 + 0 = 500.
  const Item back = TSTDownloadObjectHelper::objectForJSON(json);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->name("fr"), "") << "not none";
  EXPECT_EQ(back->package(), nullptr);
  EXPECT_EQ(back->getTotalSize(), 500);
  EXPECT_EQ(back->details()->sizeMap(), 0);
  // The texture link was written as "" and reads back as text, so it counts as present.
  EXPECT_TRUE(TSTDownloadObjectHelper::linkAvailableForDownloadHelper(*back, TSTFileTypeTextures))
      << "an absent link reads back as present";
  EXPECT_TRUE(back->details()->downloadState()->bNBUnzipped());
  // One read and write cycle is stable: writing the read-back item again gives the same text.
  EXPECT_EQ(back->objectToJson(), TSTDownloadObjectHelper::objectForJSON(back->objectToJson())
                                      ->objectToJson());
}

TEST_F(ItemsTest, TheHandWrittenStoredFormReadsAsTyped) {
  const Item stored = TSTDownloadObjectHelper::objectForJSON(
      readFile(sourceDir() / "tests/maptools/download/data/stored-item.json"));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->getCode(), "monaco");
  EXPECT_EQ(stored->name_en(), "Monaco");
  EXPECT_EQ(stored->name("es"), "");
  EXPECT_EQ(stored->type(), TSTPackageTypeCity);
  EXPECT_EQ(stored->details()->parentCode(), "MC");
  EXPECT_EQ(stored->details()->sizeMap(), 425000);
  EXPECT_EQ(stored->details()->sizeTexture(), 0);
  // Given sizeMap 425000 and sizeTexture 0, a total of 425180 leaves 180 for the archive.
  EXPECT_EQ(stored->getTotalSize(), 425180);
  EXPECT_EQ(stored->details()->downloadURLNB(), "package/nb_files/monaco.zip");
  const auto state = stored->details()->downloadState();
  EXPECT_TRUE(state->bTsmDownloaded() && state->bTexturesDownloaded());
  EXPECT_FALSE(state->bNBDownloaded() || state->bNBUnzipped());
}

// Unknown keys are ignored; a value of the wrong kind, an empty object and null leave a
// property unset; JSON null and no text give no item; text that is no JSON an empty one.
TEST_F(ItemsTest, HostileStoredFormsLeavePropertiesUnset) {
  // No text, JSON null and a top-level array all give no item.
  EXPECT_EQ(TSTDownloadObjectHelper::objectForJSON(std::nullopt), nullptr);
  EXPECT_EQ(TSTDownloadObjectHelper::objectForJSON("null"), nullptr);
  EXPECT_EQ(TSTDownloadObjectHelper::objectForJSON("[1, 2]"), nullptr);
  const Item empty = TSTDownloadObjectHelper::objectForJSON("{not json");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->details(), nullptr);
  EXPECT_EQ(empty->name_en(), std::nullopt);

  // Each key here has a value of the wrong kind, or is one the reader skips. Together they show
  // which values are accepted, converted or left unset.
  const Item odd = TSTDownloadObjectHelper::objectForJSON(R"({
    "name_en": 7, "name_de": ["x"], "isInstalled": "yes", "type": 1e300, "downloadType": -1,
    "custom": "1", "unknown": {"a": 1}, "package": {"packageCode": "x"},
    "details": {"code": 5, "sizeMap": "12", "sizeNB": true, "sizeTexture": null,
                "downloadState": {}, "parentCode": "P"}})");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->name_en(), std::nullopt);
  EXPECT_EQ(odd->name("de"), std::nullopt);
  EXPECT_EQ(odd->isInstalled(), std::nullopt);
  // 1e300 does not fit the type, so it reads as 0. The downloadType of -1 likewise reads as 0u.
  EXPECT_EQ(odd->type(), 0) << "out of range";
  EXPECT_EQ(odd->downloadType(), 0u);
  // The string "1" does not set the custom flag, and the package key is never read.
  EXPECT_FALSE(odd->isCustom());
  EXPECT_EQ(odd->package(), nullptr);
  ASSERT_NE(odd->details(), nullptr);
  EXPECT_EQ(odd->details()->code(), std::nullopt);
  EXPECT_EQ(odd->details()->parentCode(), "P");
  EXPECT_EQ(odd->details()->sizeMap(), std::nullopt);
  // Boolean true is read as the size 1, whereas the string "12" leaves sizeMap unset.
  EXPECT_EQ(odd->details()->sizeNB(), 1);
  EXPECT_EQ(odd->details()->sizeTexture(), std::nullopt);
  EXPECT_EQ(odd->details()->downloadState(), nullptr) << "an empty object stays unset";
  EXPECT_FALSE(odd->isFullyDownloaded());
  // A details value that is an array leaves details unset.
  EXPECT_EQ(TSTDownloadObjectHelper::objectForJSON(R"({"details": []})")->details(), nullptr);
}

TEST_F(ItemsTest, PropertyTablesAndTheFixedClassRegistry) {
  const auto types =
      tstKVCClasses().getPropertiesAndTypesForClassName("TSTDownloadObjectHelper");
  // 19 stored properties. The type names are the strings the table reports, such as NSString,
  // NSNumber and BOOL.
  EXPECT_EQ(types.size(), 19u);
  EXPECT_EQ(types.at("name_pl"), "NSString");
  EXPECT_EQ(types.at("isInstalled"), "NSNumber");
  EXPECT_EQ(types.at("downloadType"), "NSNumber");
  EXPECT_EQ(types.at("custom"), "BOOL");
  EXPECT_EQ(types.at("details"), "TSTMapRegionDetailsHelper");
  EXPECT_EQ(KVCBaseObject::typeOfPropertyNamed(TSTMapRegionDetailsHelper::kvcClassInfo(),
                                               "downloadState"),
            "TSTMapDownloadState");
  EXPECT_EQ(KVCBaseObject::typeOfPropertyNamed(TSTMapDownloadState::kvcClassInfo(), "bNBUnzipped"),
            "BOOL");
  EXPECT_EQ(KVCBaseObject::typeOfPropertyNamed(TSTMapDownloadState::kvcClassInfo(), "package"),
            std::nullopt);
  EXPECT_TRUE(KVCBaseObject::hasPropertyNamed(TSTDownloadObjectHelper::kvcClassInfo(), "details"));
  // "details" is a property, but "package" is not a key of the helper, which matches its absence
  // from the stored form.
  EXPECT_FALSE(
      KVCBaseObject::hasPropertyForKVCKey(TSTDownloadObjectHelper::kvcClassInfo(), "package"));
  EXPECT_TRUE(KVCBaseObject::isPropertyTypeBasic("long long"));
  EXPECT_FALSE(KVCBaseObject::isPropertyTypeBasic("TSTMapDownloadState"));
  EXPECT_TRUE(KVCBaseObject::isPropertyTypeArray("NSMutableArray"));

  ASSERT_NE(tstKVCClasses().objectForPropertyKey("TSTMapDownloadState"), nullptr);
  EXPECT_EQ(tstKVCClasses().objectForPropertyKey("TSTMapDownloadState")->kvcClass().name,
            "TSTMapDownloadState");
  // The registry answers only for its own classes. Foreign classes, the base class, a path-like
  // name and the empty name give no object and no properties.
  for (const char* name : {"NSString", "TSTPackage", "KVCBaseObject", "../x", ""}) {
    EXPECT_EQ(tstKVCClasses().objectForPropertyKey(name), nullptr) << name;
    EXPECT_TRUE(tstKVCClasses().getPropertiesAndTypesForClassName(name).empty()) << name;
  }
}

TEST_F(ItemsTest, RequestParametersAreTheKitsWithABlankFreeSystemName) {
  // The five parameters all come from the attached kit, and the system name must contain no space.
  const auto parameters = TSTDownloadObjectHelper::urlAuthenticationHeaders();
  for (const char* key : {"osName", "osVer", "appName", "appVer", "uid"}) {
    EXPECT_EQ(parameters.count(key), 1u) << key;
  }
  EXPECT_EQ(parameters.at("osName").find(' '), std::string::npos);
  const std::string query = TSTDownloadObjectHelper::urlParameters();
  EXPECT_EQ(query.rfind("appName=", 0), 0u) << "keys sorted";
  // Keys come out sorted, and values are percent-encoded: {b: "x y", a: "&"} gives a=%26 first,
  // then b=x%20y.
  EXPECT_EQ(TSTDownloadObjectHelper::queryStringFromParameters({{"b", "x y"}, {"a", "&"}}),
            "a=%26&b=x%20y");
}

}  // namespace
