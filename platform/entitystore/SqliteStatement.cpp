/*
 * Wraps one prepared statement, plus the free helpers built on it. Binding either copies text or
 * points at the caller's bytes, depending on the destructor constant handed to SQLite. Reading
 * turns columns back into AttributeValue.
 */
#include "platform/entitystore/SqliteStatement.h"

namespace platform {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) {
  // The SQL's length is passed, so the view need not end in NUL. On failure the statement is
  // dropped and ok() turns false.
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(statement_);
    statement_ = nullptr;
  }
}

SqliteStatement::~SqliteStatement() {
  sqlite3_finalize(statement_);
}

namespace {

// Integers and doubles are passed by value; textLifetime only governs text, and any other
// alternative binds NULL.
void bindValue(sqlite3_stmt* statement, int index, const AttributeValue& value,
               sqlite3_destructor_type textLifetime) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()),
                      textLifetime);
  } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
    sqlite3_bind_int64(statement, index, *integer);
  } else if (const auto* real = std::get_if<double>(&value)) {
    sqlite3_bind_double(statement, index, *real);
  } else {
    sqlite3_bind_null(statement, index);
  }
}

}  // namespace

void SqliteStatement::bind(int index, const AttributeValue& value) {
  bindValue(statement_, index, value, SQLITE_TRANSIENT);
}

void SqliteStatement::bindWithoutCopy(int index, const AttributeValue& value) {
  bindValue(statement_, index, value, SQLITE_STATIC);
}

void SqliteStatement::bindTextWithoutCopy(int index, std::string_view text) {
  // An empty view may have no bytes at all, and SQLite would read a null pointer as NULL.
  sqlite3_bind_text64(statement_, index, text.empty() ? "" : text.data(), text.size(),
                      SQLITE_STATIC, SQLITE_UTF8);
}

void SqliteStatement::clearBindings() {
  sqlite3_clear_bindings(statement_);
}

int SqliteStatement::step() {
  return sqlite3_step(statement_);
}

void SqliteStatement::reset() {
  sqlite3_reset(statement_);
}

AttributeValue SqliteStatement::column(int index) const {
  switch (sqlite3_column_type(statement_, index)) {
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(sqlite3_column_int64(statement_, index));
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement_, index);
    case SQLITE_TEXT:
    // Blobs come back as text with their bytes unchanged.
    case SQLITE_BLOB:
      return columnText(index);
    default:
      return {};
  }
}

std::string SqliteStatement::columnText(int index) const {
  // Reading through the blob call keeps the bytes as stored, embedded NULs included. The size is
  // asked after the pointer, and a NULL column gives an empty string.
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, index));
  const int size = sqlite3_column_bytes(statement_, index);
  return bytes == nullptr ? std::string() : std::string(bytes, static_cast<std::size_t>(size));
}

std::string quoteIdentifier(std::string_view name) {
  // Embedded double quotes are doubled, so a"b becomes "a""b".
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') {
      quoted += '"';
    }
  }
  return quoted + "\"";
}

std::string sqliteMessage(sqlite3* db) {
  const char* message = sqlite3_errmsg(db);
  return message == nullptr ? std::string("unknown SQLite error") : std::string(message);
}

bool executeSql(sqlite3* db, std::string_view sql) {
  SqliteStatement statement(db, sql);
  if (!statement.ok()) {
    return false;
  }
  int rc;
  // Rows are stepped through and dropped; only a finish with SQLITE_DONE counts as success.
  while ((rc = statement.step()) == SQLITE_ROW) {
  }
  return rc == SQLITE_DONE;
}

}  // namespace platform
