/*
 * Tests the per-city favourites list, stored as a plist array of CMS ids in
 * documents/monaco/monacofavorites.plist. The file is created by a switch, rewritten by each
 * favorite and unfavorite, and matched against spots to answer favoritesForActivity. Further tests
 * cover a file that cannot be opened, a file that is not an array, and array elements that are not
 * text.
 */
#include "platform/plist/PlistFile.h"
#include "tests/app/core/StoreFixture.h"
#include "tests/support/NoFreeDescriptors.h"

using platform::PlistArray;
using platform::PlistDictionary;

namespace {

class Favorites : public StoreFixture {
 protected:
  // The favourites file lives in the city folder, named by the city key plus "favorites.plist".
  std::filesystem::path file() const { return documents() / "monaco/monacofavorites.plist"; }
  std::optional<platform::PlistValue> stored() const { return platform::readPlistFile(file()); }
};

}  // namespace

TEST_F(Favorites, SwitchCreatesAnEmptyListAndChangesAreWritten) {
  openFixtureGuide();
  EXPECT_EQ(stored(), platform::PlistValue(PlistArray{}));
  const auto bar = *store->objectWithCMSID("1012");
  // Favouriting twice stores the id twice, but one unfavorite removes both copies.
  store->favorite(bar);
  store->favorite(bar);
  EXPECT_EQ(stored(), platform::PlistValue(PlistArray{"1012", "1012"}));
  EXPECT_TRUE(store->isFavorite(bar));
  store->unfavorite(bar);
  EXPECT_EQ(stored(), platform::PlistValue(PlistArray{}));
  EXPECT_FALSE(store->isFavorite(bar));
}

// The result comes back as apple, Bar, Zebra, not in the order the spots were favourited. Activity
// "0" returns every favourite, and "3" returns only its own spots.
TEST_F(Favorites, FavouritesFollowTheListAndSkipVanishedSpots) {
  openFixtureGuide();
  store->favorite(*store->objectWithCMSID("2"));
  store->favorite(*store->objectWithCMSID("1012"));
  store->favorite(*store->objectWithCMSID("1"));
  const PlistDictionary all{{"id", "0"}};
  auto titles = [&](const PlistDictionary& activity) {
    std::vector<std::string> out;
    for (const auto& spot : store->favoritesForActivity(activity)) {
      out.push_back(spot.title());
    }
    return out;
  };
  EXPECT_EQ(titles(all), (std::vector<std::string>{"apple", "Bar", "Zebra"}));
  EXPECT_EQ(titles(PlistDictionary{{"id", "3"}}), (std::vector<std::string>{"apple", "Bar"}));

  // Reimports the spots without "1012": the missing spot is skipped in results, while its id stays
  // in the stored list.
  auto records = readRecords(fixturesFolder() / "spots.json");
  records.erase(records.begin());  // the spot "1012"
  ASSERT_FALSE(store->importDataFromArray(records, "monaco"));
  EXPECT_EQ(titles(all), (std::vector<std::string>{"apple", "Zebra"}));
  EXPECT_EQ(stored(), platform::PlistValue(PlistArray{"2", "1012", "1"}));
}

// NoFreeDescriptors uses up the file descriptors, so loading and writing the list both fail for a
// while. The list is then left unloaded and the file untouched. The next favorite, once files open
// again, reloads and appends to the stored ids.
TEST_F(Favorites, AListThatCannotBeReadIsKeptAndChangesWaitUntilItCanBe) {
  store->registerCity(city("monaco"));
  ASSERT_FALSE(store->importDataFromArray(readRecords(fixturesFolder() / "spots.json"), "monaco"));
  std::filesystem::create_directories(documents() / "monaco");
  ASSERT_TRUE(platform::writePlistFile(file(), PlistArray{"2"}));
  ASSERT_FALSE(store->switchToCity("monaco"));
  const auto bar = *store->objectWithCMSID("1012");
  {
    // A passing failure to open the file: the list is neither emptied nor overwritten.
    NoFreeDescriptors noDescriptors;
    ASSERT_TRUE(noDescriptors.active());
    store->loadFavorites();
    store->favorite(bar);
  }
  EXPECT_FALSE(store->currentFavorites());
  EXPECT_EQ(stored(), platform::PlistValue(PlistArray{"2"}));
  // Once it can be read again, the next change starts from what it holds.
  store->favorite(bar);
  EXPECT_EQ(stored(), platform::PlistValue(PlistArray{"2", "1012"}));
}

// Covers text that is not a plist and a plist whose root is a dictionary. Switching gives an empty
// list in memory, and the file is moved aside under a name containing ".corrupt-" with its bytes
// intact. The next favorite writes a fresh array, and the log mentions the "favourites file".
TEST_F(Favorites, AFileThatIsNotAListIsMovedAsideAndReplacedAtTheNextChange) {
  store->registerCity(city("monaco"));
  ASSERT_FALSE(store->importDataFromArray(readRecords(fixturesFolder() / "spots.json"), "monaco"));
  for (const std::string& garbage :
       {std::string("not a plist"), std::string("<?xml version=\"1.0\"?><plist version=\"1.0\">"
                                                "<dict/></plist>")}) {
    std::ofstream(file(), std::ios::binary | std::ios::trunc) << garbage;
    ASSERT_FALSE(store->switchToCity("monaco"));
    ASSERT_TRUE(store->currentFavorites());
    EXPECT_TRUE(store->currentFavorites()->empty());
    store->favorite(*store->objectWithCMSID("1012"));
    EXPECT_EQ(stored(), platform::PlistValue(PlistArray{"1012"}));
    bool keptAside = false;
    for (const auto& entry : std::filesystem::directory_iterator(documents() / "monaco")) {
      keptAside = keptAside || (entry.path().filename().string().find(".corrupt-") !=
                                    std::string::npos &&
                                readFile(entry.path()) == garbage);
    }
    EXPECT_TRUE(keptAside) << garbage;
  }
  EXPECT_NE(readFile(documents() / "ypk.log").find("favourites file"), std::string::npos);
}

// Elements that are not text keep their place in the file and never match a spot, so only "1012"
// is found. A new id is appended after them.
TEST_F(Favorites, NonTextElementsAreKeptAndNeverMatch) {
  store->registerCity(city("monaco"));
  ASSERT_FALSE(store->importDataFromArray(readRecords(fixturesFolder() / "spots.json"), "monaco"));
  std::filesystem::create_directories(documents() / "monaco");
  ASSERT_TRUE(platform::writePlistFile(file(), PlistArray{7, "1012", PlistDictionary{}}));
  ASSERT_FALSE(store->switchToCity("monaco"));
  EXPECT_EQ(store->favoritesForActivity(PlistDictionary{{"id", "0"}}).size(), 1u);
  store->favorite(*store->objectWithCMSID("1"));
  EXPECT_EQ(stored(), platform::PlistValue(PlistArray{7, "1012", PlistDictionary{}, "1"}));
}
