/*
 * Keeps a thread-confined view of the store. Fetched rows map to one object per entity and row key
 * in registered_, while pending inserts, single deletes and whole-entity deletes wait in
 * inserted_, deleted_ and emptied_. Fetches and counts read the store under the coordinator's
 * mutex, then adjust the answer for what is still pending in memory. Saving writes everything in
 * one immediate transaction, and only after a commit do the objects take on their stored state.
 * Every public method first checks that it runs on the creating thread.
 */
#include "platform/entitystore/ManagedObjectContext.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "platform/entitystore/NewRow.h"
#include "platform/entitystore/SqliteStatement.h"
#include "platform/entitystore/StatementCache.h"

namespace platform {
namespace {

// Mirrors the SQL "attribute = ?" for pending objects held in memory: text matches text only,
// while an integer predicate also matches an equal real, e.g. 3 matches 3.0.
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

// Orders pending objects as the store's ORDER BY would: different ranks compare by rank, integers
// and reals compare as reals, and two absent values count as equal.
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

// Only the quoted attribute name enters the SQL, and checkRequest has already required it to be a
// stored attribute; the value goes through parameter 1.
std::string whereClause(const FetchRequest& request) {
  return request.predicate ? " WHERE " + quoteIdentifier(request.predicate->attribute) + " = ?"
                           : std::string();
}

void bindPredicate(SqliteStatement& statement, const FetchRequest& request) {
  if (request.predicate) {
    // Turns the predicate's text or integer into an AttributeValue of the same alternative for
    // binding.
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

// The object has row key 0 and stays out of registered_ until save() assigns its key.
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
  // An object already marked deleted returns at once, so it is never queued twice.
  if (object == nullptr || object->deleted_) {
    return;
  }
  // A pending insert never reached the store, so it is only dropped from inserted_; a stored
  // object is queued for the DELETE in save().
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

bool ManagedObjectContext::deleteAllObjects(const std::string& entityName) {
  requireOwnerThread();
  const auto* entity = coordinator_->model().entity(entityName);
  if (entity == nullptr) {
    return false;
  }
  // The filter marks objects as it removes them, so each object dropped from a pending list also
  // reads as deleted to anyone holding it.
  auto ofEntity = [entity](const ManagedObjectPtr& object) {
    if (&object->entity() != entity) {
      return false;
    }
    object->deleted_ = true;
    return true;
  };
  std::erase_if(inserted_, ofEntity);
  // The one statement covers the entity's single deletes too.
  std::erase_if(deleted_, ofEntity);
  // Registered objects stay in the map and are only flagged, so writeChanges skips updating them.
  const auto rows = registered_.find(entityName);
  if (rows != registered_.end()) {
    for (const auto& [key, object] : rows->second) {
      object->deleted_ = true;
    }
  }
  emptied_.insert(entity);
  return true;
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
  // Checks the predicate's attribute and the sort's attribute alike, skipping whichever the
  // request lacks; transient attributes fail because they have no column.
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
  // The first sight of a row creates an empty slot here, so one object stands for each entity and
  // row key while the context keeps it.
  auto& rows = registered_[entity.name()];
  auto& object = rows[rowKey];
  // A new row is loaded once; an existing object is reloaded only when it has no unsaved change
  // and is not deleted, so pending edits survive a fetch.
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
  // On any error the result carries it and no objects.
  if ((result.error = checkRequest(request, &entity))) {
    return result;
  }
  // The selected columns follow columnNames(), the order load() reads them in, after "_pk" in
  // column 0.
  const auto columns = entity->columnNames();
  std::string sql = "SELECT \"_pk\"";
  for (const auto& column : columns) {
    sql += ", " + quoteIdentifier(column);
  }
  sql += " FROM " + quoteIdentifier(entity->name()) + whereClause(request);
  if (request.sort) {
    // Ties are broken by "_pk" so rows with equal sort values come back in a fixed order.
    sql += " ORDER BY " + quoteIdentifier(request.sort->attribute) +
           (request.sort->ascending ? " ASC" : " DESC") + ", \"_pk\"";
  }
  // An emptied entity's stored rows are as good as gone.
  if (!isEmptied(*entity)) {
    std::lock_guard guard(coordinator_->mutex());
    SqliteStatement statement(coordinator_->connection(), sql);
    if (!statement.ok()) {
      result.error =
          StoreError{StoreError::kQueryFailed, sqliteMessage(coordinator_->connection())};
      return result;
    }
    bindPredicate(statement, request);
    int rc;
    // Rows whose key is not an integer are skipped; objects flagged deleted stay registered but
    // are left out of the answer.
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
    // Any ending other than SQLITE_DONE discards the partial answer, so callers never see a
    // half-read result.
    if (rc != SQLITE_DONE) {
      result.objects.clear();
      result.error =
          StoreError{StoreError::kQueryFailed, sqliteMessage(coordinator_->connection())};
      return result;
    }
  }
  // Pending inserts are appended after the stored rows. The list is resorted only when one was
  // added, since the SQL already sorted the stored rows.
  bool addedPending = false;
  for (const auto& object : inserted_) {
    if (&object->entity() == entity && matches(*object, request.predicate)) {
      result.objects.push_back(object);
      addedPending = true;
    }
  }
  if (addedPending && request.sort) {
    const auto& sort = *request.sort;
    // stable_sort keeps the store's order, including its "_pk" tie-break, among rows with equal
    // values; descending swaps the operands, so equal values still keep their place.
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
  // An emptied entity counts as having no stored rows, so only pending inserts are counted.
  if (!isEmptied(*entity)) {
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
    // count(*) yields one integer row, so reading it as an integer cannot fail once the step gave
    // a row.
    result.count = static_cast<std::size_t>(std::get<std::int64_t>(statement.column(0)));
  }
  // Pending deletes are subtracted when their in-memory values match the predicate; the guard
  // keeps the unsigned count from wrapping, so a count of 0 stays 0.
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
  // Any pending insert, delete or emptied entity is a change on its own; otherwise only a
  // registered object with a marked change counts.
  if (!inserted_.empty() || !deleted_.empty() || !emptied_.empty()) {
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

namespace {

// Binds the object's stored attributes and to-one relationships, in column order, from
// parameter 1 on, without copying them: the object outlives the statement's use. Answers
// the next parameter's index.
int bindStoredColumns(SqliteStatement& statement, const EntityDescription& entity,
                      const std::vector<AttributeValue>& values, const ManagedObject& object) {
  // Parameters are numbered from 1 in columnNames() order; a relationship with no destination
  // binds as absent.
  int parameter = 1;
  const auto& attributes = entity.attributes();
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    if (attributes[i].isStored()) {
      statement.bindWithoutCopy(parameter++, values[i]);
    }
  }
  for (const auto& relationship : entity.relationships()) {
    if (!relationship.toMany) {
      const std::int64_t key = object.relatedRowKey(relationship.name);
      statement.bind(parameter++, key != 0 ? AttributeValue{key} : AttributeValue{});
    }
  }
  return parameter;
}

}  // namespace

// Runs the whole-entity deletes, then the single deletes, the updates and the inserts, stopping at
// the first failure. Inserts run one at a time so that each new key can be read right after its
// step.
std::optional<StoreError> ManagedObjectContext::writeChanges(
    std::vector<std::int64_t>& newRowKeys) {
  sqlite3* db = coordinator_->connection();
  StatementCache& statements = *coordinator_->statements();
  auto failed = [db] { return StoreError{StoreError::kSaveFailed, sqliteMessage(db)}; };
  // Runs a cached statement once; false when SQLite refuses it or its step.
  auto run = [&](const EntityDescription& entity, EntityOperation operation, auto&& bind) {
    SqliteStatement* statement = statements.statement(entity, operation);
    if (statement == nullptr) {
      return false;
    }
    const StatementUse use(*statement);
    bind(*statement);
    return statement->step() == SQLITE_DONE;
  };
  for (const EntityDescription* entity : emptied_) {
    if (!run(*entity, EntityOperation::kDeleteAll, [](SqliteStatement&) {})) {
      return failed();
    }
  }
  for (const auto& object : deleted_) {
    if (!run(object->entity(), EntityOperation::kDeleteRow,
             [&](SqliteStatement& statement) { statement.bind(1, object->rowKey()); })) {
      return failed();
    }
  }
  for (const auto& [entityName, rows] : registered_) {
    for (const auto& row : rows) {
      const ManagedObject& object = *row.second;
      // Deleted objects are skipped, and so are entities whose columnNames() is empty, which have
      // nothing to update.
      if (!object.changed_ || object.deleted_ || object.entity().columnNames().empty()) {
        continue;
      }
      if (!run(object.entity(), EntityOperation::kUpdate, [&](SqliteStatement& statement) {
            const int keyParameter =
                bindStoredColumns(statement, object.entity(), object.values_, object);
            // The row key follows the column parameters: with two columns, they bind as parameters
            // 1 and 2 and the key as 3.
            statement.bind(keyParameter, row.first);
          })) {
        return failed();
      }
    }
  }
  newRowKeys.reserve(inserted_.size());
  for (const auto& object : inserted_) {
    if (!run(object->entity(), EntityOperation::kInsert, [&](SqliteStatement& statement) {
          bindStoredColumns(statement, object->entity(), object->values_, *object);
        })) {
      return failed();
    }
    // newRowKeys lines up with inserted_ by index, which saveInTransaction relies on to give each
    // object its key.
    newRowKeys.push_back(sqlite3_last_insert_rowid(db));
  }
  return std::nullopt;
}

std::optional<StoreError> ManagedObjectContext::writeNewRows(const EntityDescription& entity,
                                                             std::size_t count,
                                                             const RowFiller& fill) {
  sqlite3* db = coordinator_->connection();
  SqliteStatement* insert = coordinator_->statements()->statement(entity, EntityOperation::kInsert);
  if (insert == nullptr) {
    return StoreError{StoreError::kSaveFailed, sqliteMessage(db)};
  }
  NewRow row(entity, *insert);
  // Every row reuses the one cached insert statement and the one NewRow over it; the first refusal
  // or failed step ends the loop, and the caller rolls back.
  for (std::size_t index = 0; index < count; ++index) {
    const StatementUse use(*insert);
    if (auto refusal = fill(index, row)) {
      return StoreError{StoreError::kRowRefused, std::move(*refusal)};
    }
    if (insert->step() != SQLITE_DONE) {
      return StoreError{StoreError::kSaveFailed, sqliteMessage(db)};
    }
  }
  return std::nullopt;
}

std::optional<StoreError> ManagedObjectContext::save() {
  requireOwnerThread();
  // With nothing pending no transaction is started, and the answer is success.
  if (!hasChanges()) {
    return std::nullopt;
  }
  return saveInTransaction(nullptr, 0, nullptr);
}

std::optional<StoreError> ManagedObjectContext::saveWithNewRows(const std::string& entityName,
                                                                std::size_t count,
                                                                const RowFiller& fill) {
  requireOwnerThread();
  const auto* entity = coordinator_->model().entity(entityName);
  if (entity == nullptr) {
    return StoreError{StoreError::kSaveFailed, "unknown entity " + entityName};
  }
  return saveInTransaction(entity, count, fill);
}

std::optional<StoreError> ManagedObjectContext::saveInTransaction(
    const EntityDescription* newRowsEntity, std::size_t count, const RowFiller& fill) {
  if (!coordinator_->hasStore()) {
    return StoreError{StoreError::kNoStore, "the coordinator has no store"};
  }
  // The mutex is held through the transaction and the bookkeeping after it, so no other holder of
  // this coordinator's mutex can interleave SQL.
  std::lock_guard guard(coordinator_->mutex());
  sqlite3* db = coordinator_->connection();
  // BEGIN IMMEDIATE takes the write lock at the start, so a busy store fails here before anything
  // is written.
  if (!executeSql(db, "BEGIN IMMEDIATE")) {
    return StoreError{StoreError::kSaveFailed, sqliteMessage(db)};
  }
  std::vector<std::int64_t> newRowKeys;
  auto failure = writeChanges(newRowKeys);
  if (!failure && newRowsEntity != nullptr) {
    failure = writeNewRows(*newRowsEntity, count, fill);
  }
  if (!failure && !executeSql(db, "COMMIT")) {
    failure = StoreError{StoreError::kSaveFailed, sqliteMessage(db)};
  }
  // A failed COMMIT is rolled back too, and inserted_, deleted_ and emptied_ are untouched, so the
  // same changes can be saved again.
  if (failure) {
    executeSql(db, "ROLLBACK");
    return failure;
  }
  // Only now that the transaction holds do the objects take on their stored state. The
  // deleted go first: an emptied table hands its row keys out again to the new rows.
  for (const EntityDescription* entity : emptied_) {
    registered_.erase(entity->name());
  }
  for (const auto& object : deleted_) {
    registered_[object->entity().name()].erase(object->rowKey());
  }
  for (std::size_t i = 0; i < inserted_.size(); ++i) {
    auto& object = inserted_[i];
    // Key i belongs to inserted_[i] because writeChanges pushed the keys in the same order.
    object->rowKey_ = newRowKeys[i];
    object->changed_ = false;
    registered_[object->entity().name()][object->rowKey_] = object;
  }
  // This also clears the mark on updated objects, including those whose only change was a
  // relationship.
  for (auto& [entity, rows] : registered_) {
    for (auto& [key, object] : rows) {
      object->changed_ = false;
    }
  }
  inserted_.clear();
  deleted_.clear();
  emptied_.clear();
  return std::nullopt;
}

}  // namespace platform
