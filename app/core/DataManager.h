#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/CityKey.h"
#include "app/core/OfflineMapPackages.h"
#include "app/core/Spot.h"
#include "app/core/YPKError.h"
#include "platform/appfolders/AppFolders.h"
#include "platform/appfolders/Bundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/entitystore/ManagedObjectContext.h"
#include "platform/http/HttpClient.h"
#include "platform/location/Location.h"
#include "platform/notifications/ObserverToken.h"
#include "platform/plist/PlistValue.h"
#include "platform/runloop/OperationQueue.h"

// An activity record of "activities.plist": "id", "name" and "color".
using Activity = platform::PlistDictionary;

struct ActivityColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  bool operator==(const ActivityColor&) const = default;
};

struct CityRegion {
  platform::Location southWest;
  platform::Location northEast;
};

// The guide store: the per-city folders and files under the documents folder, the
// city catalog and the installed cities, and two stacks over the per-city spot
// stores: one reading the open guide, one writing a guide during an import.
// Main thread only.
class DataManager {
 public:
  // A store over an application container, its resources and its settings. Loads
  // the catalog and the activities.
  DataManager(platform::AppFolders container, platform::Bundle bundle,
              platform::UserDefaults& defaults);
  DataManager(const DataManager&) = delete;
  DataManager& operator=(const DataManager&) = delete;

  // The process's store over the standard folders, bundle and defaults.
  static DataManager& sharedInstance();

  static std::string cityKeyFromName(std::string_view name) { return ::cityKeyFromName(name); }

  // ---- Folders and paths. A path is empty for a city whose key is unsafe; callers
  // treat that as a failure.
  std::filesystem::path applicationDocumentsPath() const { return container_.documents(); }
  std::filesystem::path applicationLibraryPath() const { return container_.library(); }
  std::filesystem::path applicationTmpPath() const { return container_.documents() / "tmp"; }
  // The city folder, created (without intermediates) when missing.
  std::filesystem::path pathForFolderForCity(const CityRecord& city) const;
  std::filesystem::path pathForDataForCity(const CityRecord& city) const;
  std::filesystem::path pathForImagesForCity(const CityRecord& city) const;
  std::filesystem::path pathForHTMLForCity(const CityRecord& city) const;
  std::filesystem::path pathForOldRouteMeMapForCity(const CityRecord& city) const;
  std::filesystem::path storeURLForCity(const CityRecord& city) const;

  // ---- The current-city stack, built lazily for whichever city asks first.
  platform::ManagedObjectContext* managedObjectContext();
  platform::ManagedObjectContext* managedObjectContextForCity(const CityRecord* city);
  std::shared_ptr<platform::PersistentStoreCoordinator> persistentStoreCoordinatorForCity(
      const CityRecord& city);
  std::shared_ptr<const platform::ManagedObjectModel> managedObjectModel();
  void selectStoreForCity(const CityRecord* city);
  void selectDefaultStore();
  std::optional<YPKError> saveStore();

  // ---- The import stack, over importStorePath().
  platform::ManagedObjectContext* importManagedObjectContext();
  std::shared_ptr<platform::PersistentStoreCoordinator> importPersistentStoreCoordinator();
  std::shared_ptr<const platform::ManagedObjectModel> importManagedObjectModel();
  void selectImportStore(const std::filesystem::path& path);
  void selectDefaultImportStore();
  std::optional<YPKError> saveImportStore();
  const std::filesystem::path& importStorePath() const { return importStorePath_; }

  // ---- Spot import: replaces the city's spots with the records, all or nothing.
  std::optional<YPKError> importDataFromArray(const platform::PlistArray& records,
                                              const std::string& cityKey);

  // ---- The catalog and the installed cities.
  std::optional<YPKError> loadCities();
  // Fetches the catalog from the guide service. A catalog that is a JSON object whose
  // keys all name plain folders replaces documents "cities.json" atomically, is loaded
  // and handed to the completion; anything else gives nullopt and changes nothing.
  void updateCatalogOnCompletion(
      std::function<void(std::optional<platform::PlistDictionary> catalog)> completion);
  const std::optional<platform::PlistDictionary>& config() const { return config_; }
  std::optional<CityRecord> cityWithId(std::string_view id) const;
  std::vector<CityRecord> installedCities() const;
  void registerCity(const CityRecord& city);
  void unregisterCity(const CityRecord& city);
  void recordUpdatedCity(const CityRecord& record);
  // The city's last-update dates as given: articles, map and pages. A missing date is
  // left out, so that it reads as the distant past.
  struct StageDates {
    std::optional<platform::PlistDate> articles;
    std::optional<platform::PlistDate> maps;
    std::optional<platform::PlistDate> data;
  };
  void registerCity(const CityRecord& city, const StageDates& dates);
  // Stores the record as it is, its dates untouched.
  void storeInstalledCity(const CityRecord& record);
  // Writes one last-update date of an installed city ("cityinstalledlastupdated...").
  void setLastUpdateDate(const std::string& cityKey, const std::string& dateKey,
                         platform::PlistDate date);
  bool cityInstalledWithDict(const CityRecord& city) const;
  bool cityInstalledWithName(std::string_view name) const;
  void deleteDataForCity(const CityRecord& city);
  void deleteMapForCity(const CityRecord& city);
  std::string mapCodeForCityKey(std::string_view key) const;
  bool mapDownloadedForCityKey(std::string_view key);
  bool articlesDownloadedForCityKey(std::string_view key);
  std::size_t countDownloadedImagesForCity(const CityRecord& city) const;

  // ---- Spot images. Downloads each record's "image_url" as its "imagelocation" into
  // the city's images folder, one at a time, posting "DOWNLOAD_PROGRESS" (a float
  // under "object") per requested image. An image is streamed to the temporary folder
  // and moved into place only once it arrived whole, so a failure keeps the old image.
  // An image is fetched only from the upload service's scheme, host and port (redirects
  // too), holds at most ApplicationSettings::spotImageMaxBytes and begins as a JPEG or a
  // PNG; any other fails that image alone, logged with its reason, without a request
  // when its address is elsewhere. The completion gets the number of images that failed
  // (refused ones included). Returns at once.
  void downloadImagesForSpots(const platform::PlistArray& records, const CityRecord& city,
                              std::function<void(std::size_t failures)> completion);
  // With `keepPresent`, an image already in the folder is not requested again (an image
  // is there only once it arrived whole), but its progress is still posted.
  void downloadImagesForSpots(const platform::PlistArray& records, const CityRecord& city,
                              bool keepPresent,
                              std::function<void(std::size_t failures)> completion);
  // Cancels the latest image batch (its completion never comes) and the map package
  // downloads; the observer of "DOWNLOAD_STOP".
  void downloadStop();
  // The image's address on the upload service; nullopt for an empty name.
  std::optional<std::string> imageUrlForName(std::string_view name, const CityRecord& city) const;
  bool oldRouteMeMapPresentForCity(const CityRecord& city) const;
  void deleteOldRouteMeMapForCity(const CityRecord& city);
  // Opens the guide of an installed catalog city. On error nothing changes.
  std::optional<YPKError> switchToCity(const std::string& key);
  void saveCurrentCity();
  void restoreCurrentCity();
  const std::optional<CityRecord>& currentCity() const { return currentCity_; }
  const std::optional<CityRecord>& importCity() const { return importCity_; }
  std::optional<CityRecord> currentCityDict() const;
  CityRegion currentCityRegion() const;
  static bool cityRegion(const CityRegion& region, const platform::Location& point);

  // The map kit's packages; none attached means the kit is not running.
  void setOfflineMapPackages(std::shared_ptr<OfflineMapPackages> packages) {
    offlineMapPackages_ = std::move(packages);
  }

  // ---- Activities.
  void loadActivities();
  std::vector<Activity> allActivities() const;
  std::optional<Activity> activityAfterActivity(const Activity& activity) const;
  std::optional<Activity> activityBeforeActivity(const Activity& activity) const;
  static std::string nameForActivity(const Activity& activity);
  std::optional<Activity> activityWithName(std::string_view name) const;
  static ActivityColor colorForActivity(const Activity& activity);
  static ActivityColor transparentColorForActivity(const Activity& activity);

  // ---- Queries on the open guide. nullopt when no guide is open.
  std::optional<std::vector<Spot>> spotsForActivity(const Activity& activity);
  std::optional<std::vector<Spot>> spotsNear(const std::optional<platform::Location>& location,
                                             const Activity& activity);
  std::vector<Spot> favoritesForActivity(const Activity& activity);
  static std::vector<Spot> filterSpots(const std::vector<Spot>& spots, std::string_view id);
  static std::optional<Spot> filterSpot(const Spot& spot, std::string_view id);
  std::optional<Spot> objectWithCMSID(const std::string& id);
  std::size_t countSpotsForCity(const CityRecord* city);
  std::size_t countObjectsInDB(std::string_view entityName);

  // ---- Favourites of the open guide. A list that cannot be read is kept, and changes
  // are refused (and logged) until it can be; one that was read and is not a list is
  // moved aside and replaced by an empty one.
  void loadFavorites();
  void saveFavorites();
  void favorite(const Spot& spot);
  void unfavorite(const Spot& spot);
  bool isFavorite(const Spot& spot) const;
  const std::optional<platform::PlistArray>& currentFavorites() const { return currentFavorites_; }

 private:
  struct Stack {
    std::shared_ptr<const platform::ManagedObjectModel> model;
    std::shared_ptr<platform::PersistentStoreCoordinator> coordinator;
    std::unique_ptr<platform::ManagedObjectContext> context;
  };

  // The city folder without creating it; empty for an unsafe key.
  std::filesystem::path cityFolderPath(const CityRecord& city) const;
  std::filesystem::path cityFilePath(const CityRecord& city, std::string_view suffix) const;
  std::filesystem::path favoritesPath() const;
  // Reads a list that could not be read before; false when there is still none to change.
  bool favoritesReadyForChange();
  std::shared_ptr<platform::PersistentStoreCoordinator> openCoordinator(
      Stack& stack, const std::filesystem::path& path, std::string_view stackName);
  std::optional<platform::PlistDictionary> validatedCatalog(const std::filesystem::path& file,
                                                            std::optional<YPKError>& error) const;
  std::vector<Spot> fetchFilteredSpots(const Activity& activity);
  platform::PlistDictionary installedCityRecords() const;
  void storeInstalledCityRecords(platform::PlistDictionary records);
  void log(std::string_view message) const;

  platform::AppFolders container_;
  platform::Bundle bundle_;
  platform::UserDefaults& defaults_;
  std::shared_ptr<OfflineMapPackages> offlineMapPackages_;

  std::optional<CityRecord> currentCity_;
  std::optional<CityRecord> importCity_;
  std::optional<platform::PlistDictionary> config_;
  std::optional<platform::PlistArray> currentFavorites_;
  platform::PlistDictionary activitiesDict_;

  Stack current_;
  Stack import_;
  std::filesystem::path importStorePath_;

  // Image downloads: the client, made on the first batch; the latest batch's queue and
  // the earlier ones still running. Declared in this order so that the queues go first.
  std::unique_ptr<platform::HttpClient> httpRequestOperationManager_;
  std::shared_ptr<platform::OperationQueue> networkQueue_;
  std::vector<std::shared_ptr<platform::OperationQueue>> earlierNetworkQueues_;
  // Expires with the store, so that answers still on their way are dropped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  platform::ObserverToken observeDownloadStop();
  platform::ObserverToken downloadStopObserver_ = observeDownloadStop();
};
