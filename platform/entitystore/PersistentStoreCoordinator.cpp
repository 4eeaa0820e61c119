/*
 * Opens one SQLite file for a model and brings its schema in line with that model. addStore opens
 * the connection, prepareSchema chooses between a new file, a matching file and a migration, and
 * createTables builds or extends the tables in one transaction. The model name and version hash
 * are kept in a store_metadata table and compared on every open. The connection and the statement
 * cache are kept only when the whole sequence succeeds, and all of it runs under the mutex taken
 * in addStore.
 */
#include "platform/entitystore/PersistentStoreCoordinator.h"

#include <sqlite3.h>

#include <map>

#include "platform/entitystore/SqliteStatement.h"
#include "platform/entitystore/StatementCache.h"

namespace platform {
namespace {

// SQLite waits up to five seconds for another connection's lock before a call fails as busy.
constexpr int kBusyTimeoutMs = 5000;

// These strings are also compared with the declared types read back from an existing file, so
// changing one makes older files fail with kIncompatibleSchema.
std::string declaredType(AttributeKind kind) {
  switch (kind) {
    case AttributeKind::Text:
      return "TEXT";
    case AttributeKind::Integer:
      return "INTEGER";
    default:
      return "REAL";
  }
}

// Nothing when the metadata table or the key is missing, since preparing or stepping then fails.
std::optional<std::string> metadataValue(sqlite3* db, const char* key) {
  SqliteStatement statement(db, "SELECT value FROM store_metadata WHERE key = ?");
  if (!statement.ok()) {
    return std::nullopt;
  }
  statement.bind(1, std::string(key));
  if (statement.step() != SQLITE_ROW) {
    return std::nullopt;
  }
  return statement.columnText(0);
}

bool tableExists(sqlite3* db, const std::string& name) {
  SqliteStatement statement(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
  statement.bind(1, name);
  return statement.ok() && statement.step() == SQLITE_ROW;
}

// Column name to declared type, as the file has them.
std::map<std::string, std::string> tableColumns(sqlite3* db, const std::string& table) {
  std::map<std::string, std::string> columns;
  SqliteStatement statement(db, "SELECT name, type FROM pragma_table_info(?)");
  statement.bind(1, table);
  while (statement.ok() && statement.step() == SQLITE_ROW) {
    columns[statement.columnText(0)] = statement.columnText(1);
  }
  return columns;
}

bool setMetadata(sqlite3* db, const char* key, const std::string& value) {
  SqliteStatement statement(db, "INSERT OR REPLACE INTO store_metadata (key, value) VALUES (?, ?)");
  statement.bind(1, std::string(key));
  statement.bind(2, value);
  return statement.ok() && statement.step() == SQLITE_DONE;
}

StoreError error(int code, std::string message) {
  return StoreError{code, std::move(message)};
}

}  // namespace

PersistentStoreCoordinator::PersistentStoreCoordinator(
    std::shared_ptr<const ManagedObjectModel> model)
    : model_(std::move(model)) {}

PersistentStoreCoordinator::~PersistentStoreCoordinator() {
  // Statements first: a connection with live statements would only close when they go.
  statements_.reset();
  // Also runs when no store was added: closing a null connection does nothing.
  sqlite3_close_v2(db_);
}

std::optional<StoreError> PersistentStoreCoordinator::addStore(const std::filesystem::path& path,
                                                               StoreOptions options) {
  std::lock_guard guard(mutex_);
  if (db_ != nullptr) {
    return error(StoreError::kOpenFailed, "the coordinator already has a store");
  }
  sqlite3* db = nullptr;
  const int rc =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite may hand back a connection even when opening fails, so its message is taken before it
    // is closed.
    auto failure =
        error(StoreError::kOpenFailed, "cannot open " + path.string() + ": " + sqliteMessage(db));
    sqlite3_close_v2(db);
    return failure;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // Set before prepareSchema, which works through db_. On failure it is closed and nulled again,
  // so hasStore stays false and a later addStore can retry.
  db_ = db;
  if (auto failure = prepareSchema(options)) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return failure;
  }
  statements_ = std::make_unique<StatementCache>(db_);
  return std::nullopt;
}

std::optional<StoreError> PersistentStoreCoordinator::prepareSchema(StoreOptions options) {
  // Reading the schema is the first access to the file's bytes: a file that is not
  // SQLite fails here.
  std::int64_t objectCount = 0;
  {
    SqliteStatement count(db_, "SELECT count(*) FROM sqlite_master");
    if (!count.ok() || count.step() != SQLITE_ROW) {
      return error(StoreError::kNotAStore, "not a store file: " + sqliteMessage(db_));
    }
    objectCount = std::get<std::int64_t>(count.column(0));
  }
  if (!executeSql(db_, "PRAGMA journal_mode=WAL")) {
    return error(StoreError::kOpenFailed, "cannot set the journal mode: " + sqliteMessage(db_));
  }
  // A file with no schema objects, such as one just created, gets the full schema.
  if (objectCount == 0) {
    return createTables(false);
  }
  if (!tableExists(db_, "store_metadata")) {
    return error(StoreError::kNotAStore, "the file holds no store metadata");
  }
  const auto modelName = metadataValue(db_, "model");
  // A missing model entry is an empty optional, which never equals the name, so it counts as a
  // mismatch too.
  if (modelName != model_->name()) {
    return error(StoreError::kModelMismatch,
                 "the store was written with the model \"" + modelName.value_or("") + "\"");
  }
  // The same version hash means the file already matches and nothing is written.
  if (metadataValue(db_, "model_version") == model_->versionHash()) {
    return std::nullopt;
  }
  if (!options.migrateAutomatically || !options.inferMappingAutomatically) {
    return error(StoreError::kModelMismatch, "the store needs a migration");
  }
  return createTables(true);
}

// Creates what the file lacks, in one transaction: the whole schema for a new file,
// the missing tables and columns for an earlier version of the model.
std::optional<StoreError> PersistentStoreCoordinator::createTables(bool existingFile) {
  // IMMEDIATE takes the write lock at once, so another writer cannot slip in between reading the
  // columns and altering them.
  if (!executeSql(db_, "BEGIN IMMEDIATE")) {
    return error(StoreError::kOpenFailed, "cannot start the schema update: " + sqliteMessage(db_));
  }
  // Every failure after BEGIN goes through here, so the schema changes made so far are rolled
  // back.
  auto fail = [this](int code, std::string message) {
    executeSql(db_, "ROLLBACK");
    return error(code, std::move(message));
  };
  if (!executeSql(db_, "CREATE TABLE IF NOT EXISTS store_metadata (key TEXT PRIMARY KEY, value)")) {
    return fail(StoreError::kOpenFailed, sqliteMessage(db_));
  }
  for (const auto& entity : model_->entities()) {
    const std::string table = quoteIdentifier(entity.name());
    // For example, Book with title (Text), year (Integer) and a to-one author gives title TEXT,
    // year INTEGER and author INTEGER. To-many relationships get no column.
    std::vector<std::pair<std::string, std::string>> wanted;  // column, declared type
    for (const auto& attribute : entity.attributes()) {
      if (attribute.isStored()) {
        wanted.emplace_back(attribute.name, declaredType(attribute.kind));
      }
    }
    for (const auto& relationship : entity.relationships()) {
      if (!relationship.toMany) {
        wanted.emplace_back(relationship.name, "INTEGER");
      }
    }
    if (!existingFile || !tableExists(db_, entity.name())) {
      std::string sql = "CREATE TABLE " + table + " (\"_pk\" INTEGER PRIMARY KEY";
      for (const auto& [column, type] : wanted) {
        sql += ", " + quoteIdentifier(column) + " " + type;
      }
      if (!executeSql(db_, sql + ")")) {
        return fail(StoreError::kOpenFailed, sqliteMessage(db_));
      }
    } else {
      const auto present = tableColumns(db_, entity.name());
      // Only the model's columns are checked; columns the file has beyond them are left in place.
      for (const auto& [column, type] : wanted) {
        const auto found = present.find(column);
        if (found == present.end()) {
          if (!executeSql(db_, "ALTER TABLE " + table + " ADD COLUMN " + quoteIdentifier(column) +
                                   " " + type)) {
            return fail(StoreError::kOpenFailed, sqliteMessage(db_));
          }
        } else if (found->second != type) {
          return fail(StoreError::kIncompatibleSchema,
                      "the column " + entity.name() + "." + column + " holds another kind");
        }
      }
    }
    if (entity.attribute("cmsid") != nullptr &&
        !executeSql(db_, "CREATE INDEX IF NOT EXISTS " + quoteIdentifier(entity.name() + "_cmsid") +
                             " ON " + table + " (\"cmsid\")")) {
      return fail(StoreError::kOpenFailed, sqliteMessage(db_));
    }
  }
  // Written last and inside the transaction, so a failed update leaves the old version hash and is
  // tried again on the next open.
  if (!setMetadata(db_, "model", model_->name()) ||
      !setMetadata(db_, "model_version", model_->versionHash())) {
    return fail(StoreError::kOpenFailed, sqliteMessage(db_));
  }
  if (!executeSql(db_, "COMMIT")) {
    return fail(StoreError::kOpenFailed, sqliteMessage(db_));
  }
  return std::nullopt;
}

}  // namespace platform
