/*
 * Checks TSMapUtils conversions from engine records (category data, search objects, advice and
 * place info) into the framework's value classes, and from an annotation back into a custom POI
 * record. Before each test, the fixture installs a four-entry category map through
 * setPOIDataMapForTesting. Every expected main category and texture below follows from that map.
 * After each test, the fixture resets the screen scale to 2.
 */
#include "TSMapsFramework/TSMaps/Common/bridge/TSMapUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "TSMapsFramework/TSMaps/Common/search/TSWikiTravelSearchResult.h"
#include "platform/ui/Screen.h"
#include "tests/TSMapsFramework/TSMaps/KitBundleFixture.h"

// Each test runs in a process of its own: the category tables are built once per process.
namespace {

// Builds one category entry with its id, main category and texture id, leaving the other fields at
// their defaults.
VXPOIData category(int32_t id, int32_t main, int32_t texture) {
  VXPOIData data;
  data.categoryId = id;
  data.mainCategory = main;
  data.textureId = texture;
  return data;
}

class TSMapUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Category 5 has main category 0, 12 and 13 share main category 1, and 14 has main category 2
    // with the largest possible texture id.
    TSMapUtils::setPOIDataMapForTesting({{5, category(5, 0, 1001)},
                                         {12, category(12, 1, 1005)},
                                         {13, category(13, 1, 1000)},
                                         {14, category(14, 2, INT_MAX)}});
  }
  // Restores scale 2 so that the next test starts from the same screen state.
  void TearDown() override { platform::Screen::main().setScale(2.0); }

  KitBundleFixture bundle;
};

TEST_F(TSMapUtilsTest, CategoryTablesFromTheEnginesMap) {
  // Categories are grouped by main category in ascending order. Category 5, whose main category is
  // 0, is missing from the dictionary.
  EXPECT_EQ(TSMapUtils::categoriesDictionary(),
            (std::map<int, std::vector<int>>{{1, {12, 13}}, {2, {14}}}));
  // Texture ids above 1000 lose 1000: 1005 gives 5 and 1001 gives 1, while 13's texture of exactly
  // 1000 stays 1000.
  EXPECT_EQ(TSMapUtils::mainCategoryForCategory(12)->textureID(), 5);
  EXPECT_EQ(TSMapUtils::mainCategoryForCategory(12)->mainCategory(), 1);
  EXPECT_EQ(TSMapUtils::mainCategoryForCategory(13)->textureID(), 1000);
  EXPECT_EQ(TSMapUtils::mainCategoryForCategory(5)->textureID(), 1);
  // INT_MAX - 1000 shows that the reduction subtracts without overflowing.
  EXPECT_EQ(TSMapUtils::mainCategoryForCategory(14)->textureID(), INT_MAX - 1000);
  // An id missing from the map gives null, not an empty object.
  EXPECT_EQ(TSMapUtils::mainCategoryForCategory(99), nullptr);
  // Main category 0 has no subcategories, so the result is nullopt. Category 5 still resolved
  // above with texture 1.
  EXPECT_EQ(TSMapUtils::subcategoriesForCategory(0), std::nullopt);
  EXPECT_EQ(TSMapUtils::subcategoriesForCategory(1), (std::vector<int>{12, 13}));
  // The sort type maps 1 to 1 and 2 to 0.
  EXPECT_EQ(TSMapUtils::sortSearchType(1), 1);
  EXPECT_EQ(TSMapUtils::sortSearchType(2), 0);
}

TEST_F(TSMapUtilsTest, ResultClassesAndCommonFields) {
  VXMapSearchObject record;
  record.type = 9;
  // 1 shifted left by 40 needs more than 32 bits, so the identifier must be carried as a 64-bit
  // value.
  record.id = 1ull << 40;
  // The name bytes must come back unchanged.
  record.name = "Caf\xc3\xa9 \xff";
  record.parents = {{0, 3, "Monaco"}, {1, 8, ""}};
  record.latitude = 43.73f;
  record.longitude = 7.42f;
  record.category = 12;
  record.packageCode = "monaco";
  record.childCount = 4;
  record.downloaded = 0;
  // The second argument, not record.type (here 9), picks the class: 3, 7 and 9 each give one of
  // the three subclasses, while 5 gives none of them.
  for (const auto& [type, expectedClass] : std::vector<std::pair<int, std::string>>{
           {3, "wiki"}, {5, "plain"}, {7, "trip"}, {9, "four"}}) {
    const auto result = TSMapUtils::searchResult(record, type);
    const bool wiki = dynamic_cast<TSWikiTravelSearchResult*>(result.get()) != nullptr;
    const bool trip = dynamic_cast<TSTripAdvisorSearchResult*>(result.get()) != nullptr;
    const bool four = dynamic_cast<TSFoursquareSearchResult*>(result.get()) != nullptr;
    EXPECT_EQ(wiki, expectedClass == "wiki") << type;
    EXPECT_EQ(trip, expectedClass == "trip") << type;
    EXPECT_EQ(four, expectedClass == "four") << type;
    EXPECT_EQ(result->name(), "Caf\xc3\xa9 \xff");
    EXPECT_EQ(result->identifier(), 1ull << 40);
    EXPECT_EQ(result->coordinate(), (platform::Location{43.73f, 7.42f}));
    // Category 12 maps to main category 1 and texture 1005, which is reduced to 5.
    EXPECT_EQ(result->mainCategory(), 1);
    EXPECT_EQ(result->textureID(), 5);
    EXPECT_EQ(result->offlinePackageCode(), "monaco");
    ASSERT_EQ(result->parentSearchResults().size(), 2u);
    EXPECT_EQ(result->parentSearchResults()[0]->name(), "Monaco");
    EXPECT_EQ(result->parentSearchResults()[1]->type(), 8);
  }
  // The static cast relies on type 3 giving that subclass, as the loop above showed.
  const auto travel =
      std::static_pointer_cast<TSWikiTravelSearchResult>(TSMapUtils::searchResult(record, 3));
  // The package code doubles as the package URL. A childCount of 4 and a downloaded value of 0
  // become the child count and false.
  EXPECT_EQ(travel->wikiTravelPackageURL(), "monaco");
  EXPECT_EQ(travel->numberOfChildren(), 4);
  EXPECT_FALSE(travel->isDowloaded());

  // Empty texts keep the defaults, but the package code is set even when empty; a
  // category outside the tables gives 0.
  VXMapSearchObject empty;
  empty.type = 9;
  empty.category = 77;
  const auto bare = TSMapUtils::searchResult(empty, 0);
  EXPECT_EQ(bare->name(), "");
  EXPECT_EQ(bare->offlinePackageCode(), "");
  EXPECT_EQ(bare->mainCategory(), 0);
  EXPECT_EQ(bare->textureID(), 0);
}

TEST_F(TSMapUtilsTest, OnlineDetailsOnlyOfTheirOwnProvider) {
  auto tripInfo = std::make_shared<VXExtraTripAdvisorInfo>();
  tripInfo->imageUrl = "http://img/1.jpg";
  tripInfo->ranking = "#1";
  tripInfo->rating = 4.5f;
  tripInfo->hotelClass = 3;
  tripInfo->url = "http://poi";
  VXMapSearchObject record;
  record.extraInfo = tripInfo;
  auto trip =
      std::static_pointer_cast<TSTripAdvisorSearchResult>(TSMapUtils::searchResult(record, 6));
  EXPECT_EQ(trip->thumbnailImageURL(), "http://img/1.jpg");
  // The single image URL fills both the thumbnail and the full image.
  EXPECT_EQ(trip->imageURL(), "http://img/1.jpg");
  EXPECT_EQ(trip->ranking(), "#1");
  // 4.5 is exact as a float, so it compares equal to the double 4.5.
  EXPECT_EQ(trip->rating(), 4.5);
  EXPECT_EQ(trip->poiClass(), 3);
  EXPECT_EQ(trip->poiUrl(), "http://poi");
  // The details carry no price, so it stays empty.
  EXPECT_EQ(trip->price(), "");
  // The other provider's details, or none, leave the details alone.
  auto four =
      std::static_pointer_cast<TSFoursquareSearchResult>(TSMapUtils::searchResult(record, 8));
  // Details of the other kind are ignored, so the venue id stays empty.
  EXPECT_EQ(four->resultId(), "");
  record.extraInfo = nullptr;
  // With no details at all, the result is built with empty fields.
  trip = std::static_pointer_cast<TSTripAdvisorSearchResult>(TSMapUtils::searchResult(record, 7));
  EXPECT_EQ(trip->imageURL(), "");

  auto fourInfo = std::make_shared<VXExtraFoursquareInfo>();
  fourInfo->venueId = "v1";
  fourInfo->tipCount = 3;
  // Each picture gives a width, a height and a URL. A picture with an empty URL is still kept.
  fourInfo->pictures = {{100, 80, "http://p/1"}, {50, 50, ""}};
  fourInfo->tags = {"coffee", "", "wifi"};
  fourInfo->phone = "+377";
  record.extraInfo = fourInfo;
  four = std::static_pointer_cast<TSFoursquareSearchResult>(TSMapUtils::searchResult(record, 9));
  EXPECT_EQ(four->resultId(), "v1");
  EXPECT_EQ(four->tipCount(), 3);
  ASSERT_EQ(four->foursquareSearchPoiImageList().size(), 2u);
  EXPECT_EQ(four->foursquareSearchPoiImageList()[0]->imageSize(), (platform::Size{100, 80}));
  EXPECT_EQ(four->foursquareSearchPoiImageList()[0]->imageURL(), "http://p/1");
  EXPECT_EQ(four->foursquareSearchPoiImageList()[1]->imageURL(), "");
  // Empty tags are dropped, so three tags become two, while the empty image URL above was kept.
  EXPECT_EQ(four->foursquareSearchPoiTagList(), (std::vector<std::string>{"coffee", "wifi"}));
  EXPECT_EQ(four->phoneNumber(), "+377");
  // No website was given, so it stays empty.
  EXPECT_EQ(four->webSiteUrl(), "");
}

TEST_F(TSMapUtilsTest, RouteAdviceInstructionsAndLists) {
  VXAdviceInfoExport advice;
  advice.maneuverIndex = 4;
  advice.timeToDestination = 600;
  advice.distanceToManeuver = 120;
  advice.nextStreetName = "Boulevard Albert 1er";
  advice.audioTokens = {"turn.wav", "left.wav"};
  struct Case {
    const char* instruction;
    const char* expected;
  };
  // Each backslash-n in the engine text becomes a newline, the space after it is dropped, and the
  // first letter is capitalised. For example, 'turn left\\n now' becomes 'Turn left' and 'now' on
  // two lines. The fourth case comes back byte for byte, and an empty text stays empty.
  for (const Case& c : {Case{"turn left\\n now", "Turn left\nnow"}, Case{"\\n ", "\n"},
                        Case{"a\\n b\\n c", "A\nb\nc"},
                        Case{"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"}, Case{"", ""}}) {
    advice.audioText = c.instruction;
    const auto result = TSMapUtils::routeAdvice(advice);
    EXPECT_EQ(result->adviceInstruction(), c.expected) << c.instruction;
  }
  // This call uses the last audioText from the loop, the empty one. The numeric fields are copied
  // across as given.
  const auto result = TSMapUtils::routeAdvice(advice);
  EXPECT_EQ(result->adviceID(), 4);
  EXPECT_EQ(result->timeToDestination(), 600);
  EXPECT_EQ(result->distanceToAdvice(), 120);
  EXPECT_EQ(result->streetName(), "Boulevard Albert 1er");
  EXPECT_EQ(result->audioFilePlaylist(), (std::vector<std::string>{"turn.wav", "left.wav"}));
  // The converter sets destinationSide to 0, while a fresh route advice starts at -1.
  EXPECT_EQ(result->destinationSide(), 0);
}

TEST_F(TSMapUtilsTest, MapPlacesAndAnnotations) {
  VXMapPOIInfo place;
  place.categoryCode = 12;
  place.latitude = 43.7;
  place.longitude = 7.4;
  place.wikiArticles.english = "Monaco";
  place.wikiArticles.spanish = "M\xc3\xb3naco";
  place.parents = {{0, 0, "MC"}};
  const auto poi = TSMapUtils::mapPOI(place);
  // Category 12 gives texture 5, as in the search results.
  EXPECT_EQ(poi->textureID(), 5);
  EXPECT_EQ(poi->name(), "");
  EXPECT_EQ(poi->coordinate(), (platform::Location{43.7, 7.4}));
  EXPECT_EQ(poi->wikiTravelPOIDetails()->englishArticleName(), "Monaco");
  // Article names that were not set stay empty.
  EXPECT_EQ(poi->wikiTravelPOIDetails()->germanArticleName(), "");
  EXPECT_EQ(poi->wikiTravelPOIDetails()->spanishArticleName(), "M\xc3\xb3naco");
  EXPECT_EQ(poi->parentSearchResults().size(), 1u);

  // The anchor values checked below hold at scale 2, so the scale is set before converting.
  platform::Screen::main().setScale(2.0);
  auto annotation = TSAnnotation::annotation();
  annotation->setIdentifier(17);
  annotation->setAnnotationType(64);
  annotation->setOffset({2, 3});
  annotation->setMinZoomLevel(9);
  annotation->setAnnotationView(std::make_shared<TSAnnotationView>(nullptr, "pin"));
  VXCustomPOIInfo record = TSMapUtils::customPOIFromTSAnnotation(*annotation);
  EXPECT_EQ(record.id, 17);
  EXPECT_EQ(record.iconCode, 64);
  // An annotation with a view gives ownTexture 1; without one (below) it gives 0.
  EXPECT_EQ(record.ownTexture, 1);
  EXPECT_EQ(record.anchorX, 36);
  EXPECT_EQ(record.anchorY, 54);
  EXPECT_EQ(record.clusterClass, 5);
  EXPECT_EQ(record.minZoom, 9);
  // Fields the converter does not set keep defined start values.
  EXPECT_EQ(record.noCategoryIcon, 0);
  EXPECT_EQ(record.categoryCode, -1);
  EXPECT_EQ(record.x, 0.0);

  annotation->setAnnotationType(1);
  annotation->setAnnotationView(nullptr);
  annotation->setOffset({-20, 1});
  // Type 1, no view and a negative x offset change the anchors to 0 and 2.
  record = TSMapUtils::customPOIFromTSAnnotation(*annotation);
  EXPECT_EQ(record.anchorX, 0);
  EXPECT_EQ(record.anchorY, 2);
  EXPECT_EQ(record.ownTexture, 0);
}

}  // namespace
