#include "platform/entitystore/ManagedObjectContext.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "platform/entitystore/SqliteStatement.h"

namespace platform {
namespace {

bool matches(const ManagedObject& object, const std::optional<Predicate>& predicate) {
  if (!predicate) {
    return true;
  }
  const AttributeValue& value = object.value(predicate->attribute);
  if (const auto* text = std::get_if<std::string>(&predicate->equals)) {
    const auto* stored = std::get_if<std::string>(&value);
    return stored != nullptr && *stored == *text;
  }
  const auto wanted = std::get<std::int64_t>(predicate->equals);
  if (const auto* integer = std::get_if<std::int64_t>(&value)) {
    return *integer == wanted;
  }
  const auto* real = std::get_if<double>(&value);
  return real != nullptr && *real == static_cast<double>(wanted);
}

// The order SQLite gives: absent values, then numbers, then text by bytes.
int rank(const AttributeValue& value) {
  if (isAbsent(value)) {
    return 0;
  }
  return std::holds_alternative<std::string>(value) ? 2 : 1;
}

double asReal(const AttributeValue& value) {
  if (const auto* integer = std::get_if<std::int64_t>(&value)) {
    return static_cast<double>(*integer);
  }
  return std::get<double>(value);
}

bool lessThan(const AttributeValue& a, const AttributeValue& b) {
  const int rankA = rank(a);
  const int rankB = rank(b);
  if (rankA != rankB) {
    return rankA < rankB;
  }
  if (rankA == 1) {
    return asReal(a) < asReal(b);
  }
  if (rankA == 2) {
    return std::get<std::string>(a) < std::get<std::string>(b);
  }
  return false;
}

std::string whereClause(const FetchRequest& request) {
  return request.predicate ? " WHERE " + quoteIdentifier(request.predicate->attribute) + " = ?"
                           : std::string();
}

void bindPredicate(SqliteStatement& statement, const FetchRequest& request) {
  if (request.predicate) {
    std::visit([&](const auto& value) { statement.bind(1, AttributeValue{value}); },
               request.predicate->equals);
  }
}

}  // namespace

ManagedObjectContext::ManagedObjectContext(std::shared_ptr<PersistentStoreCoordinator> coordinator)
    : coordinator_(std::move(coordinator)), owner_(std::this_thread::get_id()) {}

void ManagedObjectContext::requireOwnerThread() const {
  if (std::this_thread::get_id() != owner_) {
    throw std::logic_error("a managed object context was used off the thread that created it");
  }
}

ManagedObjectPtr ManagedObjectContext::insertObject(const std::string& entityName) {
  requireOwnerThread();
  const auto* entity = coordinator_->model().entity(entityName);
  if (entity == nullptr) {
    return nullptr;
  }
  auto object = std::make_shared<ManagedObject>(*entity, 0);
  inserted_.push_back(object);
  return object;
}

void ManagedObjectContext::deleteObject(const ManagedObjectPtr& object) {
  requireOwnerThread();
  if (object == nullptr || object->deleted_) {
    return;
  }
  const auto pending = std::find(inserted_.begin(), inserted_.end(), object);
  if (pending != inserted_.end()) {
    inserted_.erase(pending);
  } else if (object->rowKey() != 0) {
    deleted_.push_back(object);
  } else {
    return;  // not an object of this context
  }
  object->deleted_ = true;
}

std::optional<StoreError> ManagedObjectContext::checkRequest(
    const FetchRequest& request, const EntityDescription** entity) const {
  if (!coordinator_->hasStore()) {
    return StoreError{StoreError::kNoStore, "the coordinator has no store"};
  }
  *entity = coordinator_->model().entity(request.entityName);
  if (*entity == nullptr) {
    return StoreError{StoreError::kQueryFailed, "unknown entity " + request.entityName};
  }
  for (const std::string* name : {request.predicate ? &request.predicate->attribute : nullptr,
                                  request.sort ? &request.sort->attribute : nullptr}) {
    if (name == nullptr) {
      continue;
    }
    const auto* attribute = (*entity)->attribute(*name);
    if (attribute == nullptr || !attribute->isStored()) {
      return StoreError{StoreError::kQueryFailed, "not a stored attribute: " + *name};
    }
  }
  return std::nullopt;
}

ManagedObjectPtr ManagedObjectContext::registeredObject(const EntityDescription& entity,
                                                        std::int64_t rowKey,
                                                        std::vector<AttributeValue> columns) {
  auto& rows = registered_[entity.name()];
  auto& object = rows[rowKey];
  if (object == nullptr) {
    object = std::make_shared<ManagedObject>(entity, rowKey);
    object->load(std::move(columns));
  } else if (!object->changed_ && !object->deleted_) {
    // Another coordinator may have written the row since; unchanged objects follow it.
    object->load(std::move(columns));
  }
  return object;
}

FetchResult ManagedObjectContext::executeFetch(const FetchRequest& request) {
  requireOwnerThread();
  FetchResult result;
  const EntityDescription* entity = nullptr;
  if ((result.error = checkRequest(request, &entity))) {
    return result;
  }
  const auto columns = entity->columnNames();
  std::string sql = "SELECT \"_pk\"";
  for (const auto& column : columns) {
    sql += ", " + quoteIdentifier(column);
  }
  sql += " FROM " + quoteIdentifier(entity->name()) + whereClause(request);
  if (request.sort) {
    sql += " ORDER BY " + quoteIdentifier(request.sort->attribute) +
           (request.sort->ascending ? " ASC" : " DESC") + ", \"_pk\"";
  }
  {
    std::lock_guard guard(coordinator_->mutex());
    SqliteStatement statement(coordinator_->connection(), sql);
    if (!statement.ok()) {
      result.error =
          StoreError{StoreError::kQueryFailed, sqliteMessage(coordinator_->connection())};
      return result;
    }
    bindPredicate(statement, request);
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW) {
      const auto key = statement.column(0);
      if (!std::holds_alternative<std::int64_t>(key)) {
        continue;
      }
      std::vector<AttributeValue> values;
      values.reserve(columns.size());
      for (std::size_t i = 0; i < columns.size(); ++i) {
        values.push_back(statement.column(static_cast<int>(i + 1)));
      }
      auto object = registeredObject(*entity, std::get<std::int64_t>(key), std::move(values));
      if (!object->deleted_) {
        result.objects.push_back(std::move(object));
      }
    }
    if (rc != SQLITE_DONE) {
      result.objects.clear();
      result.error =
          StoreError{StoreError::kQueryFailed, sqliteMessage(coordinator_->connection())};
      return result;
    }
  }
  bool addedPending = false;
  for (const auto& object : inserted_) {
    if (&object->entity() == entity && matches(*object, request.predicate)) {
      result.objects.push_back(object);
      addedPending = true;
    }
  }
  if (addedPending && request.sort) {
    const auto& sort = *request.sort;
    std::stable_sort(result.objects.begin(), result.objects.end(),
                     [&](const ManagedObjectPtr& a, const ManagedObjectPtr& b) {
                       return sort.ascending
                                  ? lessThan(a->value(sort.attribute), b->value(sort.attribute))
                                  : lessThan(b->value(sort.attribute), a->value(sort.attribute));
                     });
  }
  return result;
}

CountResult ManagedObjectContext::count(const FetchRequest& request) {
  requireOwnerThread();
  CountResult result;
  const EntityDescription* entity = nullptr;
  if ((result.error = checkRequest(request, &entity))) {
    return result;
  }
  {
    std::lock_guard guard(coordinator_->mutex());
    SqliteStatement statement(
        coordinator_->connection(),
        "SELECT count(*) FROM " + quoteIdentifier(entity->name()) + whereClause(request));
    if (statement.ok()) {
      bindPredicate(statement, request);
    }
    if (!statement.ok() || statement.step() != SQLITE_ROW) {
      result.error =
          StoreError{StoreError::kQueryFailed, sqliteMessage(coordinator_->connection())};
      return result;
    }
    result.count = static_cast<std::size_t>(std::get<std::int64_t>(statement.column(0)));
  }
  for (const auto& object : deleted_) {
    if (&object->entity() == entity && matches(*object, request.predicate) && result.count > 0) {
      --result.count;
    }
  }
  for (const auto& object : inserted_) {
    if (&object->entity() == entity && matches(*object, request.predicate)) {
      ++result.count;
    }
  }
  return result;
}

bool ManagedObjectContext::hasChanges() const {
  requireOwnerThread();
  if (!inserted_.empty() || !deleted_.empty()) {
    return true;
  }
  for (const auto& [entity, rows] : registered_) {
    for (const auto& [key, object] : rows) {
      if (object->changed_) {
        return true;
      }
    }
  }
  return false;
}

std::optional<StoreError> ManagedObjectContext::writeChanges(
    std::vector<std::int64_t>& newRowKeys) {
  sqlite3* db = coordinator_->connection();
  auto failed = [db] { return StoreError{StoreError::kSaveFailed, sqliteMessage(db)}; };
  for (const auto& object : deleted_) {
    SqliteStatement statement(
        db, "DELETE FROM " + quoteIdentifier(object->entity().name()) + " WHERE \"_pk\" = ?");
    if (!statement.ok()) {
      return failed();
    }
    statement.bind(1, object->rowKey());
    if (statement.step() != SQLITE_DONE) {
      return failed();
    }
  }
  for (const auto& [entityName, rows] : registered_) {
    for (const auto& [key, object] : rows) {
      if (!object->changed_ || object->deleted_) {
        continue;
      }
      const auto columns = object->entity().columnNames();
      if (columns.empty()) {
        continue;
      }
      std::string sql = "UPDATE " + quoteIdentifier(entityName) + " SET ";
      for (std::size_t i = 0; i < columns.size(); ++i) {
        sql += (i == 0 ? "" : ", ") + quoteIdentifier(columns[i]) + " = ?";
      }
      SqliteStatement statement(db, sql + " WHERE \"_pk\" = ?");
      if (!statement.ok()) {
        return failed();
      }
      const auto values = object->storedColumnValues();
      for (std::size_t i = 0; i < values.size(); ++i) {
        statement.bind(static_cast<int>(i + 1), values[i]);
      }
      statement.bind(static_cast<int>(values.size() + 1), key);
      if (statement.step() != SQLITE_DONE) {
        return failed();
      }
    }
  }
  // One prepared statement per entity serves all its inserts.
  std::map<const EntityDescription*, std::unique_ptr<SqliteStatement>> inserts;
  for (const auto& object : inserted_) {
    auto& statement = inserts[&object->entity()];
    if (statement == nullptr) {
      const auto columns = object->entity().columnNames();
      std::string sql = "INSERT INTO " + quoteIdentifier(object->entity().name());
      if (columns.empty()) {
        sql += " DEFAULT VALUES";
      } else {
        std::string names;
        std::string marks;
        for (std::size_t i = 0; i < columns.size(); ++i) {
          names += (i == 0 ? "" : ", ") + quoteIdentifier(columns[i]);
          marks += i == 0 ? "?" : ", ?";
        }
        sql += " (" + names + ") VALUES (" + marks + ")";
      }
      statement = std::make_unique<SqliteStatement>(db, sql);
    }
    if (!statement->ok()) {
      return failed();
    }
    const auto values = object->storedColumnValues();
    for (std::size_t i = 0; i < values.size(); ++i) {
      statement->bind(static_cast<int>(i + 1), values[i]);
    }
    const int rc = statement->step();
    if (rc != SQLITE_DONE) {
      return failed();
    }
    newRowKeys.push_back(sqlite3_last_insert_rowid(db));
    statement->reset();
  }
  return std::nullopt;
}

std::optional<StoreError> ManagedObjectContext::save() {
  requireOwnerThread();
  if (!hasChanges()) {
    return std::nullopt;
  }
  if (!coordinator_->hasStore()) {
    return StoreError{StoreError::kNoStore, "the coordinator has no store"};
  }
  std::lock_guard guard(coordinator_->mutex());
  sqlite3* db = coordinator_->connection();
  if (!executeSql(db, "BEGIN IMMEDIATE")) {
    return StoreError{StoreError::kSaveFailed, sqliteMessage(db)};
  }
  std::vector<std::int64_t> newRowKeys;
  auto failure = writeChanges(newRowKeys);
  if (!failure && !executeSql(db, "COMMIT")) {
    failure = StoreError{StoreError::kSaveFailed, sqliteMessage(db)};
  }
  if (failure) {
    executeSql(db, "ROLLBACK");
    return failure;
  }
  // Only now that the transaction holds do the objects take on their stored state.
  for (std::size_t i = 0; i < inserted_.size(); ++i) {
    auto& object = inserted_[i];
    object->rowKey_ = newRowKeys[i];
    object->changed_ = false;
    registered_[object->entity().name()][object->rowKey_] = object;
  }
  for (const auto& object : deleted_) {
    registered_[object->entity().name()].erase(object->rowKey());
  }
  for (auto& [entity, rows] : registered_) {
    for (auto& [key, object] : rows) {
      object->changed_ = false;
    }
  }
  inserted_.clear();
  deleted_.clear();
  return std::nullopt;
}

}  // namespace platform
