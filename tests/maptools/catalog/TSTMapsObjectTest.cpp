// The package catalog from a hand-written catalog, from hostile texts, and from the
// catalog the map compiler writes for the Monaco service tree.

#include "maptools/catalog/TSTMapsObject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a missing file gives an empty string, which parses to an empty
// catalog.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Falls back to the working directory when YPK_SOURCE_DIR is unset.
fs::path sourceDir() {
  const char* dir = std::getenv("YPK_SOURCE_DIR");
  return dir == nullptr ? fs::path(".") : fs::path(dir);
}

std::shared_ptr<TSTMapsObject> handWritten() {
  return TSTMapsObject::convertFromJSON(
      readFile(sourceDir() / "tests/maptools/catalog/data/catalog.json"));
}

// A package with no code appears as "?", so a missing code changes the list compared against
// instead of shortening it.
std::vector<std::string> codesOf(const std::vector<std::shared_ptr<TSTPackage>>& packages) {
  std::vector<std::string> codes;
  for (const auto& package : packages) {
    codes.push_back(package->packageCode().value_or("?"));
  }
  return codes;
}

TEST(TSTMapsObject, ReadsEveryTableOfTheHandWrittenCatalog) {
  const auto catalog = handWritten();
  // Version keys come back as text exactly as the catalog gives them.
  EXPECT_EQ(catalog->version(), "20150413");
  EXPECT_EQ(catalog->xmlVersion(), "1");
  // "../x" cannot name a folder and is left out; both packages "a" stay.
  EXPECT_EQ(codesOf(catalog->packages()),
            (std::vector<std::string>{"EU", "C1", "a", "b", "S1", "c", "a", "notype", "packageX"}));

  // packageForCode takes an optional code; the string is wrapped explicitly.
  const auto country = catalog->packageForCode(std::string("C1"));
  ASSERT_NE(country, nullptr);
  EXPECT_EQ(country->type(), TSTPackageTypeCountry);
  EXPECT_EQ(country->file(), "package/C1.tsm");
  EXPECT_EQ(country->tsmsize(), 300);
  EXPECT_EQ(country->size(), 500);
  EXPECT_EQ(country->unzipsize(), 900);
  EXPECT_EQ(country->nbzip(), "package/nb_files/C1.zip");
  ASSERT_NE(country->texture(), nullptr);
  EXPECT_EQ(country->texture()->file(), "package/textures/C1.txg");
  EXPECT_EQ(country->texture()->size(), 41);
  EXPECT_EQ(country->texture()->unzipsize(), 90);
  EXPECT_EQ(country->texture()->texturesbigfile(), "package/textures/C1big.txg");
  EXPECT_EQ(country->texture()->sizebigfile(), 40);
  ASSERT_NE(country->elevation(), nullptr);
  EXPECT_EQ(country->elevation()->file(), "package/elevation/C1.hgt");
  EXPECT_EQ(country->elevation()->unzipsize(), 8);
  ASSERT_NE(country->bbox(), nullptr);
  EXPECT_EQ(country->bbox()->longMin(), 1.5);
  EXPECT_EQ(country->bbox()->latMin(), 40.25);
  EXPECT_EQ(country->bbox()->latMax(), 41);
  EXPECT_EQ(country->nameForLanguageCode("fr"), "Pays un");
  // A language with no entry in the package gives nullopt, not an empty name.
  EXPECT_EQ(country->nameForLanguageCode("de"), std::nullopt);

  // The first package of a code wins; a missing type is 0; a number given as text reads.
  EXPECT_EQ(catalog->packageForCode(std::string("a"))->type(), TSTPackageTypeCity);
  // A missing type reads 0, which PackageTypeNamesAreExact shows is the country type.
  EXPECT_EQ(catalog->packageForCode(std::string("notype"))->type(), TSTPackageTypeCountry);
  EXPECT_EQ(catalog->packageForCode(std::string("c"))->type(), TSTPackageTypeCity);
  EXPECT_EQ(catalog->packageForCode(std::string("c"))->tsmsize(), 12);
  // A package without a texture key has no texture object.
  EXPECT_EQ(catalog->packageForCode(std::string("a"))->texture(), nullptr);
  // Code lookup is case-sensitive.
  EXPECT_EQ(catalog->packageForCode(std::string("A")), nullptr);
  EXPECT_EQ(catalog->packageForCode(std::nullopt), nullptr);
  // Only four cities are listed, so the second package coded "a" is not typed as a city.
  EXPECT_EQ(codesOf(catalog->packagesForType(TSTPackageTypeCity)),
            (std::vector<std::string>{"a", "b", "c", "packageX"}));
  EXPECT_TRUE(catalog->packagesForType(TSTPackageTypeRegion).size() == 1);
}

TEST(TSTMapsObject, TheWorldTreeLinksParentsAndChildrenInDocumentOrder) {
  auto catalog = handWritten();
  const auto country = catalog->packageForCode(std::string("C1"));
  // Cities first, then states; a code without a package is listed but not found.
  EXPECT_EQ(country->childCodes(), (std::vector<std::string>{"a", "b", "ghost", "S1"}));
  // "ghost" has no package, so childObjects drops it while childCodes keeps it.
  EXPECT_EQ(codesOf(country->childObjects()), (std::vector<std::string>{"a", "b", "S1"}));
  EXPECT_EQ(country->parentCode(), "EU");
  EXPECT_EQ(country->parentObject(), catalog->packageForCode(std::string("EU")));
  EXPECT_EQ(catalog->packageForCode(std::string("c"))->parentCode(), "S1");
  EXPECT_EQ(catalog->packageForCode(std::string("S1"))->childCodes(),
            std::vector<std::string>{"c"});
  EXPECT_EQ(catalog->packageForCode(std::string("EU"))->parentCode(), std::nullopt);
  EXPECT_EQ(catalog->packageForCode(std::string("EU"))->parentObject(), nullptr);
  EXPECT_EQ(catalog->packageForCode(std::string("notype"))->childCodes(), std::nullopt);
  EXPECT_TRUE(catalog->packageForCode(std::string("notype"))->childObjects().empty());

  // A package outlives its catalog, which then no longer answers for it.
  const auto kept = country;
  // The weak_ptr only observes, so the catalog ends when its last strong reference is reset.
  const std::weak_ptr<TSTMapsObject> gone = catalog;
  catalog.reset();
  // The catalog expiring while kept still lives shows that a package holds no strong reference
  // back to its catalog.
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(kept->packageCode(), "C1");
  // Once the catalog is gone, child and parent links resolve to nothing, even though the codes
  // remain.
  EXPECT_TRUE(kept->childObjects().empty());
  EXPECT_EQ(kept->parentObject(), nullptr);
}

// Without a "world" key the links are absent (nullopt), not empty.
TEST(TSTMapsObject, WithoutAWorldThereAreNoLinks) {
  const auto catalog = TSTMapsObject::convertFromJSON(
      R"({"packages": [{"packageCode": "a"}, {"packageCode": "b"}]})");
  for (const auto& package : catalog->packages()) {
    EXPECT_EQ(package->parentCode(), std::nullopt);
    EXPECT_EQ(package->childCodes(), std::nullopt);
  }
}

// Names must match exactly; "City" and the unknown "town" both fall back to 0, the same value as
// "country".
TEST(TSTMapsObject, PackageTypeNamesAreExact) {
  EXPECT_EQ(TSTPackage::packageTypeForString("country"), 0u);
  EXPECT_EQ(TSTPackage::packageTypeForString("city"), 1u);
  EXPECT_EQ(TSTPackage::packageTypeForString("continent"), 2u);
  EXPECT_EQ(TSTPackage::packageTypeForString("region"), 3u);
  EXPECT_EQ(TSTPackage::packageTypeForString("state"), 4u);
  EXPECT_EQ(TSTPackage::packageTypeForString("City"), 0u);
  EXPECT_EQ(TSTPackage::packageTypeForString("town"), 0u);
}

// Each text is malformed, has bytes outside text, has a top level that is no object, or nests 300
// deep; each one still yields a catalog, empty and without versions.
TEST(TSTMapsObject, TextsThatAreNoCatalogGiveAnEmptyOne) {
  for (const std::string& text :
       {std::string(), std::string("\xff{}"), std::string("{\"version\": \"\xc0\xaf\"}"),
        std::string("{"), std::string("[]"), std::string("\"text\""), std::string("null"),
        std::string("42"), std::string(300, '[') + std::string(300, ']'),
        R"({"packages": [{"packageCode": "a", "texture": )" + std::string(300, '[') +
            std::string(300, ']') + "}]}"}) {
    const auto catalog = TSTMapsObject::convertFromJSON(text);
    ASSERT_NE(catalog, nullptr);
    // Prints at most 40 characters of the text, so the 300-bracket cases stay readable.
    EXPECT_TRUE(catalog->packages().empty()) << text.substr(0, 40);
    EXPECT_EQ(catalog->version(), std::nullopt);
    EXPECT_EQ(catalog->xmlVersion(), std::nullopt);
  }
  // A "packages" object instead of a list gives no packages but keeps the version.
  const auto noList = TSTMapsObject::convertFromJSON(R"({"version": "7", "packages": {"a": 1}})");
  EXPECT_EQ(noList->version(), "7");
  EXPECT_TRUE(noList->packages().empty());
  // Only object entries whose packageCode is text become packages.
  const auto odd = TSTMapsObject::convertFromJSON(
      R"({"version": 5, "packages": [1, "x", null, [], {"packageCode": "ok"}, {"packageCode": 12}]})");
  EXPECT_EQ(odd->version(), std::nullopt) << "a text key holding a number holds no text";
  EXPECT_EQ(codesOf(odd->packages()), std::vector<std::string>{"ok"});
}

// Numbers follow the platform's text-number rule; values outside a field's range read 0.
TEST(TSTMapsObject, NumberKeysReadTextsBooleansAndOutOfRangeValuesSafely) {
  // Each value is spliced as a raw JSON literal into tsmsize, type and bbox.latMin at once.
  struct Case {
    const char* value;
    std::int64_t tsmsize;
    std::uint32_t type;
  };
  // Traces: "-1" gives tsmsize -1 but type 0, since the unsigned type cannot hold it; 4294967296
  // fits the 64-bit size but not the 32-bit type; "12.9" cuts to 12; " -7x" keeps its leading -7;
  // a 20-digit text stops at INT64_MAX; 1e300 gives 0.
  const std::vector<Case> cases = {
      {R"("12")", 12, 12}, {R"("")", 0, 0},      {"true", 1, 1},
      {"1e300", 0, 0},     {"-1", -1, 0},        {"4294967296", 4294967296, 0},
      {"12.9", 12, 12},    {R"(" -7x")", -7, 0}, {R"("99999999999999999999")", INT64_MAX, 0},
  };
  for (const Case& c : cases) {
    const std::string text = std::string(R"({"packages": [{"packageCode": "a", "tsmsize": )") +
                             c.value + R"(, "type": )" + c.value + R"(, "bbox": {"latMin": )" +
                             c.value + "}}]}";
    const auto catalog = TSTMapsObject::convertFromJSON(text);
    ASSERT_EQ(catalog->packages().size(), 1u) << c.value;
    const auto& package = catalog->packages()[0];
    EXPECT_EQ(package->tsmsize(), c.tsmsize) << c.value;
    EXPECT_EQ(package->type(), c.type) << c.value;
    // The bbox exists whenever the key holds an object, even when latMin reads 0.
    ASSERT_NE(package->bbox(), nullptr);
  }
  // Keys of the wrong JSON kind read as absent: a number for file, text for texture, an array for
  // bbox, an object for languages and a number for elevation.
  const auto wrongKinds = TSTMapsObject::convertFromJSON(
      R"({"packages": [{"packageCode": "a", "file": 12, "texture": "x", "bbox": [1],
          "languages": {"lngCode": "en"}, "elevation": 3}]})");
  const auto& package = wrongKinds->packages().at(0);
  EXPECT_EQ(package->file(), std::nullopt);
  EXPECT_EQ(package->texture(), nullptr);
  EXPECT_EQ(package->bbox(), nullptr);
  EXPECT_EQ(package->elevation(), nullptr);
  EXPECT_TRUE(package->languages().empty());
}

TEST(TSTMapsObject, TreeNodesOfWrongKindsAreSkippedAndCodesNamedTwiceKeepTheLastParent) {
  const auto catalog = TSTMapsObject::convertFromJSON(R"({
    "packages": [{"packageCode": "K"}, {"packageCode": "L"}, {"packageCode": "a"}],
    "world": {"continents": [
      "x", 5, {"continentCode": 3, "countries": "none"},
      {"continentCode": "E", "countries": [
        {"countryCode": "K", "cityCodes": [1, {"cityCode": 2}, {"cityCode": "a"}], "stateCodes": 7},
        {"countryCode": "L", "cityCodes": [{"cityCode": "a"}],
         "stateCodes": [5, {"stateCode": ["S"], "cityCodes": [{"cityCode": "a"}]}]}]}]}})");
  // Only {"cityCode": "a"} counts under K; the bare 1, the numeric cityCode and the numeric
  // stateCodes are skipped, and L lists no state because its stateCode is an array.
  EXPECT_EQ(catalog->packageForCode(std::string("K"))->childCodes(),
            std::vector<std::string>{"a"});
  EXPECT_EQ(catalog->packageForCode(std::string("L"))->childCodes(),
            std::vector<std::string>{"a"});
  // Both countries name "a", and the later one, L, becomes its parent.
  EXPECT_EQ(catalog->packageForCode(std::string("a"))->parentCode(), "L");
  // The continent entries that are text, a number, or carry a numeric code are skipped without
  // stopping E.
  EXPECT_EQ(catalog->packageForCode(std::string("K"))->parentCode(), "E");
}

// The catalog mapc writes for the Monaco service tree: sizes of the files it wrote, the
// package box, and the tree of its layout file.
TEST(TSTMapsObject, MonacoCatalogOfTheMapCompiler) {
  // The test needs the compiled service tree under YPK_DATA_DIR and fails at once without it.
  const char* data = std::getenv("YPK_DATA_DIR");
  ASSERT_NE(data, nullptr);
  const fs::path version = fs::path(data) / "mapservice/v1/20150413";
  const auto catalog = TSTMapsObject::convertFromJSON(readFile(version / "Maps.json"));
  EXPECT_EQ(catalog->version(), "20150413");
  EXPECT_EQ(catalog->xmlVersion(), "1");
  const auto monaco = catalog->packageForCode(std::string("monaco"));
  ASSERT_NE(monaco, nullptr);
  // Converts to int64 to match the type of the catalog's size fields.
  const auto sizeOf = [&](const char* file) {
    return static_cast<std::int64_t>(fs::file_size(version / "package" / file));
  };
  EXPECT_EQ(monaco->type(), TSTPackageTypeCity);
  EXPECT_EQ(monaco->file(), "package/monaco.tsm");
  EXPECT_EQ(monaco->nbzip(), "package/nb_files/monaco.zip");
  EXPECT_EQ(monaco->tsmsize(), sizeOf("monaco.tsm"));
  // size counts the map file plus the name-browser archive, so subtracting tsmsize leaves the
  // archive size.
  EXPECT_EQ(monaco->size() - monaco->tsmsize(), sizeOf("nb_files/monaco.zip"));
  // unzipsize is the map file plus the two name-browser files after unpacking.
  EXPECT_EQ(monaco->unzipsize(), sizeOf("monaco.tsm") + sizeOf("nb_files/monaco.vxi") +
                                     sizeOf("nb_files/monaco.vxi.dat"));
  ASSERT_NE(monaco->texture(), nullptr);
  EXPECT_EQ(monaco->texture()->file(), "package/textures/monaco.txg");
  // The big texture file is the same file as the texture itself here, and both sizes equal its
  // size on disk.
  EXPECT_EQ(monaco->texture()->texturesbigfile(), "package/textures/monaco.txg");
  EXPECT_EQ(monaco->texture()->sizebigfile(), sizeOf("textures/monaco.txg"));
  EXPECT_EQ(monaco->texture()->unzipsize(), sizeOf("textures/monaco.txg"));
  ASSERT_NE(monaco->bbox(), nullptr);
  EXPECT_DOUBLE_EQ(monaco->bbox()->longMin(), 7.349);
  EXPECT_DOUBLE_EQ(monaco->bbox()->latMin(), 43.71);
  EXPECT_DOUBLE_EQ(monaco->bbox()->longMax(), 7.491);
  EXPECT_DOUBLE_EQ(monaco->bbox()->latMax(), 43.77);
  for (const char* language : {"en", "fr", "de", "it"}) {
    EXPECT_EQ(monaco->nameForLanguageCode(language), "Monaco") << language;
  }
  EXPECT_EQ(monaco->parentCode(), "MC");
  // The parent country MC links back to monaco as its only child.
  EXPECT_EQ(codesOf(monaco->parentObject()->childObjects()), std::vector<std::string>{"monaco"});
  EXPECT_EQ(monaco->parentObject()->file(), std::nullopt) << "the country has no files";
  EXPECT_EQ(monaco->parentObject()->parentCode(), "EU");
  const auto strip = catalog->packageForCode(std::string("strip3"));
  ASSERT_NE(strip, nullptr);
  // strip3 has type 0 and no names, yet its map file size is still recorded.
  EXPECT_EQ(strip->type(), 0u);
  EXPECT_TRUE(strip->languages().empty());
  EXPECT_EQ(strip->tsmsize(), sizeOf("strip3.tsm"));
  // A code missing from the packages list has no package.
  EXPECT_EQ(catalog->packageForCode(std::string("laturbie")), nullptr);
}

}  // namespace
