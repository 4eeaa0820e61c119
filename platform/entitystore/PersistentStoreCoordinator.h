#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/entitystore/ManagedObjectModel.h"
#include "platform/entitystore/StoreError.h"

struct sqlite3;

namespace platform {

class StatementCache;

struct StoreOptions {
  bool migrateAutomatically = false;
  bool inferMappingAutomatically = false;
};

// One SQLite connection on one store file, written with one model. Contexts reach
// the file only through it. The file is in WAL mode with a busy time-out, so that
// two coordinators on one file (one writing, one reading) coexist.
class PersistentStoreCoordinator {
 public:
  explicit PersistentStoreCoordinator(std::shared_ptr<const ManagedObjectModel> model);
  ~PersistentStoreCoordinator();
  PersistentStoreCoordinator(const PersistentStoreCoordinator&) = delete;
  PersistentStoreCoordinator& operator=(const PersistentStoreCoordinator&) = delete;

  // Opens the file, creating it and its schema when new. With both options set, a
  // file of an earlier version of the model gets its missing tables and columns
  // (an inferred migration); without them any version change is an error. A file
  // that is not SQLite, belongs to another model or has a column of another kind
  // is an error. Only one store per coordinator.
  std::optional<StoreError> addStore(const std::filesystem::path& path, StoreOptions options = {});

  bool hasStore() const { return db_ != nullptr; }
  const ManagedObjectModel& model() const { return *model_; }
  const std::shared_ptr<const ManagedObjectModel>& sharedModel() const { return model_; }

  // Brackets a store access. Recursive, so nested brackets on one thread are fine.
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }
  std::recursive_mutex& mutex() { return mutex_; }

  // The connection, for contexts; null without a store. Use under the lock.
  sqlite3* connection() const { return db_; }
  // The connection's prepared write statements, kept while the store is open; null without
  // a store. Use under the lock.
  StatementCache* statements() const { return statements_.get(); }

 private:
  std::optional<StoreError> prepareSchema(StoreOptions options);
  std::optional<StoreError> createTables(bool existingFile);

  std::shared_ptr<const ManagedObjectModel> model_;
  std::recursive_mutex mutex_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<StatementCache> statements_;
};

}  // namespace platform
