/*
 * Prepares each entity's write statements on first request and keeps them in a map keyed by the
 * entity's address and the operation, so later saves reuse them.
 */
#include "platform/entitystore/StatementCache.h"

#include <string>

namespace platform {
namespace {

std::string sqlFor(const EntityDescription& entity, EntityOperation operation) {
  const std::string table = quoteIdentifier(entity.name());
  const auto columns = entity.columnNames();
  switch (operation) {
    case EntityOperation::kInsert: {
      if (columns.empty()) {
        return "INSERT INTO " + table + " DEFAULT VALUES";
      }
      std::string names;
      std::string marks;
      for (std::size_t i = 0; i < columns.size(); ++i) {
        names += (i == 0 ? "" : ", ") + quoteIdentifier(columns[i]);
        marks += i == 0 ? "?" : ", ?";
      }
      // For example, the columns title and year give INSERT INTO "Book" ("title", "year") VALUES
      // (?, ?).
      return "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
    }
    case EntityOperation::kUpdate: {
      // Asked for entities with columns only: without any, a row has nothing to update.
      std::string sql = "UPDATE " + table + " SET ";
      for (std::size_t i = 0; i < columns.size(); ++i) {
        sql += (i == 0 ? "" : ", ") + quoteIdentifier(columns[i]) + " = ?";
      }
      // The row key is the parameter after the last column: with two columns it is 3.
      return sql + " WHERE \"_pk\" = ?";
    }
    case EntityOperation::kDeleteRow:
      return "DELETE FROM " + table + " WHERE \"_pk\" = ?";
    case EntityOperation::kDeleteAll:
      return "DELETE FROM " + table;
  }
  return {};
}

}  // namespace

SqliteStatement* StatementCache::statement(const EntityDescription& entity,
                                           EntityOperation operation) {
  // A miss inserts an empty entry, which stays empty when preparing fails, so the next call
  // prepares again. A copied entity has another address and gets its own statements.
  auto& cached = statements_[{&entity, operation}];
  if (cached == nullptr) {
    auto prepared = std::make_unique<SqliteStatement>(db_, sqlFor(entity, operation));
    if (!prepared->ok()) {
      return nullptr;
    }
    cached = std::move(prepared);
  }
  return cached.get();
}

}  // namespace platform
