/*
 * Tests how a store written under an earlier Spot model is opened, and the generic helpers that
 * insert or update objects by cmsid. writeEarlierStore builds a one-entity model that is the
 * current YPK model without the opening attribute, under a chosen model name. It then saves one
 * spot into a fresh file through its own coordinator and context. With the name YPKData, the store
 * opens with opening added as a NULL column and the row kept; under another name it is not used.
 * The GenericRecords test builds its own two-entity model to exercise lookup by cmsid,
 * relationships set by id, and the error cases.
 */
#include <sqlite3.h>

#include "app/core/GenericRecords.h"
#include "app/core/YPKDataModel.h"
#include "tests/app/core/StoreFixture.h"

using platform::AttributeKind;
using platform::PlistDictionary;

namespace {

// The spot model of an earlier release: no `opening`.
std::shared_ptr<const platform::ManagedObjectModel> earlierModel(const std::string& name) {
  std::vector<platform::AttributeDescription> attributes;
  const auto current = makeYPKDataModel();
  // Every current attribute except opening is copied, so the earlier model differs by that one
  // column.
  for (const auto& attribute : current->entity("Spot")->attributes()) {
    if (attribute.name != "opening") {
      attributes.push_back(attribute);
    }
  }
  return std::make_shared<platform::ManagedObjectModel>(
      name,
      std::vector<platform::EntityDescription>{platform::EntityDescription("Spot", attributes)});
}

void writeEarlierStore(const std::filesystem::path& file, const std::string& modelName) {
  std::filesystem::create_directories(file.parent_path());
  auto coordinator =
      std::make_shared<platform::PersistentStoreCoordinator>(earlierModel(modelName));
  // The store file must be added to the coordinator before anything can be saved into it.
  ASSERT_FALSE(coordinator->addStore(file));
  platform::ManagedObjectContext context(coordinator);
  auto spot = context.insertObject("Spot");
  spot->setValue("cmsid", std::string("5"));
  spot->setValue("title", std::string("Old"));
  spot->setValue("latitude", 43.7);
  // The save writes the single spot, with opening never set, to the file.
  ASSERT_FALSE(context.save());
}

class StoreMigration : public StoreFixture {
 protected:
  std::filesystem::path file() const { return documents() / "monaco/monacospots.sqlite"; }
};

}  // namespace

TEST_F(StoreMigration, EarlierStoreGainsTheNewColumnAndKeepsItsRows) {
  writeEarlierStore(file(), "YPKData");
  store->registerCity(city("monaco"));
  ASSERT_FALSE(store->switchToCity("monaco"));
  const auto spots = *store->spotsForActivity(PlistDictionary{{"id", "0"}});
  ASSERT_EQ(spots.size(), 1u);
  EXPECT_EQ(spots[0].title(), "Old");
  // Values written before the migration read back unchanged.
  EXPECT_EQ(spots[0].latitude(), 43.7);
  EXPECT_TRUE(platform::isAbsent(spots[0].value("opening")));

  sqlite3* db = nullptr;
  // The file itself is read to confirm that the added column holds NULL for the old row.
  ASSERT_EQ(sqlite3_open_v2(file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT opening IS NULL FROM \"Spot\"", -1, &statement, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(statement, 0), 1);
  sqlite3_finalize(statement);
  sqlite3_close_v2(db);
}

TEST_F(StoreMigration, StoreOfAnotherModelDoesNotOpen) {
  writeEarlierStore(file(), "OtherData");
  store->registerCity(city("monaco"));
  // Switching still reports success, but the store yields no spots and no lookup, and an import
  // into it fails.
  ASSERT_FALSE(store->switchToCity("monaco"));
  EXPECT_TRUE(store->spotsForActivity(PlistDictionary{{"id", "0"}})->empty());
  EXPECT_FALSE(store->objectWithCMSID("5"));
  EXPECT_TRUE(store->importDataFromArray({}, "monaco"));
}

TEST(GenericRecords, InsertOrUpdateByCmsidAndTheFacilityErrors) {
  ScratchFolder scratch;
  // Picker has a to-one relationship, home, and a to-many relationship, spots, both pointing to
  // Place.
  auto model = std::make_shared<platform::ManagedObjectModel>(
      "Records",
      std::vector<platform::EntityDescription>{
          platform::EntityDescription("Picker",
                                      {{"cmsid", AttributeKind::Text},
                                       {"name", AttributeKind::Text},
                                       {"joined", AttributeKind::Date}},
                                      {{"home", "Place", false}, {"spots", "Place", true}}),
          platform::EntityDescription("Place", {{"cmsid", AttributeKind::Text}})});
  auto coordinator = std::make_shared<platform::PersistentStoreCoordinator>(model);
  ASSERT_FALSE(coordinator->addStore(scratch / "r.sqlite"));
  platform::ManagedObjectContext context(coordinator);
  const auto& picker = *model->entity("Picker");
  const auto& place = *model->entity("Place");

  auto home = insertOrUpdateWithDictionary(place, PlistDictionary{{"cmsid", "9"}}, context);
  ASSERT_FALSE(context.save());
  // The key unknown is ignored. The RFC 1123 date is parsed to seconds since the Unix epoch,
  // 784111777, and home is resolved by looking up the Place with cmsid 9.
  auto first =
      insertOrUpdateWithDictionary(picker,
                                   PlistDictionary{{"cmsid", "12"},
                                                   {"name", "Ann"},
                                                   {"joined", "Sun, 06 Nov 1994 08:49:37 GMT"},
                                                   {"home", "9"},
                                                   {"unknown", "x"}},
                                   context);
  ASSERT_TRUE(first);
  EXPECT_EQ(std::get<double>(first->value("joined")), 784111777.0);
  EXPECT_EQ(first->relatedRowKey("home"), home->rowKey());
  ASSERT_FALSE(context.save());

  auto again = insertOrUpdateWithDictionary(picker,
                                            PlistDictionary{{"cmsid", "12"},
                                                            {"name", platform::PlistValue()},
                                                            {"joined", "2015-04-13T08:30:00Z"},
                                                            {"home", "404"}},
                                            context);
  // The same cmsid updates the existing object instead of inserting a new one. An explicit null
  // clears name, the ISO 8601 date replaces joined (1428913800), and the id 404, which matches no
  // Place, leaves home unchanged.
  EXPECT_EQ(again, first);
  EXPECT_TRUE(platform::isAbsent(first->value("name")));
  EXPECT_EQ(std::get<double>(first->value("joined")), 1428913800.0);
  EXPECT_EQ(first->relatedRowKey("home"), home->rowKey()) << "no destination: unchanged";

  try {
    // Assigning a to-many relationship through a dictionary throws a RecordStoreError.
    updateWithDictionary(*first, PlistDictionary{{"spots", "1"}}, context);
    FAIL() << "to-many must throw";
  } catch (const RecordStoreError& error) {
    EXPECT_EQ(error.name(), "NSManagedObject+: ToMany relationship not supported");
  }
  insertOrUpdateWithDictionary(place, PlistDictionary{{"cmsid", "77"}}, context);
  // A second Place with cmsid 77 is inserted directly, past the helper, so the saved store holds a
  // duplicate.
  context.insertObject("Place")->setValue("cmsid", std::string("77"));
  ASSERT_FALSE(context.save());
  try {
    // With two matches, the lookup throws, and its message gives the count and the id.
    insertOrUpdateWithDictionary(place, PlistDictionary{{"cmsid", "77"}}, context);
    FAIL() << "two objects with one id must throw";
  } catch (const RecordStoreError& error) {
    EXPECT_EQ(error.name(), "NSEntityDescription+QRZ: Inconsistent DB");
    EXPECT_STREQ(error.what(),
                 "Found more than one (2) objects in entity Place with unique cmsid 77");
  }
  try {
    // Resolving a relationship to the ambiguous id throws as well, under its own error name.
    updateWithDictionary(*first, PlistDictionary{{"home", "77"}}, context);
    FAIL() << "an ambiguous lookup must throw";
  } catch (const RecordStoreError& error) {
    EXPECT_EQ(error.name(), "NSManagedObject+: Inconsistent DB");
  }
  deleteAllInstancesInManagedObjectContext(place, context);
  ASSERT_FALSE(context.save());
  // After the delete and the save, no Place is left, duplicates included.
  EXPECT_EQ(context.count(platform::FetchRequest{"Place", {}, {}, true}).count, 0u);
}
