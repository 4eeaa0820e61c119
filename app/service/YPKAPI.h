#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Service/TSMapVersioningDelegate.h"
#include "app/core/YPKError.h"
#include "maptools/download/TSTDownloadManagerDataSource.h"
#include "maptools/download/TSTDownloadManagerDelegate.h"
#include "app/service/FormEncoder.h"
#include "platform/dates/DateFormatter.h"
#include "platform/http/HttpClient.h"
#include "platform/notifications/ObserverToken.h"
#include "platform/plist/PlistValue.h"

class DataManager;

// The end of an HTML archive download, posted on the main queue with a YPKError under
// "object" when it failed.
inline constexpr const char* kInstalledHtmlNotification = "INSTALLED_HTML";

// Codes of the "YPK2" domain for the HTML stage.
inline constexpr long kYPKErrorPagesNotUnpacked = -1002;
inline constexpr long kYPKErrorPagesNotSaved = -1003;

// The pinned map data version of the guide.
inline constexpr const char* kPinnedMapVersion = "20150413";
// The defaults key of the time the map package catalog was last downloaded.
inline constexpr const char* kMapsJsonLastUpdateKey = "mapsJsonLastUpdate";

// What the version rules read of the map kit's versioning manager; tests record it.
class MapVersionSource {
 public:
  virtual ~MapVersionSource() = default;
  // "0" when there is none.
  virtual std::string currentMapVersion() const = 0;
  virtual std::vector<std::string> availableMapVersions() const = 0;
  virtual void updateToVersion(const std::string& version) = 0;
};

// The picker login service's codes for an unknown e-mail address and a wrong password.
inline constexpr long kLoginUnknownEmail = 10301;
inline constexpr long kLoginWrongPassword = 10302;
// The keychain service of the picker's password; the account is the e-mail address.
inline constexpr const char* kPickerLoginService = "Picker Login";

// The client of the guide content service: update checks, article lists, the HTML
// archive of a city and the picker login; and the map side of a guide: the version
// rules, the map versioning reactions and the city's map package download. Used from
// the main thread only; every completion runs on the main thread, after the call has
// returned. The one exception is the package installation, which the download tools
// call on their grouped download's queue.
class YPKAPI : public TSMapVersioningDelegate,
              public TSTDownloadManagerDelegate,
              public TSTDownloadManagerDataSource {
 public:
  using UpdateCompletion = std::function<void(bool updateAvailable)>;
  using ArticlesCompletion = std::function<void(std::optional<platform::PlistArray> records)>;
  using LoginCompletion = std::function<void(const std::optional<YPKError>& error)>;

  // A client over a store (for the catalog and the city folders) and an HTTP client.
  // Registers itself as the delegate of the map kit's versioning manager when the kit
  // has started.
  YPKAPI(DataManager& store, platform::HttpClient& client);
  ~YPKAPI() override;
  YPKAPI(const YPKAPI&) = delete;
  YPKAPI& operator=(const YPKAPI&) = delete;

  // The process's client over the shared store and HTTP client.
  static YPKAPI& sharedInstance();
  // Registers as the map kit's versioning delegate once the kit has started (the
  // constructor does when it already has).
  void registerAsVersioningDelegate();

  // YES when the articles (or the HTML archive) changed since `since`. A failed check
  // completes once with NO, so that a chain of checks goes on.
  void updateAvailableForArticlesForCity(const std::string& cityId, platform::Date since,
                                         UpdateCompletion completion);
  void updateAvailableForImagesForCity(const std::string& cityId, platform::Date since,
                                       UpdateCompletion completion);
  // Always NO: a map is fetched only when it is missing.
  void updateAvailableForMapsForCity(const std::string& cityId, platform::Date since,
                                     UpdateCompletion completion);

  // The city's spot records; nullopt for the service's error object or any failure.
  void downloadArticlesForCity(const std::string& cityId, ArticlesCompletion completion);
  // Whether the latest failed article download already showed "Server problem".
  bool articlesServerProblemShown() const { return articlesServerProblemShown_; }

  // Downloads the city's "html.zip" into the temporary folder and unpacks it into the
  // city folder; the end is posted as "INSTALLED_HTML". A newer call supersedes an
  // older download, whose events are then ignored.
  void downloadHTMLForCity(const std::string& cityId);

  // nullopt when the service accepts the login. The password is sent only to an https
  // base or to this machine; otherwise the completion gets ("YPK2", 0) and nothing is
  // sent.
  void validateUserEmail(const std::string& email, const std::string& password,
                         LoginCompletion completion);
  // Where validateUserEmail sends a login now: the guide service's scheme, host and port
  // ("https://guide.example.org:443"); empty when no service is configured. A kept login
  // is bound to the host it was entered for and goes nowhere else.
  static std::string loginHost();
  // Logins sent whose completion has not run yet.
  std::size_t loginsAwaitingAnswer() const { return loginsAwaitingAnswer_; }

  // Cancels the running HTML archive download: nothing of it is posted any more.
  void cancelHtmlDownload();

  // ---- Map versions and the catalog files (YPKAPIMaps.cpp).
  bool mapsCheckOlderVersionPresent() const;
  void mapsForceUpdate();
  std::filesystem::path pathToMapsFile() const;
  std::filesystem::path pathToCachedMapsFile() const;
  // Null goes back to the running kit's versioning manager.
  void setMapVersionSource(std::shared_ptr<MapVersionSource> source);

  // ---- The city's map package. Ends with "INSTALLED_MAPS", queued on the main thread,
  // with no object only when the package downloaded and installed; otherwise with a
  // YPKError of -1201 to -1204 under "object". A stop ("DOWNLOAD_STOP") ends it silently.
  void downloadMapsForCity(const std::string& cityId);
  // Ends the map stage that waits for the catalog: -1201 after "Map unavailable".
  void mapCatalogUnavailableForCity(const std::string& cityId);
  // Told, on the grouped download's queue, before a downloaded package is installed.
  void setPackageInstallHook(std::function<void(const std::string& code)> hook);
  // Told, on the main thread, what the installation of the running map stage answered.
  void setPackageInstalledHook(std::function<void(const std::string& code, int answer)> hook);

  // ---- TSMapVersioningDelegate.
  void mapsVersioningManagerLoadedMetadata(TSMapsVersioningManager& manager) override;
  void mapsVersioningManagerLoadedWithMapVersion(TSMapsVersioningManager& manager,
                                                 const std::string& version) override;

  // ---- TSTDownloadManagerDelegate and data source.
  bool isOnBoardMode() const override { return false; }
  void notEnoughDiskSpace() override;
  void cannotStartDownload() override;
  void didCancelDownload() override;
  void operationsCancelledByOSDownloadManager(TSTDownloadManager& manager) override;
  void downloadManagerDidCancelDownloadForDownloadHelper(TSTDownloadManager& manager,
                                                         const Item& item) override;
  void downloadManagerDidUpdateCurrentDownloadProgress(TSTDownloadManager& manager,
                                                       const std::string& itemProgress,
                                                       float itemPercentage,
                                                       const std::string& overallProgress,
                                                       float overallPercentage,
                                                       const Item& item) override;
  void downloadManagerRefusedDownloadHelper(TSTDownloadManager& manager, const Item& item,
                                            const std::string& reason) override;
  void downloadManagerDidDownloadDownloadHelper(TSTDownloadManager& manager, const Item& item,
                                                bool success) override;
  void downloadManagerSaveDownloadHelperToDatabase(TSTDownloadManager& manager,
                                                   const Item& item) override;

  static std::string encodePOSTObject(const FormFields& fields) { return encodeFormFields(fields); }

  // One running HTML archive download.
  struct Connection {
    platform::HttpTransfer transfer;
  };
  // Starts a POST of the form to `name` under the service base whose events go to the
  // HTML archive handling; empty when no request could be formed.
  std::shared_ptr<Connection> downloadWithAsynchronousPost(const std::string& name,
                                                           const FormFields& fields);

  // Unpacks the archive into the folder of the city being downloaded. The archive is
  // removed on success and kept otherwise, after the "Uncompress error" alert.
  std::optional<YPKError> fileDownloaded(const std::filesystem::path& archive);

 private:
  void checkForUpdate(const std::string& name, const std::string& cityId, platform::Date since,
                      UpdateCompletion completion);
  void htmlResponse(const Connection* connection, const platform::HttpResponse& response);
  void htmlData(const Connection* connection, const std::string& bytes);
  void htmlFinished(const Connection* connection);
  void htmlFailed(const Connection* connection, const platform::HttpError& error);
  void endHtmlDownload(const std::optional<YPKError>& error);
  std::shared_ptr<MapVersionSource> mapVersions() const;
  // Ends the running map stage with the error (none: success) and cleans the folder of
  // a failed one.
  void endMapStage(std::optional<YPKError> error);
  void downloadStopped();

  DataManager& store_;
  platform::HttpClient& client_;

  std::string downloadCityId_;
  bool articlesServerProblemShown_ = false;
  std::shared_ptr<Connection> downloadHtmlConnection_;
  std::filesystem::path downloadHtmlPath_;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> downloadHtmlFile_{nullptr, &std::fclose};
  long downloadHtmlStatus_ = 0;
  bool downloadHtmlWriteFailed_ = false;
  // Bytes of the archive written so far; past the archive limit nothing more is written
  // and the archive is refused.
  std::uint64_t downloadHtmlBytes_ = 0;
  bool downloadHtmlTooLarge_ = false;
  std::shared_ptr<MapVersionSource> mapVersionSource_;
  // The running map stage: its item, whether it ends yet, what its installation answered
  // (set on the main thread from the save call's queued result) and why the download
  // refused a file of the package.
  Item mapItem_;
  bool mapStageRunning_ = false;
  std::optional<int> mapInstallAnswer_;
  std::string mapRefusal_;
  mutable std::mutex hookMutex_;  // guards the install hook, read on the download queue
  std::function<void(const std::string&)> packageInstallHook_;
  std::function<void(const std::string&, int)> packageInstalledHook_;
  platform::ObserverToken downloadStopObserver_;
  std::size_t loginsAwaitingAnswer_ = 0;

  // Expires with the client, so that events still queued for it are dropped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
