/*
 * Measures a guide store built by DataManager from the Monaco guide's articles, repeated under
 * fresh ids to a chosen count. Each benchmark owns a Container, a scratch folder holding the
 * defaults file and the store, removed again when the benchmark ends. The import is timed into a
 * store that already holds the same records, and once more beside PlainBulkInsert, which rewrites
 * the store's own "Spot" rows through bare SQLite. OpenGuide then imports 2,000 spots, opens the
 * city, marks favourites, and the spot queries are timed on it.
 */
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/DataManager.h"
#include "bench/PairedRatio.h"
#include "platform/json/JsonValue.h"

namespace fs = std::filesystem;
using platform::PlistArray;
using platform::PlistDictionary;

namespace {

// The Monaco records repeated with fresh ids up to `count`.
PlistArray monacoRecords(std::size_t count) {
  // The whole file is read into one string and parsed as a JSON array; records are taken from it
  // in turn, so with 500 base records, record 1,234 is a copy of base record 234.
  std::ifstream in(fs::path(YPK_GUIDE_DIR) / "guides/1/articles.json");
  std::ostringstream text;
  text << in.rdbuf();
  const auto parsed = platform::parseJson(text.str());
  const auto& base = *parsed->get<PlistArray>();
  PlistArray records;
  for (std::size_t i = 0; i < count; ++i) {
    auto record = base[i % base.size()];
    (*record.get<PlistDictionary>())["id"] = std::to_string(100000 + i);
    records.push_back(std::move(record));
  }
  return records;
}

double peakRssMiB() {
  rusage usage{};
  // Reports the peak resident size of the whole process so far, so it can include memory used by
  // earlier benchmarks.
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Container {
  fs::path root;
  std::unique_ptr<platform::UserDefaults> defaults;
  std::unique_ptr<DataManager> store;

  Container() {
    std::string pattern = (fs::temp_directory_path() / "ypk-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the folder, which is why the pattern is
    // kept in a writable string.
    root = mkdtemp(pattern.data());
    defaults = std::make_unique<platform::UserDefaults>(root / "defaults.plist");
    // The store takes `*defaults` by reference; since `defaults` is declared before `store`, it is
    // destroyed after it.
    store = std::make_unique<DataManager>(platform::AppFolders(root / "container"),
                                          platform::Bundle(YPK_GUIDE_DIR), *defaults);
  }
  ~Container() {
    // The store is released first so that it lets go of its files before the folder is removed.
    store.reset();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

void BM_ImportIntoExistingStore(benchmark::State& state) {
  Container container;
  const auto records = monacoRecords(static_cast<std::size_t>(state.range(0)));
  // This untimed first import fills the store, so every timed pass imports records that are
  // already present.
  container.store->importDataFromArray(records, "monaco");
  for (auto _ : state) {
    benchmark::DoNotOptimize(container.store->importDataFromArray(records, "monaco"));
  }
  state.counters["records"] = static_cast<double>(records.size());
  state.counters["peak_rss_MiB"] = peakRssMiB();
}
BENCHMARK(BM_ImportIntoExistingStore)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The rows and the schema of the import's "Spot" table as SQLite holds them, read back after
// an import, and written again by plain SQLite: open the file, then in one transaction delete
// the old rows and insert every row through one prepared statement.
class PlainBulkInsert {
 public:
  // Statements run in type order, descending, so a 'table' row sorts ahead of an 'index' row and
  // the table exists before its indexes are made.
  PlainBulkInsert(const fs::path& store, fs::path file) : file_(std::move(file)) {
    sqlite3* source = nullptr;
    sqlite3_open_v2(store.c_str(), &source, SQLITE_OPEN_READONLY, nullptr);
    sqlite3* target = nullptr;
    sqlite3_open_v2(file_.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(target, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(source,
                       "SELECT sql FROM sqlite_master WHERE tbl_name = 'Spot' AND sql IS NOT NULL "
                       "ORDER BY type DESC",
                       -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      sqlite3_exec(target, reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                   nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(statement);
    sqlite3_prepare_v2(source, "SELECT * FROM \"Spot\"", -1, &statement, nullptr);
    // Column 0 is skipped; with a key plus 5 columns, columns_ is 5 and the statement reads ("a",
    // "b", …) VALUES (?, ?, ?, ?, ?).
    columns_ = sqlite3_column_count(statement) - 1;  // all but the row key
    std::string names;
    std::string marks;
    for (int c = 1; c <= columns_; ++c) {
      names += std::string(c == 1 ? "" : ", ") + "\"" + sqlite3_column_name(statement, c) + "\"";
      marks += c == 1 ? "?" : ", ?";
    }
    insertSql_ = "INSERT INTO \"Spot\" (" + names + ") VALUES (" + marks + ")";
    while (sqlite3_step(statement) == SQLITE_ROW) {
      for (int c = 1; c <= columns_; ++c) {
        Value value;
        value.type = sqlite3_column_type(statement, c);
        if (value.type == SQLITE_FLOAT) {
          value.real = sqlite3_column_double(statement, c);
        } else if (value.type == SQLITE_INTEGER) {
          value.integer = sqlite3_column_int64(statement, c);
        } else if (value.type != SQLITE_NULL) {
          // The text is copied into a std::string because SQLite's pointer is only valid until the
          // next step.
          value.text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
        }
        values_.push_back(std::move(value));
      }
    }
    sqlite3_finalize(statement);
    sqlite3_close_v2(target);
    sqlite3_close_v2(source);
  }

  // Values are stored row by row, so 2,000 rows of 5 columns give 10,000 values; no columns yields
  // 0 rows rather than a division by zero.
  std::size_t rows() const { return columns_ > 0 ? values_.size() / columns_ : 0; }

  bool run() const {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN IMMEDIATE; DELETE FROM \"Spot\"", nullptr, nullptr,
                           nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, insertSql_.c_str(), -1, &insert, nullptr) == SQLITE_OK;
    // Once `ok` turns false the loop stops, but the statement is still finalized and the database
    // closed.
    for (std::size_t row = 0; ok && row < rows(); ++row) {
      for (int c = 0; c < columns_; ++c) {
        const Value& value = values_[row * static_cast<std::size_t>(columns_) +
                                     static_cast<std::size_t>(c)];
        if (value.type == SQLITE_FLOAT) {
          sqlite3_bind_double(insert, c + 1, value.real);
        } else if (value.type == SQLITE_INTEGER) {
          sqlite3_bind_int64(insert, c + 1, value.integer);
        } else if (value.type == SQLITE_NULL) {
          sqlite3_bind_null(insert, c + 1);
        } else {
          // SQLITE_STATIC is enough because values_ outlives the statement and is not changed
          // while run() executes.
          sqlite3_bind_text(insert, c + 1, value.text.data(), static_cast<int>(value.text.size()),
                            SQLITE_STATIC);
        }
      }
      // Resetting after each step lets the one prepared statement take the next row's bindings.
      ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    sqlite3_finalize(insert);
    // With no COMMIT, closing the connection rolls back the open transaction, so a failed run
    // leaves the table as it was.
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close_v2(db);
    return ok;
  }

 private:
  struct Value {
    int type = SQLITE_NULL;
    std::string text;
    double real = 0;
    sqlite3_int64 integer = 0;
  };
  fs::path file_;
  int columns_ = 0;
  std::string insertSql_;
  std::vector<Value> values_;  // row by row
};

// The import into a store that holds the same spots already, against plain SQLite writing the
// same rows and columns the same way.
void BM_ImportAgainstSqliteBulkInsert(benchmark::State& state) {
  Container container;
  const auto records = monacoRecords(static_cast<std::size_t>(state.range(0)));
  container.store->importDataFromArray(records, "monaco");
  // Built after the first import, so it reads back exactly the spot rows that import wrote.
  const PlainBulkInsert plain(container.store->importStorePath(), container.root / "plain.sqlite");
  // The read-back row count must equal the record count and one plain run must succeed, or the
  // comparison is skipped.
  if (plain.rows() != records.size() || !plain.run()) {
    state.SkipWithError("the plain copy of the spot table did not build");
    return;
  }
  measurePair(
      state, [&] { return !container.store->importDataFromArray(records, "monaco"); },
      [&] { return plain.run(); });
  state.counters["records"] = static_cast<double>(records.size());
}
BENCHMARK(BM_ImportAgainstSqliteBulkInsert)
    ->Arg(2000)
    ->Arg(20000)
    ->UseManualTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

// An open guide of 2,000 spots with 200 favourites.
struct OpenGuide : Container {
  OpenGuide() {
    store->importDataFromArray(monacoRecords(2000), "monaco");
    // The city must be registered and opened before the favourite and spot queries below.
    store->registerCity(*store->config()->at("monaco").get<PlistDictionary>());
    store->switchToCity("monaco");
    for (int i = 0; i < 200; ++i) {
      // Ids 100000, 100010, … 101990: 200 favourites, each within the 2,000 imported ids.
      store->favorite(*store->objectWithCMSID(std::to_string(100000 + i * 10)));
    }
  }
};

const Activity kAll{{"id", "0"}};

void BM_SpotsForActivity(benchmark::State& state) {
  OpenGuide guide;
  for (auto _ : state) {
    benchmark::DoNotOptimize(guide.store->spotsForActivity(kAll));
  }
}
BENCHMARK(BM_SpotsForActivity)->Unit(benchmark::kMicrosecond);

void BM_SpotsNear(benchmark::State& state) {
  OpenGuide guide;
  const platform::Location here{43.7384, 7.4246};
  for (auto _ : state) {
    benchmark::DoNotOptimize(guide.store->spotsNear(here, kAll));
  }
}
BENCHMARK(BM_SpotsNear)->Unit(benchmark::kMicrosecond);

void BM_FavoritesForActivity(benchmark::State& state) {
  OpenGuide guide;
  for (auto _ : state) {
    benchmark::DoNotOptimize(guide.store->favoritesForActivity(kAll));
  }
}
BENCHMARK(BM_FavoritesForActivity)->Unit(benchmark::kMicrosecond);

void BM_ObjectWithCMSID(benchmark::State& state) {
  OpenGuide guide;
  for (auto _ : state) {
    // Record 1,234 of the 2,000 imported, so the lookup always finds a spot.
    benchmark::DoNotOptimize(guide.store->objectWithCMSID("101234"));
  }
}
BENCHMARK(BM_ObjectWithCMSID)->Unit(benchmark::kMicrosecond);

}  // namespace
