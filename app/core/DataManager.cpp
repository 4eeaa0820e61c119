/*
 * Maps city records to folders and files under the documents folder, and keeps two store stacks
 * that are built lazily: one for the open guide and one for imports. Each stack's model,
 * coordinator and context are made on first request and kept until a select call resets the stack.
 * The current stack opens the store of whichever city asks first; the import stack opens the path
 * set by selectImportStore. Saves hold the coordinator's mutex, and failures to open a store go to
 * the diagnostic log rather than to the caller.
 */
#include "app/core/DataManager.h"

#include <system_error>

#include "app/core/DiagnosticLog.h"
#include "app/core/YPKDataModel.h"

namespace fs = std::filesystem;

DataManager::DataManager(platform::AppFolders container, platform::Bundle bundle,
                         platform::UserDefaults& defaults)
    : container_(std::move(container)), bundle_(std::move(bundle)), defaults_(defaults) {
  // The catalog and activities are loaded once here; the result of loadCities is not looked at.
  loadCities();
  loadActivities();
}

DataManager& DataManager::sharedInstance() {
  static DataManager instance(platform::AppFolders::standard(), platform::Bundle::main(),
                              platform::UserDefaults::standard());
  return instance;
}

void DataManager::log(std::string_view message) const {
  DiagnosticLog(container_.documents()).append(message);
}

fs::path DataManager::cityFolderPath(const CityRecord& city) const {
  const std::string key = cityKeyOf(city);
  return isSafeCityKey(key) ? container_.documents() / key : fs::path();
}

fs::path DataManager::pathForFolderForCity(const CityRecord& city) const {
  const fs::path folder = cityFolderPath(city);
  std::error_code ec;
  // symlink_status makes any existing symlink, dangling or not, count as present, so nothing is
  // created through or over it. Only the last component is created, so a missing documents folder
  // makes this fail quietly.
  if (!folder.empty() && !fs::exists(fs::symlink_status(folder, ec))) {
    fs::create_directory(folder, ec);  // a failure shows in the file operations that follow
  }
  return folder;
}

fs::path DataManager::cityFilePath(const CityRecord& city, std::string_view suffix) const {
  const fs::path folder = pathForFolderForCity(city);
  // The file name is the key followed by the suffix: key "newyork" with "spots.sqlite" gives
  // documents/newyork/newyorkspots.sqlite.
  return folder.empty() ? fs::path() : folder / (cityKeyOf(city) + std::string(suffix));
}

fs::path DataManager::pathForDataForCity(const CityRecord& city) const {
  return cityFilePath(city, "spots.sqlite");
}

fs::path DataManager::pathForImagesForCity(const CityRecord& city) const {
  return cityFilePath(city, "images");
}

fs::path DataManager::pathForHTMLForCity(const CityRecord& city) const {
  return cityFilePath(city, "html");
}

fs::path DataManager::pathForOldRouteMeMapForCity(const CityRecord& city) const {
  return cityFilePath(city, "map.db");
}

fs::path DataManager::storeURLForCity(const CityRecord& city) const {
  return pathForDataForCity(city);
}

// ---- Stacks

std::shared_ptr<platform::PersistentStoreCoordinator> DataManager::openCoordinator(
    Stack& stack, const fs::path& path, std::string_view stackName) {
  // An existing coordinator is returned unchanged whatever path is passed, so a stack keeps
  // serving the store it first opened until it is reset.
  if (stack.coordinator == nullptr) {
    if (stack.model == nullptr) {
      stack.model = makeYPKDataModel();
    }
    stack.coordinator = std::make_shared<platform::PersistentStoreCoordinator>(stack.model);
    // Without a store the coordinator still serves: its fetches and saves fail, and
    // the queries answer no spots.
    if (path.empty()) {
      log(std::string(stackName) + ": no store for a city whose folder key is unsafe");
    } else if (auto error = stack.coordinator->addStore(path, {true, true})) {
      log(std::string(stackName) + ": cannot open " + path.string() + ": " + error->message);
    }
  }
  return stack.coordinator;
}

std::shared_ptr<const platform::ManagedObjectModel> DataManager::managedObjectModel() {
  if (current_.model == nullptr) {
    current_.model = makeYPKDataModel();
  }
  return current_.model;
}

std::shared_ptr<platform::PersistentStoreCoordinator>
DataManager::persistentStoreCoordinatorForCity(const CityRecord& city) {
  // Once a coordinator exists, the city argument is ignored; selectStoreForCity or
  // selectDefaultStore must reset the stack before another city's store can open.
  if (current_.coordinator != nullptr) {
    return current_.coordinator;
  }
  managedObjectModel();
  return openCoordinator(current_, storeURLForCity(city), "current-city store");
}

platform::ManagedObjectContext* DataManager::managedObjectContextForCity(const CityRecord* city) {
  // With a null city and no context yet, nothing is built and null is returned.
  if (city != nullptr && current_.context == nullptr) {
    if (auto coordinator = persistentStoreCoordinatorForCity(*city)) {
      current_.context = std::make_unique<platform::ManagedObjectContext>(coordinator);
    }
  }
  return current_.context.get();
}

platform::ManagedObjectContext* DataManager::managedObjectContext() {
  if (current_.context == nullptr) {
    // No current city means a null city is passed, so the result stays null until a city is
    // current.
    return managedObjectContextForCity(currentCity_ ? &*currentCity_ : nullptr);
  }
  return current_.context.get();
}

void DataManager::selectStoreForCity(const CityRecord*) {
  // Drops the whole stack, context included; the next request rebuilds it for the city it is
  // given.
  current_ = Stack{};
}

void DataManager::selectDefaultStore() {
  current_ = Stack{};
}

namespace {

// A stack with no context yet has nothing to save, and that counts as success.
std::optional<YPKError> saveUnderLock(platform::ManagedObjectContext* context) {
  if (context == nullptr) {
    return std::nullopt;
  }
  // Holding the coordinator mutex orders this save against the fetches and inserts that take the
  // same lock.
  std::lock_guard guard(context->coordinator().mutex());
  if (auto error = context->save()) {
    return YPKError{kYPKErrorDomain, kYPKErrorStore, error->message};
  }
  return std::nullopt;
}

}  // namespace

std::optional<YPKError> DataManager::saveStore() {
  return saveUnderLock(current_.context.get());
}

std::shared_ptr<const platform::ManagedObjectModel> DataManager::importManagedObjectModel() {
  if (import_.model == nullptr) {
    import_.model = makeYPKDataModel();
  }
  return import_.model;
}

std::shared_ptr<platform::PersistentStoreCoordinator>
DataManager::importPersistentStoreCoordinator() {
  importManagedObjectModel();
  return openCoordinator(import_, importStorePath_, "import store");
}

platform::ManagedObjectContext* DataManager::importManagedObjectContext() {
  if (import_.context == nullptr) {
    import_.context =
        std::make_unique<platform::ManagedObjectContext>(importPersistentStoreCoordinator());
  }
  return import_.context.get();
}

void DataManager::selectImportStore(const fs::path& path) {
  // Only the path changes; an import stack already built keeps the store it opened earlier.
  importStorePath_ = path;
}

void DataManager::selectDefaultImportStore() {
  // With no import city the path is empty, so an import coordinator built next opens no store and
  // logs that.
  selectImportStore(importCity_ ? pathForDataForCity(*importCity_) : fs::path());
}

std::optional<YPKError> DataManager::saveImportStore() {
  return saveUnderLock(import_.context.get());
}
