/*
 * Exercises the spot import of DataManager against real SQLite files. Records are mapped into the
 * Spot table, and a bad record or a refused row rolls back the whole import. Unsafe city keys are
 * refused, and a garbage store file fails without a crash. StoreFile reads the written file
 * through SQLite itself, read-only, so the checks see what was committed rather than what a
 * context holds in memory. storedIds builds on StoreFile to compare the set of cmsids before and
 * after a failing import. The mapping tests call normalizedActivities and applySpotRecord directly
 * on a lone object, with no store behind it.
 */
#include <sqlite3.h>

#include <set>

#include "app/core/SpotImport.h"
#include "tests/app/core/StoreFixture.h"

namespace {

// Reads the store file with SQLite itself, read-only.
class StoreFile {
 public:
  // The open result is not checked here; if the open fails, rows() fails at prepare and reports
  // the SQLite error as a test failure.
  explicit StoreFile(const std::filesystem::path& path) {
    sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
  }
  // sqlite3_close_v2 is a no-op for a null handle, so the destructor also runs cleanly after an
  // open that never set one.
  ~StoreFile() { sqlite3_close_v2(db_); }

  std::vector<std::vector<std::string>> rows(const std::string& sql,
                                             const std::vector<std::string>& parameters = {}) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* statement = nullptr;
    // A statement that does not prepare becomes a test failure rather than an exception, and it
    // yields no rows, so the caller's assertions still run.
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db_) << " in " << sql;
      return rows;
    }
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      // Parameters bind to ?1, ?2 and so on, in vector order; SQLITE_TRANSIENT has SQLite take its
      // own copy of each text.
      sqlite3_bind_text(statement, static_cast<int>(i + 1), parameters[i].c_str(), -1,
                        SQLITE_TRANSIENT);
    }
    // Any step result other than a row ends the loop without a report, whether the query is done
    // or has hit an error.
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        const auto* text = sqlite3_column_text(statement, c);
        // SQL NULL becomes the marker "<null>" so a test can tell it from empty text; every other
        // value comes back in SQLite's text form, for example a REAL 43.74 as "43.74".
        row.push_back(text == nullptr ? "<null>" : reinterpret_cast<const char*>(text));
      }
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
  }
  std::string one(const std::string& sql, const std::vector<std::string>& parameters = {}) {
    const auto all = rows(sql, parameters);
    return all.empty() || all[0].empty() ? "<none>" : all[0][0];
  }

 private:
  sqlite3* db_ = nullptr;
};

std::set<std::string> storedIds(const std::filesystem::path& path) {
  std::set<std::string> ids;
  // The StoreFile is a temporary, so each call opens and closes the file and sees its latest
  // committed state.
  for (const auto& row : StoreFile(path).rows("SELECT cmsid FROM \"Spot\"")) {
    ids.insert(row[0]);
  }
  return ids;
}

class SpotImport : public StoreFixture {
 protected:
  // The path where the tests expect a monaco import to write its store.
  std::filesystem::path monacoStore() const { return documents() / "monaco/monacospots.sqlite"; }
};

}  // namespace

TEST_F(SpotImport, FixtureRecordsAreMappedByTheRules) {
  // importDataFromArray returns an empty optional when it succeeds, so ASSERT_FALSE means the
  // import went through.
  ASSERT_FALSE(store->importDataFromArray(readRecords(fixturesFolder() / "spots.json"), "monaco"));
  StoreFile file(monacoStore());
  EXPECT_EQ(file.one("SELECT count(*) FROM \"Spot\""), "4");
  auto field = [&](const char* column, const char* id) {
    return file.one(std::string("SELECT ") + column + " FROM \"Spot\" WHERE cmsid=?", {id});
  };
  // Either order of the two ids is accepted for record 1012.
  const std::string stored = field("activities", "1012");
  EXPECT_TRUE(stored == "3,12" || stored == "12,3") << stored;
  EXPECT_EQ(field("activities", "1"), "");
  // Text without brackets is stored as given, with its space, in line with the rule tested below.
  EXPECT_EQ(field("activities", "2"), "3, 12");
  EXPECT_EQ(field("authorurl", "1012"), "profile://annasmith.html");
  // A value the record lacks is stored as NULL, not as empty text.
  EXPECT_EQ(field("authorusername", "1012"), "<null>");
  EXPECT_EQ(field("authorname", "1012"), "Anna Smith");
  EXPECT_EQ(field("authorurl", "1"), "profile://annas.html");
  EXPECT_EQ(field("authorusername", "1"), "annas");
  EXPECT_EQ(field("publisheddate", "1012"), "<null>");
  EXPECT_EQ(field("publisheddate", "2"), "<null>");
  EXPECT_EQ(field("publisheddate", "1"), "2015-04-13T08:30:00Z");
  EXPECT_EQ(field("articleurl", "1012"), "<null>");
  EXPECT_EQ(field("imagetitle", "1012"), "A. Smith");
  EXPECT_EQ(field("latitude", "1"), "43.74");
  // typeof confirms that the column holds a SQLite REAL and not text.
  EXPECT_EQ(field("typeof(latitude)", "1"), "real");
  EXPECT_EQ(field("opening", "1012"), "Mo-Su 18:00-02:00");
}

TEST(SpotRecordMapping, ActivityTextsFollowTheTrimAndSplitRule) {
  struct Case {
    const char* activity;
    const char* stored;
  } cases[] = {{"[3,12,3]", "3,12"}, {"[]", ""},     {"[[3]]", "3"}, {"3,,4", "3,,4"},
               {" 3", " 3"},         {"3,3,3", "3"}, {"[3", "3"},    {"", ""}};
  for (const auto& c : cases) {
    // The cases spell out the rule. Outer brackets are stripped even when they are unbalanced:
    // "[3" gives "3", and "[[3]]" gives "3". Repeated ids collapse to their first occurrence:
    // "3,3,3" gives "3", and "[3,12,3]" gives "3,12". An empty part and a leading space survive:
    // "3,,4" and " 3" stay as they are.
    EXPECT_EQ(normalizedActivities(c.activity), c.stored) << c.activity;
  }
}

TEST(SpotRecordMapping, BadValuesAreRefusedOrReadAsZero) {
  // A minimal Spot entity holding the attributes that applySpotRecord writes, so the mapping runs
  // without any store.
  const platform::EntityDescription entity("Spot",
                                           {{"cmsid", platform::AttributeKind::Text},
                                            {"title", platform::AttributeKind::Text},
                                            {"activities", platform::AttributeKind::Text},
                                            {"latitude", platform::AttributeKind::Double},
                                            {"longitude", platform::AttributeKind::Double}});
  using platform::PlistArray;
  using platform::PlistDictionary;
  struct Case {
    platform::PlistValue record;
    bool refused;
    double latitude;
  } cases[] = {
      {PlistDictionary{{"title", PlistArray{}}}, true, 0},
      {PlistDictionary{{"title", PlistDictionary{}}}, true, 0},
      {PlistDictionary{{"title", true}}, true, 0},
      {PlistDictionary{{"activity", PlistArray{"3"}}}, true, 0},
      {PlistDictionary{{"latitude", PlistArray{}}}, true, 0},
      {platform::PlistValue("just text"), true, 0},
      {PlistDictionary{{"id", 1012}, {"latitude", "12.5xyz"}}, false, 12.5},
      {PlistDictionary{{"latitude", "nan"}}, false, 0},
      {PlistDictionary{{"latitude", "1e999"}}, false, 0},
      {PlistDictionary{{"latitude", "north"}}, false, 0},
      {PlistDictionary{{"latitude", 7}}, false, 7},
  };
  // Refused cases: a title given as an array, a dictionary or a boolean; an activity given as an
  // array; a latitude given as an array; and a record that is plain text. Accepted cases read the
  // latitude by its leading number: "12.5xyz" gives 12.5, the integer 7 gives 7, and "nan",
  // "1e999" and "north" give 0.
  for (const auto& c : cases) {
    platform::ManagedObject spot(entity, 0);
    const auto error = applySpotRecord(c.record, spot);
    // A refusal prints its error text; otherwise "mapped" labels the failure.
    EXPECT_EQ(error.has_value(), c.refused) << (error ? *error : "mapped");
    if (!c.refused) {
      // The latitude must end up as a double, even when it arrived as text or as an integer.
      const auto* latitude = std::get_if<double>(&spot.value("latitude"));
      ASSERT_NE(latitude, nullptr);
      EXPECT_EQ(*latitude, c.latitude);
    }
  }
  platform::ManagedObject spot(entity, 0);
  // The integer id 1012 is stored as the text "1012", and keys the record lacks are left absent
  // rather than written as 0 or as empty text.
  ASSERT_FALSE(applySpotRecord(PlistDictionary{{"id", 1012}}, spot));
  EXPECT_EQ(std::get<std::string>(spot.value("cmsid")), "1012");
  EXPECT_TRUE(platform::isAbsent(spot.value("latitude"))) << "a missing key stays absent";
  EXPECT_TRUE(platform::isAbsent(spot.value("activities")));
}

// Each failing import must leave exactly the four spots of the earlier good import, so the
// replacement happens as one unit.
TEST_F(SpotImport, AFailedImportKeepsEveryEarlierSpot) {
  const auto records = readRecords(fixturesFolder() / "spots.json");
  ASSERT_FALSE(store->importDataFromArray(records, "monaco"));
  const auto before = storedIds(monacoStore());
  ASSERT_EQ(before.size(), 4u);

  // In badTitle, the fourth record gets an array title, which the mapping refuses; a valid fifth
  // record is added after it.
  auto badTitle = records;
  badTitle.push_back(platform::PlistDictionary{{"id", "9"}, {"title", "fine"}});
  (*badTitle[3].get<platform::PlistDictionary>())["title"] = platform::PlistArray{"x"};
  // notAnObject carries a bare text entry at position 1, between good records.
  auto notAnObject = records;
  notAnObject.insert(notAnObject.begin() + 1, platform::PlistValue("text"));

  for (const auto* bad : {&badTitle, &notAnObject}) {
    const auto error = store->importDataFromArray(*bad, "monaco");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "YPK2");
    // The description names the record that failed, and for badTitle it also quotes the key at
    // fault, as checked after the loop.
    EXPECT_NE(error->description.find("record "), std::string::npos) << error->description;
    EXPECT_EQ(storedIds(monacoStore()), before);
  }
  EXPECT_NE(store->importDataFromArray(badTitle, "monaco")->description.find("\"title\""),
            std::string::npos);
}

// A city key is refused, with nothing written, if it is not in the configuration, if it could
// climb above the documents folder, or if it is empty.
TEST_F(SpotImport, UnknownOrUnsafeKeysCreateNothing) {
  for (const char* key : {"atlantis", "../evil", "", ".."}) {
    const auto error = store->importDataFromArray({platform::PlistDictionary{{"id", "1"}}}, key);
    ASSERT_TRUE(error) << key;
    EXPECT_EQ(error->domain, "YPK2");
  }
  // Neither the unknown city's folder nor a folder one level above documents may have been
  // created.
  EXPECT_FALSE(std::filesystem::exists(documents() / "atlantis"));
  EXPECT_FALSE(std::filesystem::exists(documents().parent_path() / "evil"));
}

TEST_F(SpotImport, EmptyListEmptiesTheStoreAndSecondImportReplaces) {
  const auto records = readRecords(fixturesFolder() / "spots.json");
  ASSERT_FALSE(store->importDataFromArray(records, "monaco"));
  // A second import of the same records replaces the first rather than appending, so each id
  // appears once.
  ASSERT_FALSE(store->importDataFromArray(records, "monaco"));
  EXPECT_EQ(storedIds(monacoStore()), (std::set<std::string>{"1012", "1", "2", "3"}));
  // An empty list is a successful import that empties the table.
  ASSERT_FALSE(store->importDataFromArray({}, "monaco"));
  EXPECT_TRUE(storedIds(monacoStore()).empty());
}

TEST_F(SpotImport, GarbageStoreFileFailsWithoutCrashing) {
  std::filesystem::create_directories(documents() / "monaco");
  // One hundred 0x7f bytes do not form an SQLite header, so opening this file as a store fails.
  std::ofstream(monacoStore(), std::ios::binary) << std::string(100, '\x7f');
  const auto error =
      store->importDataFromArray(readRecords(fixturesFolder() / "spots.json"), "monaco");
  ASSERT_TRUE(error);
  // switchToCity still succeeds on the unreadable file, and queries give an empty list rather than
  // no value. Both failed opens are recorded in ypk.log under documents.
  store->registerCity(city("monaco"));
  ASSERT_FALSE(store->switchToCity("monaco"));
  const auto spots = store->spotsForActivity(platform::PlistDictionary{{"id", "0"}});
  ASSERT_TRUE(spots);
  EXPECT_TRUE(spots->empty());
  const std::string log = readFile(documents() / "ypk.log");
  EXPECT_NE(log.find("import store: cannot open"), std::string::npos) << log;
  EXPECT_NE(log.find("current-city store: cannot open"), std::string::npos) << log;
}

TEST_F(SpotImport, MonacoGuideImportsIntoARealStore) {
  // Runs only when YPK_DATA_DIR points at a real guide; otherwise the test is skipped rather than
  // failed.
  const char* data = std::getenv("YPK_DATA_DIR");
  const auto articles =
      std::filesystem::path(data == nullptr ? "" : data) / "guide/guides/1/articles.json";
  if (!std::filesystem::exists(articles)) {
    GTEST_SKIP() << "no Monaco guide at " << articles;
  }
  const auto records = readRecords(articles);
  ASSERT_FALSE(records.empty());
  ASSERT_FALSE(store->importDataFromArray(records, "monaco"));
  StoreFile file(monacoStore());
  EXPECT_EQ(file.one("SELECT count(*) FROM \"Spot\""), std::to_string(records.size()));
  const auto& first = *records.front().get<platform::PlistDictionary>();
  const auto row = file.rows("SELECT title, latitude, activities FROM \"Spot\" WHERE cmsid=?",
                             {textValue(first, "id")});
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(row[0][0], textValue(first, "title"));
  // The stored REAL comes back as text, so it is compared as a number within 1e-9.
  EXPECT_NEAR(std::stod(row[0][1]), numberValue(first.at("latitude")), 1e-9);
  // The stored activities must equal normalizedActivities of the source text, with no brackets
  // left.
  EXPECT_EQ(row[0][2], normalizedActivities(textValue(first, "activity")));
  EXPECT_EQ(row[0][2].find_first_of("[]"), std::string::npos);
  const auto ids = storedIds(monacoStore());
  EXPECT_EQ(ids.size(), records.size());
  // Importing the same guide again leaves the same set of ids.
  ASSERT_FALSE(store->importDataFromArray(records, "monaco"));
  EXPECT_EQ(storedIds(monacoStore()), ids);

  // Index 4 is changed below, so the guide must hold at least five records.
  ASSERT_GE(records.size(), 5u);
  auto badTitle = records;
  (*badTitle[4].get<platform::PlistDictionary>())["title"] = platform::PlistArray{"x"};
  auto notAnObject = records;
  // The integer 42 is not a dictionary, so this record is refused.
  notAnObject.push_back(platform::PlistValue(42));
  for (const auto* bad : {&badTitle, &notAnObject}) {
    // EXPECT_TRUE checks that an error was returned.
    EXPECT_TRUE(store->importDataFromArray(*bad, "monaco"));
    EXPECT_EQ(storedIds(monacoStore()), ids);
  }
}

// 20,000 records replace 20,000 spots in one transaction: a record refused at the end, or a
// row the file refuses at the end (a trigger stands for a full disk or a broken file), leaves
// every old spot and nothing new.
TEST_F(SpotImport, ALargeImportFailingAtItsLastRecordLeavesTheOldSpots) {
  constexpr std::size_t kCount = 20000;
  auto generation = [](const std::string& prefix) {
    platform::PlistArray records;
    for (std::size_t i = 0; i < kCount; ++i) {
      records.push_back(platform::PlistDictionary{{"id", prefix + std::to_string(i)},
                                                  {"title", "Spot " + std::to_string(i)},
                                                  {"activity", "[3,12]"},
                                                  {"latitude", 43.7},
                                                  {"longitude", 7.4}});
    }
    return records;
  };
  // Old ids have the prefix "old" and new ones "new", so any new row that leaked in would change
  // the id set.
  const auto old = generation("old");
  ASSERT_FALSE(store->importDataFromArray(old, "monaco"));
  const auto before = storedIds(monacoStore());
  ASSERT_EQ(before.size(), kCount);

  // Only the last of 20,000 records is refused, so the import has to undo 19,999 mapped records.
  auto refusedRecord = generation("new");
  (*refusedRecord.back().get<platform::PlistDictionary>())["title"] = platform::PlistArray{};
  auto refusedRow = generation("new");
  {
    // The trigger is written straight into the store file with SQLite, outside DataManager; it
    // aborts the insert of the id new19999 (kCount - 1).
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(monacoStore().c_str(), &db), SQLITE_OK);
    const std::string trigger =
        "CREATE TRIGGER refuse_last BEFORE INSERT ON \"Spot\" WHEN NEW.cmsid = 'new" +
        std::to_string(kCount - 1) + "' BEGIN SELECT RAISE(ABORT, 'disk full'); END";
    ASSERT_EQ(sqlite3_exec(db, trigger.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  for (const auto* records : {&refusedRecord, &refusedRow}) {
    const auto error = store->importDataFromArray(*records, "monaco");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "YPK2");
    EXPECT_EQ(storedIds(monacoStore()), before);
  }
  // The same store takes the next good import whole.
  ASSERT_FALSE(store->importDataFromArray(old, "monaco"));
  EXPECT_EQ(storedIds(monacoStore()), before);
}
