#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/entitystore/FetchRequest.h"
#include "platform/entitystore/ManagedObject.h"
#include "platform/entitystore/NewRow.h"
#include "platform/entitystore/PersistentStoreCoordinator.h"
#include "platform/entitystore/StoreError.h"

namespace platform {

struct FetchResult {
  std::vector<ManagedObjectPtr> objects;
  std::optional<StoreError> error;
};

struct CountResult {
  std::size_t count = 0;
  std::optional<StoreError> error;
};

// A scratch pad of objects over one coordinator. Changes stay in memory until
// save() writes all of them in one transaction. A context is confined to the
// thread that created it: any use from another thread throws std::logic_error.
class ManagedObjectContext {
 public:
  explicit ManagedObjectContext(std::shared_ptr<PersistentStoreCoordinator> coordinator);
  ManagedObjectContext(const ManagedObjectContext&) = delete;
  ManagedObjectContext& operator=(const ManagedObjectContext&) = delete;

  PersistentStoreCoordinator& coordinator() const { return *coordinator_; }

  // A new object, saved with the next save(); null for an entity not in the model.
  ManagedObjectPtr insertObject(const std::string& entityName);
  // The object goes with the next save(); a pending insert is simply dropped.
  void deleteObject(const ManagedObjectPtr& object);
  // Every stored object of the entity goes with the next save(), by one statement, and
  // the entity's pending inserts so far are dropped; objects inserted afterwards stay.
  // Until then fetches and counts leave the stored objects out. False for an entity not
  // in the model.
  bool deleteAllObjects(const std::string& entityName);

  // Stored objects with every stored attribute loaded, plus pending inserts, minus
  // pending deletes. Asking again for a row answers the same object.
  FetchResult executeFetch(const FetchRequest& request);
  CountResult count(const FetchRequest& request);

  bool hasChanges() const;
  // Writes every pending insert, update and delete in one transaction. On failure
  // the transaction is rolled back and the changes stay pending.
  std::optional<StoreError> save();

  // Sets the values of new row `index`; answers why the row cannot be stored.
  using RowFiller = std::function<std::optional<std::string>(std::size_t index, NewRow& row)>;
  // Saves like save() and, in the same transaction after the pending changes, inserts `count`
  // rows of the entity as `fill` sets them, making no object of any: for writes of many rows
  // that nobody reads back through this context. A refused row (kRowRefused, with the
  // filler's reason) or a failure rolls everything back and keeps the changes pending. The
  // new rows are not registered: fetches read them from the store.
  std::optional<StoreError> saveWithNewRows(const std::string& entityName, std::size_t count,
                                            const RowFiller& fill);

 private:
  void requireOwnerThread() const;
  std::optional<StoreError> checkRequest(const FetchRequest& request,
                                         const EntityDescription** entity) const;
  ManagedObjectPtr registeredObject(const EntityDescription& entity, std::int64_t rowKey,
                                    std::vector<AttributeValue> columns);
  std::optional<StoreError> writeChanges(std::vector<std::int64_t>& newRowKeys);
  std::optional<StoreError> writeNewRows(const EntityDescription& entity, std::size_t count,
                                         const RowFiller& fill);
  // One transaction of the pending changes and, with an entity, its new rows.
  std::optional<StoreError> saveInTransaction(const EntityDescription* newRowsEntity,
                                              std::size_t count, const RowFiller& fill);
  bool isEmptied(const EntityDescription& entity) const { return emptied_.contains(&entity); }

  std::shared_ptr<PersistentStoreCoordinator> coordinator_;
  std::thread::id owner_;
  std::map<std::string, std::unordered_map<std::int64_t, ManagedObjectPtr>, std::less<>>
      registered_;
  std::vector<ManagedObjectPtr> inserted_;
  std::vector<ManagedObjectPtr> deleted_;
  // Entities whose stored objects all go with the next save.
  std::set<const EntityDescription*> emptied_;
};

}  // namespace platform
