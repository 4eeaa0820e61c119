/*
 * Tests the queries a DataManager answers once a city guide is open: spot lists per activity,
 * sorting by distance, lookup by cmsid, counts, derived spot values, the activities resource and
 * how out-of-range positions are read. Most tests first call openFixtureGuide, which imports the
 * fixture spots for monaco, registers that city and switches to it. Without that step the store
 * answers no value. titles() reduces a spot list to its titles so that orders can be compared, and
 * activity() builds the minimal activity dictionary the queries take, which holds only an id.
 */
#include <cmath>
#include <limits>

#include "tests/app/core/StoreFixture.h"

using platform::PlistDictionary;

namespace {

std::vector<std::string> titles(const std::vector<Spot>& spots) {
  std::vector<std::string> out;
  for (const auto& spot : spots) {
    out.push_back(spot.title());
  }
  return out;
}

Activity activity(const char* id) {
  return PlistDictionary{{"id", id}};
}

class SpotQueries : public StoreFixture {};

}  // namespace

TEST_F(SpotQueries, NoOpenGuideAnswersNone) {
  // With no open guide, the list queries return no value at all rather than an empty list, while
  // favorites give an empty vector.
  EXPECT_FALSE(store->spotsForActivity(activity("0")));
  EXPECT_FALSE(store->spotsNear(std::nullopt, activity("0")));
  EXPECT_TRUE(store->favoritesForActivity(activity("0")).empty());
}

TEST_F(SpotQueries, ActivityListsAreFilteredAndInByteOrder) {
  openFixtureGuide();
  // Activity "0" lists every spot. Titles sort by raw bytes: uppercase comes before lowercase, and
  // the title that begins with a byte above the ASCII range comes last.
  EXPECT_EQ(titles(*store->spotsForActivity(activity("0"))),
            (std::vector<std::string>{"Bar", "Zebra", "apple", "\xC3\x84pfel"}));
  EXPECT_EQ(titles(*store->spotsForActivity(activity("3"))),
            (std::vector<std::string>{"Bar", "apple"}));
  EXPECT_EQ(titles(*store->spotsForActivity(activity("12"))), (std::vector<std::string>{"Bar"}));
  // An activity dictionary without an id gives an empty list, not no value.
  EXPECT_TRUE(store->spotsForActivity(PlistDictionary{{"name", "No id"}})->empty());
}

TEST_F(SpotQueries, NearbyUsesSinglePrecisionPositions) {
  openFixtureGuide();
  const auto near = *store->spotsNear(platform::Location{43.7484, 7.4246}, activity("0"));
  ASSERT_EQ(near.size(), 4u);
  for (std::size_t i = 1; i < near.size(); ++i) {
    // Results come sorted by ascending distance.
    EXPECT_LE(near[i - 1].distance(), near[i].distance());
  }
  const auto bar = std::find_if(near.begin(), near.end(),
                                [](const Spot& spot) { return spot.title() == "Bar"; });
  ASSERT_NE(bar, near.end());
  // The expected value follows the float-narrowed positions named in the test, within a tolerance
  // of 0.001.
  EXPECT_NEAR(bar->distance(), 1112.006, 0.001);

  const auto unknown = *store->spotsNear(std::nullopt, activity("0"));
  EXPECT_EQ(unknown.size(), 4u);
  for (const auto& spot : unknown) {
    // With no location, every distance is the largest finite double, so all spots tie.
    EXPECT_EQ(spot.distance(), 1.7976931348623157e308);
  }
}

TEST_F(SpotQueries, LookupByIdIsExactMatchOnly) {
  openFixtureGuide();
  const auto found = store->objectWithCMSID("1012");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->title(), "Bar");
  // Two lookups of one id compare equal, because a row maps to one object within a context.
  EXPECT_EQ(*found, *store->objectWithCMSID("1012")) << "a row is one object in a context";
  // LIKE and glob wildcards, the empty id and a trailing space must all miss, so only an exact id
  // matches.
  for (const char* pattern : {"%012", "10_2", "*012", "10?2", "", "1012 "}) {
    EXPECT_FALSE(store->objectWithCMSID(pattern)) << pattern;
  }
}

TEST_F(SpotQueries, CountingAnotherCityLeavesTheOpenGuide) {
  openFixtureGuide();
  ASSERT_FALSE(store->importDataFromArray({PlistDictionary{{"id", "77"}, {"title", "Gravensteen"}}},
                                          "ghent"));
  const auto ghent = city("ghent");
  // Counting another city's store gives 1, and a null city gives 0, while the open monaco guide
  // still lists its four spots.
  EXPECT_EQ(store->countSpotsForCity(&ghent), 1u);
  EXPECT_EQ(store->countSpotsForCity(nullptr), 0u);
  EXPECT_EQ(store->spotsForActivity(activity("0"))->size(), 4u);
  EXPECT_EQ(store->countObjectsInDB("Spot"), 4u);
  // A name that is not an entity counts 0, including SQLite's own catalog table and a name
  // carrying a quote and a comment marker.
  EXPECT_EQ(store->countObjectsInDB("sqlite_master"), 0u);
  EXPECT_EQ(store->countObjectsInDB("Spot\" --"), 0u);
}

TEST_F(SpotQueries, DerivedSpotValues) {
  openFixtureGuide();
  struct Case {
    const char* id;
    const char* price;
    const char* website;
  } cases[] = {
      {"1012", "Free", "example.org/guide"},
      {"1", "Main course \xE2\x82\xAC 10-20", ""},
      {"2", "Ice cream \xC2\xA3 5", ""},
      {"3", "Free", "https://example.com"},
  };
  // A spot without a website gives an empty websiteString.
  for (const auto& c : cases) {
    const auto spot = store->objectWithCMSID(c.id);
    ASSERT_TRUE(spot) << c.id;
    EXPECT_EQ(spot->priceString(), c.price) << c.id;
    EXPECT_EQ(spot->websiteString(), c.website) << c.id;
  }
  EXPECT_TRUE(store->objectWithCMSID("1012")->isRestaurant());
  EXPECT_FALSE(store->objectWithCMSID("1")->isRestaurant());
  const auto location = store->objectWithCMSID("1012")->locationObject();
  // The latitude comes back as the float value widened to double, not as the stored double.
  EXPECT_EQ(location.latitude, static_cast<double>(43.7384f));
  EXPECT_EQ(std::get<std::string>(store->objectWithCMSID("1012")->value("subtitle")), "Cocktails");
}

TEST_F(SpotQueries, ActivitiesResource) {
  // The activities come from the bundle, so no guide needs to be open.
  const auto all = store->allActivities();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(store->activityAfterActivity(all[0]), all[1]);
  // The neighbour lookups give no value past either end of the list and for an id that is not in
  // it.
  EXPECT_FALSE(store->activityAfterActivity(all[3]));
  EXPECT_FALSE(store->activityBeforeActivity(all[0]));
  EXPECT_EQ(store->activityBeforeActivity(all[2]), all[1]);
  EXPECT_FALSE(store->activityAfterActivity(activity("99")));
  EXPECT_EQ(DataManager::nameForActivity(all[1]), "Stay");
  EXPECT_EQ(store->activityWithName("Twelve"), all[2]);
  EXPECT_FALSE(store->activityWithName("Nothing"));
  // Colors are RGBA in the range 0 to 1; the transparent variant keeps the RGB and sets alpha to
  // 0.7.
  EXPECT_EQ(DataManager::colorForActivity(all[0]), (ActivityColor{1, 128 / 255.0, 0, 1}));
  EXPECT_EQ(DataManager::transparentColorForActivity(all[0]),
            (ActivityColor{1, 128 / 255.0, 0, 0.7}));
  EXPECT_EQ(DataManager::colorForActivity(all[1]), (ActivityColor{0, 1, 0, 1}));
  EXPECT_EQ(DataManager::colorForActivity(all[2]), (ActivityColor{0, 0, 0, 1}));
}

TEST_F(SpotQueries, MissingActivitiesResourceGivesNoActivities) {
  ScratchFolder emptyBundle;
  // A bundle without the activities resource yields an empty list rather than an error.
  makeStore(emptyBundle.path());
  EXPECT_TRUE(store->allActivities().empty());
}

// Positions from outside the store never leave float's range or reach a distance as NaN:
// a coordinate that is not finite or beyond ±90 / ±180 reads as 0, the others narrowed.
TEST_F(SpotQueries, PositionsOutsideTheirRangeReadAsZero) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* id;
    platform::PlistValue latitude;
    platform::PlistValue longitude;
    double expectedLatitude;
    double expectedLongitude;
  } cases[] = {
      {"1", 43.7384, 7.4246, static_cast<double>(43.7384f), static_cast<double>(7.4246f)},
      {"2", 1e300, -1e300, 0, 0},
      {"3", 90.0, -180.0, 90, -180},
      {"4", 90.5, 180.5, 0, 0},
      {"5", "abc", "1e300", 0, 0},
      {"6", kNaN, kInfinity, 0, 0},
  };
  // The cases cover one rule each: in-range values are narrowed to float; exactly ±90 and ±180 are
  // kept; and values just past a bound, huge values, non-numeric text, NaN and infinity all read
  // as 0.
  platform::PlistArray records;
  for (const auto& c : cases) {
    records.push_back(PlistDictionary{{"id", c.id},
                                      {"title", c.id},
                                      {"activity", "[0]"},
                                      {"latitude", c.latitude},
                                      {"longitude", c.longitude}});
  }
  // Record 7 has no position at all and also reads as (0, 0).
  records.push_back(PlistDictionary{{"id", "7"}, {"title", "7"}, {"activity", "[0]"}});
  ASSERT_FALSE(store->importDataFromArray(records, "monaco"));
  store->registerCity(city("monaco"));
  ASSERT_FALSE(store->switchToCity("monaco"));
  for (const auto& c : cases) {
    const auto spot = store->objectWithCMSID(c.id);
    ASSERT_TRUE(spot) << c.id;
    EXPECT_EQ(spot->locationObject(), (platform::Location{c.expectedLatitude, c.expectedLongitude}))
        << c.id;
  }
  EXPECT_EQ(store->objectWithCMSID("7")->locationObject(), (platform::Location{0, 0}));
  // A value stored as it came, past the import's own checks.
  auto stored = *store->objectWithCMSID("1");
  for (const double value : {kNaN, kInfinity, -kInfinity, 1e300}) {
    stored.object()->setValue("latitude", value);
    stored.object()->setValue("longitude", value);
    EXPECT_EQ(stored.locationObject(), (platform::Location{0, 0})) << value;
    stored.updateDistanceTo(platform::Location{43.7384, 7.4246});
    // The distance stays finite even with NaN or infinite coordinates stored.
    EXPECT_TRUE(std::isfinite(stored.distance())) << value;
  }
}
