/*
 * Exercises the SQLite-backed entity store end to end. A small Place/Owner model is opened through
 * a PersistentStoreCoordinator and used through a ManagedObjectContext, while RawDatabase reads
 * and alters the same file directly with SQLite. That lets the tests check the on-disk layout and
 * inject failures with triggers. The tests cover schema creation, reload, kind checks, object
 * identity, bound predicates, pending changes, rollback, delete-all, bulk row saves,
 * relationships, migration, open errors and thread confinement. addStore, save and saveWithNewRows
 * return an optional error, so a false result means success.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/entitystore/ManagedObjectContext.h"
#include "tests/platform/files/ScratchFolder.h"

using namespace platform;

namespace {

// Builds the test model: Place has text, real, integer and transient attributes plus a to-one
// owner, and Owner has a to-many places. The parameters can drop opening (an older schema), rename
// the model, or change the kind of rating, for the migration and mismatch tests.
std::shared_ptr<const ManagedObjectModel> placesModel(
    bool withOpening = true, const std::string& name = "Places",
    AttributeKind ratingKind = AttributeKind::Double) {
  std::vector<AttributeDescription> attributes = {{"cmsid", AttributeKind::Text},
                                                  {"title", AttributeKind::Text},
                                                  {"rating", ratingKind},
                                                  {"visits", AttributeKind::Integer},
                                                  {"distance", AttributeKind::Transient}};
  if (withOpening) {
    attributes.push_back({"opening", AttributeKind::Text});
  }
  return std::make_shared<ManagedObjectModel>(
      name, std::vector<EntityDescription>{
                EntityDescription("Place", attributes, {{"owner", "Owner", false}}),
                EntityDescription("Owner", {{"cmsid", AttributeKind::Text}},
                                  {{"places", "Place", true}})});
}

// Holds what openStack makes, including any error from addStore. The context is built even after
// such an error, so tests can check how it behaves without a store.
struct Stack {
  std::shared_ptr<PersistentStoreCoordinator> coordinator;
  std::unique_ptr<ManagedObjectContext> context;
  std::optional<StoreError> error;
};

// The default options {true, true} let an existing file whose table lacks a model column be
// migrated, whereas StoreOptions{} refuses such a file, as the migration test shows.
Stack openStack(const std::filesystem::path& file,
                std::shared_ptr<const ManagedObjectModel> model = placesModel(),
                StoreOptions options = {true, true}) {
  Stack stack;
  stack.coordinator = std::make_shared<PersistentStoreCoordinator>(std::move(model));
  stack.error = stack.coordinator->addStore(file, options);
  stack.context = std::make_unique<ManagedObjectContext>(stack.coordinator);
  return stack;
}

// Reads the file through SQLite itself, so the layout is checked independently.
class RawDatabase {
 public:
  // Opens without SQLITE_OPEN_CREATE, so it attaches only to an existing file. A failed open is
  // not reported here; it shows up as "<error>" from text.
  explicit RawDatabase(const std::filesystem::path& file) {
    sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
  }
  ~RawDatabase() { sqlite3_close_v2(db_); }
  std::string text(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    std::string answer = "<error>";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
      const int rc = sqlite3_step(statement);
      if (rc == SQLITE_ROW) {
        const auto* bytes = sqlite3_column_text(statement, 0);
        answer = bytes == nullptr ? "<null>" : reinterpret_cast<const char*>(bytes);
      } else if (rc == SQLITE_DONE) {
        answer = "<none>";
      }
    }
    // This line is also reached when preparing failed; sqlite3_finalize on a null statement does
    // nothing.
    sqlite3_finalize(statement);
    return answer;
  }
  // Runs one or more statements and reports only whether they succeeded; the tests use it to add
  // and drop triggers.
  bool run(const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }

 private:
  sqlite3* db_ = nullptr;
};

// The object is left unsaved, so callers save it when they need it stored.
ManagedObjectPtr insertPlace(ManagedObjectContext& context, const std::string& cmsid,
                             const std::string& title) {
  auto place = context.insertObject("Place");
  place->setValue("cmsid", cmsid);
  place->setValue("title", title);
  return place;
}

FetchRequest allPlaces() {
  // Names the entity only, with no predicate and no sort.
  return FetchRequest{"Place", std::nullopt, std::nullopt, true};
}

}  // namespace

TEST(EntityStore, NewFileGetsTheFixedSchema) {
  ScratchFolder folder;
  auto stack = openStack(folder / "p.sqlite");
  ASSERT_FALSE(stack.error) << stack.error->message;
  stack.coordinator.reset();
  stack.context.reset();

  RawDatabase raw(folder / "p.sqlite");
  EXPECT_EQ(raw.text("SELECT value FROM store_metadata WHERE key='model'"), "Places");
  EXPECT_EQ(raw.text("SELECT value FROM store_metadata WHERE key='model_version'"),
            placesModel()->versionHash());
  // The store turns on write-ahead logging, which stays recorded in the file.
  EXPECT_EQ(raw.text("PRAGMA journal_mode"), "wal");
  // Columns follow attribute order after the _pk key, with the owner relationship last as an
  // integer. rating, of kind Double, becomes REAL, and the transient distance gets no column.
  EXPECT_EQ(raw.text("SELECT group_concat(name || ':' || type || ':' || pk, ',') FROM "
                     "pragma_table_info('Place')"),
            "_pk:INTEGER:1,cmsid:TEXT:0,title:TEXT:0,rating:REAL:0,visits:INTEGER:0,opening:"
            "TEXT:0,owner:INTEGER:0");
  // Place_cmsid exists and indexes a single column.
  EXPECT_EQ(raw.text("SELECT count(*) FROM pragma_index_info('Place_cmsid')"), "1");
  EXPECT_EQ(raw.text("SELECT count(*) FROM sqlite_master WHERE name='Owner'"), "1");
}

TEST(EntityStore, SaveWritesValuesThatAFreshStackReads) {
  ScratchFolder folder;
  {
    auto stack = openStack(folder / "p.sqlite");
    auto place = insertPlace(*stack.context, "7", "Café");
    place->setValue("rating", 4.5);
    place->setValue("visits", std::int64_t{3});
    // distance is transient: the object holds it, but as the reload shows, it is never stored.
    place->setValue("distance", 12.0);
    EXPECT_TRUE(stack.context->hasChanges());
    ASSERT_FALSE(stack.context->save());
    EXPECT_FALSE(stack.context->hasChanges());
    // Saving gives the object the row key of its new row.
    EXPECT_NE(place->rowKey(), 0);
  }
  auto stack = openStack(folder / "p.sqlite");
  auto fetched = stack.context->executeFetch(allPlaces());
  ASSERT_FALSE(fetched.error);
  ASSERT_EQ(fetched.objects.size(), 1u);
  const auto& place = *fetched.objects[0];
  EXPECT_EQ(std::get<std::string>(place.value("title")), "Café");
  EXPECT_EQ(std::get<double>(place.value("rating")), 4.5);
  EXPECT_EQ(std::get<std::int64_t>(place.value("visits")), 3);
  // Both come back absent: distance because it has no column, and opening because it was never
  // set.
  EXPECT_TRUE(isAbsent(place.value("distance")));
  EXPECT_TRUE(isAbsent(place.value("opening")));
}

TEST(EntityStore, ValuesOfTheWrongKindAreRefused) {
  ScratchFolder folder;
  auto stack = openStack(folder / "p.sqlite");
  auto place = stack.context->insertObject("Place");
  // A text attribute refuses a real, an integer attribute refuses text, and an unknown name is
  // refused.
  EXPECT_FALSE(place->setValue("title", 3.0));
  EXPECT_FALSE(place->setValue("visits", std::string("3")));
  EXPECT_FALSE(place->setValue("nosuch", std::string("x")));
  // An integer is widened for a real attribute and reads back as 2.0.
  EXPECT_TRUE(place->setValue("rating", std::int64_t{2}));
  EXPECT_EQ(std::get<double>(place->value("rating")), 2.0);
  // An unknown entity gives no object at all.
  EXPECT_EQ(stack.context->insertObject("Nothing"), nullptr);
}

TEST(EntityStore, ARowIsOneObjectWithinAContext) {
  ScratchFolder folder;
  auto stack = openStack(folder / "p.sqlite");
  insertPlace(*stack.context, "1", "a");
  ASSERT_FALSE(stack.context->save());
  auto first = stack.context->executeFetch(allPlaces());
  auto second = stack.context->executeFetch(allPlaces());
  ASSERT_EQ(first.objects.size(), 1u);
  ASSERT_EQ(second.objects.size(), 1u);
  // Within one context, two fetches of the same row give the same object pointer.
  EXPECT_EQ(first.objects[0], second.objects[0]);
}

TEST(EntityStore, PredicateValuesAreBoundNotInterpreted) {
  ScratchFolder folder;
  auto stack = openStack(folder / "p.sqlite");
  for (const char* id : {"1012", "x' OR '1'='1", "%"}) {
    insertPlace(*stack.context, id, id);
  }
  ASSERT_FALSE(stack.context->save());
  struct Case {
    std::string id;
    std::size_t found;
  } cases[] = {{"1012", 1},         {"%012", 0}, {"10_2", 0}, {"*012", 0},
               {"x' OR '1'='1", 1}, {"%", 1},    {"", 0}};
  // Under SQL LIKE, "%012" and "10_2" would match "1012". Finding nothing shows the value is
  // compared for equality, and the quote-laden id matches only its own row.
  for (const auto& c : cases) {
    auto request = allPlaces();
    request.predicate = Predicate{"cmsid", c.id};
    auto result = stack.context->executeFetch(request);
    ASSERT_FALSE(result.error);
    EXPECT_EQ(result.objects.size(), c.found) << c.id;
    // count must agree with the number of fetched objects for each predicate.
    EXPECT_EQ(stack.context->count(request).count, c.found) << c.id;
  }
  auto request = allPlaces();
  // An attribute name is checked, not spliced into SQL, so this one makes the fetch fail.
  request.predicate = Predicate{"title\" OR 1=1 --", std::string("x")};
  EXPECT_TRUE(stack.context->executeFetch(request).error);
}

TEST(EntityStore, FetchSeesPendingChangesAndSortsByBytes) {
  ScratchFolder folder;
  auto stack = openStack(folder / "p.sqlite");
  insertPlace(*stack.context, "1", "Zebra");
  auto gone = insertPlace(*stack.context, "2", "apple");
  ASSERT_FALSE(stack.context->save());
  // "apple" stays in the file but, being deleted in the context, is left out of the fetch below.
  // Bar and the fourth title are unsaved yet included.
  stack.context->deleteObject(gone);
  insertPlace(*stack.context, "3", "Bar");
  insertPlace(*stack.context, "4", "\xC3\x84pfel");
  auto request = allPlaces();
  request.sort = SortDescriptor{"title", true};
  auto result = stack.context->executeFetch(request);
  std::vector<std::string> titles;
  for (const auto& object : result.objects) {
    titles.push_back(std::get<std::string>(object->value("title")));
  }
  // Ordering is by byte value: 'B' (0x42) comes before 'Z' (0x5A), which comes before the title
  // whose first byte is 0xC3.
  EXPECT_EQ(titles, (std::vector<std::string>{"Bar", "Zebra", "\xC3\x84pfel"}));
  // Two stored rows minus one deleted, plus two unsaved inserts, gives 3.
  EXPECT_EQ(stack.context->count(allPlaces()).count, 3u);
}

TEST(EntityStore, AFailedSaveRollsBackAndKeepsTheChangesPending) {
  ScratchFolder folder;
  auto stack = openStack(folder / "p.sqlite");
  auto old = insertPlace(*stack.context, "1", "old");
  ASSERT_FALSE(stack.context->save());
  RawDatabase raw(folder / "p.sqlite");
  // The trigger makes the file reject only the insert whose title is 'bad'.
  ASSERT_TRUE(
      raw.run("CREATE TRIGGER refuse BEFORE INSERT ON Place WHEN NEW.title = 'bad' BEGIN SELECT "
              "RAISE(ABORT, 'refused'); END"));

  stack.context->deleteObject(old);
  insertPlace(*stack.context, "2", "good");
  insertPlace(*stack.context, "3", "bad");
  const auto failure = stack.context->save();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code, StoreError::kSaveFailed);
  // The delete and the 'good' insert were rolled back along with the refused row, leaving only
  // 'old'.
  EXPECT_EQ(raw.text("SELECT group_concat(title) FROM Place"), "old");
  // The changes stay pending, so the next save retries all three.
  EXPECT_TRUE(stack.context->hasChanges());

  ASSERT_TRUE(raw.run("DROP TRIGGER refuse"));
  // With the trigger gone, the same pending changes save: 'old' is deleted and both inserts are
  // stored.
  ASSERT_FALSE(stack.context->save());
  EXPECT_EQ(raw.text("SELECT group_concat(title, ',') FROM (SELECT title FROM Place ORDER BY "
                     "title)"),
            "bad,good");
}

// Deleting every object of an entity is one pending change: fetches and counts already leave
// the stored rows out, inserts made afterwards stay, and the save writes it with the inserts in
// one transaction; a failed save keeps it pending.
TEST(EntityStore, DeletingAllObjectsOfAnEntityIsOnePendingChange) {
  ScratchFolder folder;
  auto stack = openStack(folder / "p.sqlite");
  // One Owner row shows that deleting all places leaves other entities alone.
  stack.context->insertObject("Owner");
  auto old = insertPlace(*stack.context, "1", "old");
  insertPlace(*stack.context, "2", "older");
  ASSERT_FALSE(stack.context->save());
  ASSERT_EQ(stack.context->executeFetch(allPlaces()).objects.size(), 2u);
  // This object is inserted after the save and never stored, so the delete-all must drop it too.
  auto droppedBeforeSave = insertPlace(*stack.context, "3", "never stored");

  // An unknown entity name answers false.
  EXPECT_FALSE(stack.context->deleteAllObjects("Nowhere"));
  ASSERT_TRUE(stack.context->deleteAllObjects("Place"));
  EXPECT_TRUE(old->isDeleted());
  EXPECT_TRUE(droppedBeforeSave->isDeleted());
  EXPECT_TRUE(stack.context->hasChanges());
  auto fresh = insertPlace(*stack.context, "4", "new");
  auto fetched = stack.context->executeFetch(allPlaces());
  ASSERT_EQ(fetched.objects.size(), 1u);
  // Only the insert made after the delete-all is fetched, and it is the same object.
  EXPECT_EQ(fetched.objects[0], fresh);
  EXPECT_EQ(stack.context->count(allPlaces()).count, 1u);
  EXPECT_EQ(stack.context->count(FetchRequest{"Owner", std::nullopt, std::nullopt, true}).count,
            1u);

  RawDatabase raw(folder / "p.sqlite");
  // This trigger refuses the 'new' row, so the save below fails.
  ASSERT_TRUE(
      raw.run("CREATE TRIGGER refuse BEFORE INSERT ON Place WHEN NEW.title = 'new' BEGIN SELECT "
              "RAISE(ABORT, 'refused'); END"));
  // A true result is an error. The table still holds both old rows, so the delete-all was rolled
  // back together with the insert.
  ASSERT_TRUE(stack.context->save());
  EXPECT_EQ(raw.text("SELECT group_concat(title) FROM (SELECT title FROM Place ORDER BY title)"),
            "old,older");
  // Both the delete-all and the insert stay pending for the retry.
  EXPECT_TRUE(stack.context->hasChanges());

  ASSERT_TRUE(raw.run("DROP TRIGGER refuse"));
  ASSERT_FALSE(stack.context->save());
  EXPECT_FALSE(stack.context->hasChanges());
  EXPECT_EQ(raw.text("SELECT group_concat(title) FROM Place"), "new");
  // The Owner row survives the delete-all of Place.
  EXPECT_EQ(raw.text("SELECT count(*) FROM Owner"), "1");
  // The emptied table hands out row keys again; the new object must not lose its place to
  // the deleted one that had the same key.
  fetched = stack.context->executeFetch(allPlaces());
  ASSERT_EQ(fetched.objects.size(), 1u);
  EXPECT_EQ(fetched.objects[0], fresh);
  EXPECT_FALSE(fresh->isDeleted());
}

// New rows go into the table in the save's transaction without objects: by the objects' names
// and kind rules, texts bound as views, unset and transient columns absent. A refused row or a
// row the file refuses rolls the whole save back, pending changes included, and keeps them.
TEST(EntityStore, NewRowsAreSavedWithThePendingChangesOrNotAtAll) {
  ScratchFolder folder;
  auto stack = openStack(folder / "p.sqlite");
  insertPlace(*stack.context, "1", "old");
  ASSERT_FALSE(stack.context->save());
  RawDatabase raw(folder / "p.sqlite");
  // Lists rows ordered by cmsid as cmsid:title:rating:visits:owner, with '-' for NULL and spaces
  // between rows. The one stored row reads "1:old:-:-:-".
  auto places = [&] {
    return raw.text("SELECT group_concat(cmsid || ':' || ifnull(title, '-') || ':' || "
                    "ifnull(rating, '-') || ':' || ifnull(visits, '-') || ':' || "
                    "ifnull(owner, '-'), ' ') FROM (SELECT * FROM Place ORDER BY cmsid)");
  };
  const std::vector<std::string> titles = {"", "Café", "Zebra"};
  // Row index gets cmsid index+2, so indexes 0, 1 and 2 become "2", "3" and "4". Each refused set
  // must return false, and only index 1 sets rating and visits.
  auto fill = [&](std::size_t index, NewRow& row) -> std::optional<std::string> {
    // The first title is a view of no bytes at all, which is still text.
    const auto title = index == 0 ? std::string_view() : std::string_view(titles[index]);
    EXPECT_TRUE(row.setValue("cmsid", std::to_string(index + 2)));
    EXPECT_TRUE(row.setText("title", title));
    EXPECT_FALSE(row.setText("rating", "4.5")) << "a real attribute takes no text";
    EXPECT_FALSE(row.setValue("visits", 1.5)) << "an integer attribute takes no real";
    EXPECT_FALSE(row.setValue("nowhere", std::int64_t{1}));
    EXPECT_TRUE(row.setValue("distance", 3.0)) << "transient: taken, not stored";
    if (index == 1) {
      EXPECT_TRUE(row.setValue("rating", std::int64_t{4})) << "an integer widens to a real";
      EXPECT_TRUE(row.setValue("visits", std::int64_t{9}));
    }
    return std::nullopt;
  };

  // The delete-all is pending before the bulk saves, so the failures below show whether it is
  // rolled back with them.
  ASSERT_TRUE(stack.context->deleteAllObjects("Place"));
  // Returning text refuses the row; here the last index, 2, is refused with "no".
  auto refuseLast = [&](std::size_t index, NewRow& row) -> std::optional<std::string> {
    fill(index, row);
    return index == titles.size() - 1 ? std::optional<std::string>("no") : std::nullopt;
  };
  auto refused = stack.context->saveWithNewRows("Place", titles.size(), refuseLast);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code, StoreError::kRowRefused);
  EXPECT_EQ(refused->message, "no");
  // Only the old row remains: neither the delete-all nor the first two new rows were written.
  EXPECT_EQ(places(), "1:old:-:-:-");
  EXPECT_TRUE(stack.context->hasChanges());

  ASSERT_TRUE(raw.run("CREATE TRIGGER refuse BEFORE INSERT ON Place WHEN NEW.title = 'Zebra' "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  // Every row passes the callback, but the file's trigger rejects the Zebra row, so the save fails
  // as a whole.
  const auto failed = stack.context->saveWithNewRows("Place", titles.size(), fill);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, StoreError::kSaveFailed);
  EXPECT_EQ(places(), "1:old:-:-:-");

  ASSERT_TRUE(raw.run("DROP TRIGGER refuse"));
  // An unknown entity name fails with kSaveFailed.
  EXPECT_EQ(stack.context->saveWithNewRows("Nowhere", 1, fill)->code, StoreError::kSaveFailed);
  ASSERT_FALSE(stack.context->saveWithNewRows("Place", titles.size(), fill));
  EXPECT_FALSE(stack.context->hasChanges());
  // Index 0 stored an empty title, not NULL. Index 1 stored rating 4 widened to 4.0 and visits 9.
  // distance left no trace, and owner stays NULL.
  EXPECT_EQ(places(), "2::-:-:- 3:Café:4.0:9:- 4:Zebra:-:-:-");
  EXPECT_EQ(raw.text("SELECT typeof(title) FROM Place WHERE cmsid = '2'"), "text");
  EXPECT_EQ(stack.context->executeFetch(allPlaces()).objects.size(), 3u)
      << "the new rows are read from the store";
}

TEST(EntityStore, ToOneRelationshipsStoreTheRowKey) {
  ScratchFolder folder;
  auto stack = openStack(folder / "p.sqlite");
  auto owner = stack.context->insertObject("Owner");
  auto place = insertPlace(*stack.context, "1", "a");
  // The unsaved owner has no row key yet, so the link is refused.
  EXPECT_FALSE(place->setRelated("owner", *owner)) << "an unsaved destination has no key";
  ASSERT_FALSE(stack.context->save());
  // After the save the owner has a key, and the to-one link is accepted.
  EXPECT_TRUE(place->setRelated("owner", *owner));
  EXPECT_FALSE(owner->setRelated("places", *place)) << "to-many is declared only";
  ASSERT_FALSE(stack.context->save());
  RawDatabase raw(folder / "p.sqlite");
  // The owner column holds the owner's row key as a plain integer.
  EXPECT_EQ(raw.text("SELECT owner FROM Place"), std::to_string(owner->rowKey()));
}

TEST(EntityStore, InferredMigrationAddsMissingColumnsAndKeepsRows) {
  ScratchFolder folder;
  {
    // The first file is made by the older model, which has no opening column.
    auto old = openStack(folder / "p.sqlite", placesModel(false));
    insertPlace(*old.context, "1", "kept")->setValue("rating", 2.5);
    ASSERT_FALSE(old.context->save());
  }
  {
    // Empty options refuse a file whose Place table lacks opening.
    auto strict = openStack(folder / "p.sqlite", placesModel(), StoreOptions{});
    ASSERT_TRUE(strict.error);
    EXPECT_EQ(strict.error->code, StoreError::kModelMismatch);
  }
  // openStack's options add the missing column and keep the stored row.
  auto stack = openStack(folder / "p.sqlite");
  ASSERT_FALSE(stack.error) << stack.error->message;
  auto result = stack.context->executeFetch(allPlaces());
  ASSERT_EQ(result.objects.size(), 1u);
  EXPECT_EQ(std::get<std::string>(result.objects[0]->value("title")), "kept");
  EXPECT_EQ(std::get<double>(result.objects[0]->value("rating")), 2.5);
  EXPECT_TRUE(isAbsent(result.objects[0]->value("opening")));
  RawDatabase raw(folder / "p.sqlite");
  EXPECT_EQ(raw.text("SELECT count(*) FROM pragma_table_info('Place') WHERE name='opening'"), "1");
  // After migration, the stored version hash matches the current model.
  EXPECT_EQ(raw.text("SELECT value FROM store_metadata WHERE key='model_version'"),
            placesModel()->versionHash());
}

TEST(EntityStore, FilesThatCannotBeOpenedAnswerAnError) {
  ScratchFolder folder;
  {
    auto stack = openStack(folder / "p.sqlite");
    ASSERT_FALSE(stack.error);
  }
  // Each case fails in its own way: another model name is a model mismatch, and a changed
  // attribute kind is incompatible rather than migrated. Written garbage is not a store, and a
  // folder cannot be opened.
  struct Case {
    const char* what;
    std::function<Stack()> open;
    int code;
  } cases[] = {
      {"another model name",
       [&] { return openStack(folder / "p.sqlite", placesModel(true, "Other")); },
       StoreError::kModelMismatch},
      {"a changed attribute kind",
       [&] {
         return openStack(folder / "p.sqlite", placesModel(true, "Places", AttributeKind::Text));
       },
       StoreError::kIncompatibleSchema},
      {"garbage",
       [&] {
         // A hundred identical bytes cannot form a SQLite database header.
         std::ofstream(folder / "garbage.sqlite") << std::string(100, '\x5a');
         return openStack(folder / "garbage.sqlite");
       },
       StoreError::kNotAStore},
      {"a folder", [&] { return openStack(folder.path()); }, StoreError::kOpenFailed},
  };
  for (const auto& c : cases) {
    auto stack = c.open();
    ASSERT_TRUE(stack.error) << c.what;
    EXPECT_EQ(stack.error->code, c.code) << c.what << ": " << stack.error->message;
    // After any of these failures the coordinator holds no store, so a fetch fails with no objects
    // and a save fails.
    EXPECT_FALSE(stack.coordinator->hasStore());
    auto fetched = stack.context->executeFetch(allPlaces());
    EXPECT_TRUE(fetched.error);
    EXPECT_TRUE(fetched.objects.empty());
    insertPlace(*stack.context, "1", "x");
    EXPECT_TRUE(stack.context->save()) << c.what;
  }
}

TEST(EntityStore, TruncatedFileFailsToOpen) {
  ScratchFolder folder;
  {
    auto stack = openStack(folder / "p.sqlite");
    // 200 rows with 100-byte titles reach well past the first 1000 bytes.
    for (int i = 0; i < 200; ++i) {
      insertPlace(*stack.context, std::to_string(i), std::string(100, 'x'));
    }
    ASSERT_FALSE(stack.context->save());
  }
  // Removing the WAL and shared-memory files leaves no committed data outside the main file that
  // is cut below.
  std::filesystem::remove(folder / "p.sqlite-wal");
  std::filesystem::remove(folder / "p.sqlite-shm");
  std::filesystem::resize_file(folder / "p.sqlite", 1000);
  auto stack = openStack(folder / "p.sqlite");
  if (!stack.error) {
    // SQLite may read the first page of a cut file; then reading the rows must fail.
    EXPECT_TRUE(stack.context->executeFetch(allPlaces()).error);
  }
}

TEST(EntityStore, ContextRefusesUseFromAnotherThread) {
  ScratchFolder folder;
  auto stack = openStack(folder / "p.sqlite");
  bool threw = false;
  std::thread other([&] {
    try {
      // The context was made on the test thread, and use from any other thread throws
      // std::logic_error.
      stack.context->executeFetch(allPlaces());
    } catch (const std::logic_error&) {
      threw = true;
    }
  });
  other.join();
  EXPECT_TRUE(threw);
}

TEST(EntityStore, ModelRefusesNamesThatAreNotPlainIdentifiers) {
  // _pk is refused because the store uses it as the key column. The other names are empty, contain
  // a space or a quote, or start with a digit.
  for (const char* bad : {"_pk", "", "a b", "x\"", "1a"}) {
    EXPECT_THROW(EntityDescription("Thing", {{bad, AttributeKind::Text}}), std::invalid_argument)
        << bad;
  }
  // A relationship to an entity missing from the model is refused when the model is built.
  EXPECT_THROW(ManagedObjectModel("M", {EntityDescription("A", {}, {{"r", "Missing", false}})}),
               std::invalid_argument);
}
