#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/entitystore/AttributeValue.h"

namespace platform {

// One prepared statement, finalised when it goes. Values are only ever bound,
// never spliced into the SQL text.
class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, std::string_view sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  bool ok() const { return statement_ != nullptr; }
  // Binds to the 1-based parameter `index`; SQLite keeps its own copy of a text.
  void bind(int index, const AttributeValue& value);
  // Binds without a copy: the value must stay alive and unchanged until the statement is
  // reset, as an object's values do while a save writes them.
  void bindWithoutCopy(int index, const AttributeValue& value);
  void bindTextWithoutCopy(int index, std::string_view text);
  void clearBindings();
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  // Makes the statement ready to run again; bindings are replaced by the next bind().
  void reset();
  AttributeValue column(int index) const;
  std::string columnText(int index) const;

 private:
  sqlite3_stmt* statement_ = nullptr;
};

// Wraps an identifier taken from the model in double quotes.
std::string quoteIdentifier(std::string_view name);

// The connection's last error text.
std::string sqliteMessage(sqlite3* db);

// Runs SQL without results; false on failure.
bool executeSql(sqlite3* db, std::string_view sql);

}  // namespace platform
