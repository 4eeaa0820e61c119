#pragma once

#include <map>
#include <memory>
#include <utility>

#include "platform/entitystore/EntityDescription.h"
#include "platform/entitystore/SqliteStatement.h"

struct sqlite3;

namespace platform {

// What a save does to an entity's table, each with one statement.
enum class EntityOperation {
  kInsert,     // every column, in column order
  kUpdate,     // every column, then the row key
  kDeleteRow,  // the row key
  kDeleteAll,  // no parameters
};

// The write statements of one connection, prepared once per entity and operation and kept
// for the life of the store, so a save of many rows prepares nothing. Used under the
// coordinator's lock; a statement is handed out reset and must be reset again after use
// (StatementUse does both).
class StatementCache {
 public:
  explicit StatementCache(sqlite3* db) : db_(db) {}
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // Null when SQLite refuses the statement (the table changed under the store); a refusal
  // is not kept, so a later call tries again.
  SqliteStatement* statement(const EntityDescription& entity, EntityOperation operation);

 private:
  sqlite3* db_;
  std::map<std::pair<const EntityDescription*, EntityOperation>, std::unique_ptr<SqliteStatement>>
      statements_;
};

// Resets a cached statement and lets go of its bindings when a use ends, also on an early
// return, so that no use sees another's values and no binding outlives the values it
// points at.
class StatementUse {
 public:
  explicit StatementUse(SqliteStatement& statement) : statement_(statement) {}
  ~StatementUse() {
    statement_.reset();
    statement_.clearBindings();
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  SqliteStatement& statement_;
};

}  // namespace platform
