/*
 * Carries out the guide service client's network calls: HEAD update checks, the article list POST,
 * the picker login POST and the streamed HTML archive download, plus the hooks into the map kit
 * and download manager at construction and teardown. formPost builds requests from the configured
 * service base; when that base is empty the calls complete on the main queue without sending. The
 * HTML archive runs as one Connection at a time: downloadHTMLForCity resets the per-download
 * fields, stream events pass through htmlResponse, htmlData and then htmlFinished or htmlFailed,
 * and each ending but a cancel goes through endHtmlDownload. Callbacks hold a weak copy of alive_
 * and skip member access once the client is gone.
 */
#include "app/service/YPKAPI.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "app/core/DataManager.h"
#include "app/core/HttpDates.h"
#include "app/core/YPK2AppDelegate.h"
#include "app/service/ApplicationSettings.h"
#include "app/service/ArchiveUnpacker.h"
#include "app/service/ServiceAddress.h"
#include "app/service/StagedPages.h"
#include "maptools/download/TSTDownloadManager.h"
#include "platform/application/Application.h"
#include "platform/device/VendorIdentifier.h"
#include "platform/files/FileOperations.h"
#include "platform/http/UrlOrigin.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/runloop/Dispatch.h"
#include "platform/text/PercentEncoding.h"

namespace fs = std::filesystem;

namespace {

// 240 seconds for the JSON posts; the archive stream below gets 60 seconds.
constexpr std::chrono::milliseconds kPostTimeout{240000};
constexpr std::chrono::milliseconds kArchiveTimeout{60000};
// Sent as "deviceid" when the vendor identifier is empty.
constexpr const char* kUndeterminedDevice = "Undetermined device identifier";

YPKError pagesNotUnpacked() {
  return YPKError{kYPKErrorDomain, kYPKErrorPagesNotUnpacked,
                  "The guide's pages could not be unpacked."};
}

const std::vector<std::string>& articleContentTypes() {
  // Built once on first use: the platform's JSON content types plus text/html, handed to
  // sendForJson for article and login answers.
  static const std::vector<std::string> types = [] {
    auto list = platform::jsonContentTypes();
    list.emplace_back("text/html");
    return list;
  }();
  return types;
}

// The request of a form POST to `name` under the service base; nullopt when no base is
// configured.
std::optional<platform::HttpRequest> formPost(const std::string& name, const FormFields& fields,
                                              std::chrono::milliseconds timeout) {
  const std::string base = ApplicationSettings::current().guideServiceBase();
  if (base.empty()) {
    return std::nullopt;
  }
  platform::HttpRequest request;
  request.method = "POST";
  request.url = base + name;
  request.body = encodeFormFields(fields);
  // Content-Length is the encoded body's byte count: a 23-byte body gives "23".
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                     {"Content-Length", std::to_string(request.body.size())}};
  request.timeout = timeout;
  return request;
}

void showServerProblem() {
  YPK2AppDelegate::reportError("The app could not contact the server. Please try again later.",
                               "Server problem");
}

// A bool counts as itself, an integer or real counts when nonzero; text and every other type are
// false, so "true" as a string is false while 1 is true.
bool isTrue(const platform::PlistValue& value) {
  if (const auto* flag = value.get<bool>()) {
    return *flag;
  }
  if (const auto* integer = value.get<std::int64_t>()) {
    return *integer != 0;
  }
  if (const auto* real = value.get<double>()) {
    return *real != 0;
  }
  return false;
}

// The service's error id under "error" → "id", given as a number or as decimal text.
long loginErrorId(const platform::PlistDictionary& answer) {
  // Every missing level or unusable form gives 0, which loginError turns into code 0.
  const auto error = answer.find("error");
  const auto* details =
      error == answer.end() ? nullptr : error->second.get<platform::PlistDictionary>();
  if (details == nullptr) {
    return 0;
  }
  const auto id = details->find("id");
  if (id == details->end()) {
    return 0;
  }
  if (const auto* integer = id->second.get<std::int64_t>()) {
    return static_cast<long>(*integer);
  }
  if (const auto* real = id->second.get<double>()) {
    // Reals outside ±2e9 give 0, so the cast to long stays in range.
    return *real >= -2e9 && *real <= 2e9 ? static_cast<long>(*real) : 0;
  }
  if (const auto* text = id->second.get<std::string>()) {
    long parsed = 0;
    // from_chars stops at the first non-digit: "10302" and "10302x" both give 10302, "abc" gives
    // 0.
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), parsed);
    return ec == std::errc() ? parsed : 0;
  }
  return 0;
}

YPKError loginError(long code) {
  return YPKError{kYPKErrorDomain, code, {}};
}

void setActivityIndicator(bool visible) {
  platform::Application::shared().setNetworkActivityIndicatorVisible(visible);
}

}  // namespace

YPKAPI::YPKAPI(DataManager& store, platform::HttpClient& client) : store_(store), client_(client) {
  registerAsVersioningDelegate();
  const std::weak_ptr<bool> alive = alive_;
  downloadStopObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      "DOWNLOAD_STOP", [this, alive](const platform::Notification&) {
        if (!alive.expired()) {
          downloadStopped();
        }
      });
}

void YPKAPI::registerAsVersioningDelegate() {
  if (const auto manager = TSMapsService::sharedInstance().mapsVersioningManager()) {
    // Compared first so repeated calls leave an existing registration untouched.
    if (manager->delegate() != this) {
      manager->setDelegate(this);
    }
  }
}

YPKAPI::~YPKAPI() {
  // Releasing the token first stops "DOWNLOAD_STOP" callbacks before the rest of teardown.
  downloadStopObserver_ = {};
  // Cleared only when this client holds the role, so another delegate stays in place.
  if (TSTDownloadManager::sharedInstance().delegate() == this) {
    TSTDownloadManager::sharedInstance().setDelegate(nullptr);
    TSTDownloadManager::sharedInstance().setDataSource(nullptr);
  }
  if (const auto manager = TSMapsService::sharedInstance().mapsVersioningManager()) {
    if (manager->delegate() == this) {
      manager->setDelegate(nullptr);
    }
  }
  if (downloadHtmlConnection_ != nullptr) {
    downloadHtmlConnection_->transfer.cancel();
  }
}

YPKAPI& YPKAPI::sharedInstance() {
  static YPKAPI client(DataManager::sharedInstance(), platform::HttpClient::shared());
  return client;
}

// ---- Update checks

void YPKAPI::checkForUpdate(const std::string& name, const std::string& cityId,
                            platform::Date since, UpdateCompletion completion) {
  const std::string base = ApplicationSettings::current().guideServiceBase();
  if (base.empty()) {
    // Queued rather than called, so the completion runs after checkForUpdate has returned, as it
    // does on the network path.
    platform::mainQueue().async([completion = std::move(completion)] { completion(false); });
    return;
  }
  platform::HttpRequest request;
  request.method = "HEAD";
  // For name "getimages.json" and city "7" this gives base +
  // "getimages.json?city_id=7&platform=ios"; the city id is percent-encoded.
  request.url = base + name + "?city_id=" + platform::percentEncode(cityId) + "&platform=ios";
  request.headers = {{"If-Modified-Since", rfc1123String(since)}};
  // Only 200 means newer content; 304, other 2xx answers and failures all say no, and
  // the completion runs exactly once in every case.
  client_.send(std::move(request),
               [completion = std::move(completion)](const platform::HttpResponse& response,
                                                    std::string, const auto& error) {
                 completion(!error && response.status == 200);
               });
}

void YPKAPI::updateAvailableForArticlesForCity(const std::string& cityId, platform::Date since,
                                               UpdateCompletion completion) {
  checkForUpdate("getarticles.json", cityId, since, std::move(completion));
}

void YPKAPI::updateAvailableForImagesForCity(const std::string& cityId, platform::Date since,
                                             UpdateCompletion completion) {
  checkForUpdate("getimages.json", cityId, since, std::move(completion));
}

void YPKAPI::updateAvailableForMapsForCity(const std::string& /*cityId*/, platform::Date /*since*/,
                                           UpdateCompletion completion) {
  // Answers at once, without a request, whatever the city and date.
  completion(false);
}

// ---- Articles

void YPKAPI::downloadArticlesForCity(const std::string& cityId, ArticlesCompletion completion) {
  // Reset so the flag speaks only of this download.
  articlesServerProblemShown_ = false;
  auto request =
      formPost("getarticles.json", {{"platform", "ios"}, {"city_id", cityId}}, kPostTimeout);
  const std::weak_ptr<bool> alive = alive_;
  if (!request) {
    // The flag is set only while the client lives; the alert and the nullopt completion run either
    // way.
    platform::mainQueue().async([this, alive, completion = std::move(completion)] {
      if (!alive.expired()) {
        articlesServerProblemShown_ = true;
      }
      showServerProblem();
      completion(std::nullopt);
    });
    return;
  }
  client_.sendForJson(
      std::move(*request), articleContentTypes(),
      [this, alive, completion = std::move(completion)](const platform::HttpResponse&,
                                                        platform::PlistValue json,
                                                        const auto& error) {
        // An array is the records. A dictionary is the service's error object: nullopt with no
        // alert. A transport error or any other JSON shape sets the flag, shows "Server problem"
        // and completes with nullopt.
        if (!error) {
          if (auto* records = json.get<platform::PlistArray>()) {
            completion(std::move(*records));
            return;
          }
          if (json.get<platform::PlistDictionary>() != nullptr) {
            completion(std::nullopt);  // the service's error object
            return;
          }
        }
        if (!alive.expired()) {
          articlesServerProblemShown_ = true;
        }
        showServerProblem();
        completion(std::nullopt);
      });
}

// ---- Picker login

std::string YPKAPI::loginHost() {
  const auto origin = platform::urlOrigin(ApplicationSettings::current().guideServiceBase());
  // Scheme, host and port of the base; empty when the base has no parsable origin.
  return origin ? origin->text() : std::string();
}

void YPKAPI::validateUserEmail(const std::string& email, const std::string& password,
                               LoginCompletion completion) {
  std::string deviceId = platform::VendorIdentifier::standard().value();
  if (deviceId.empty()) {
    deviceId = kUndeterminedDevice;
  }
  const std::string base = ApplicationSettings::current().guideServiceBase();
  auto request =
      formPost("validateuser.json",
               {{"email", email}, {"password", password}, {"deviceid", deviceId}}, kPostTimeout);
  // Counted up before either path, and answered counts it down on both, so a login refused at once
  // also balances.
  ++loginsAwaitingAnswer_;
  const std::weak_ptr<bool> alive = alive_;
  // Counted down before the completion runs, so that what it shows sees no login pending.
  auto answered = [this, alive, completion = std::move(completion)](
                      const std::optional<YPKError>& error) {
    if (!alive.expired()) {
      --loginsAwaitingAnswer_;
    }
    completion(error);
  };
  // No request, or a base that mayCarrySecrets rejects, sends nothing; the completion gets code 0
  // on the main queue.
  if (!request || !mayCarrySecrets(base)) {
    platform::mainQueue().async([answered = std::move(answered)] { answered(loginError(0)); });
    return;
  }
  client_.sendForJson(
      std::move(*request), articleContentTypes(),
      [answered = std::move(answered)](const platform::HttpResponse& response,
                                       const platform::PlistValue& json, const auto& error) {
        if (error) {
          // The code is the transport error's status, then the HTTP status for a non-dictionary
          // body, then the service's error id. Example: {"login":false,"error":{"id":"10302"}}
          // gives code 10302, kLoginWrongPassword.
          answered(loginError(error->status));
          return;
        }
        const auto* answer = json.get<platform::PlistDictionary>();
        if (answer == nullptr) {
          answered(loginError(response.status));
          return;
        }
        const auto login = answer->find("login");
        if (login != answer->end() && isTrue(login->second)) {
          answered(std::nullopt);
        } else {
          answered(loginError(loginErrorId(*answer)));
        }
      });
}

// ---- HTML archive

void YPKAPI::downloadHTMLForCity(const std::string& cityId) {
  const fs::path folder = store_.applicationTmpPath();
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path archive = folder / "html.zip";
  // A stale archive is removed first, so a failed open cannot leave old bytes to be unpacked;
  // errors are ignored through ec.
  fs::remove(archive, ec);

  // The stream callbacks read these fields, so each is reset before the new transfer starts;
  // replacing downloadHtmlConnection_ makes the older connection's events fail the current()
  // check.
  downloadHtmlFile_.reset();
  downloadHtmlWriteFailed_ = false;
  downloadHtmlBytes_ = 0;
  downloadHtmlTooLarge_ = false;
  downloadHtmlStatus_ = 0;
  downloadCityId_ = cityId;
  downloadHtmlPath_ = archive;
  downloadHtmlConnection_ =
      downloadWithAsynchronousPost("getimages.json", {{"platform", "ios"}, {"city_id", cityId}});
  if (downloadHtmlConnection_ == nullptr) {
    // No base: the download ends at once and posts "INSTALLED_HTML" with code 0.
    endHtmlDownload(YPKError{kYPKErrorDomain, 0, "The guide service is not configured."});
  }
}

void YPKAPI::cancelHtmlDownload() {
  if (downloadHtmlConnection_ != nullptr) {
    downloadHtmlConnection_->transfer.cancel();
    // A cancel posts nothing: endHtmlDownload is not called, and later events fail the current()
    // check once the connection is reset.
    setActivityIndicator(false);
  }
  downloadHtmlConnection_.reset();
  downloadHtmlFile_.reset();
}

std::shared_ptr<YPKAPI::Connection> YPKAPI::downloadWithAsynchronousPost(const std::string& name,
                                                                         const FormFields& fields) {
  auto request = formPost(name, fields, kArchiveTimeout);
  if (!request) {
    return nullptr;
  }
  setActivityIndicator(true);
  auto connection = std::make_shared<Connection>();
  // Events find their connection through a weak reference: a superseded connection is
  // gone, so its late events cannot be mistaken for the current one's.
  const std::weak_ptr<Connection> weak = connection;
  const std::weak_ptr<bool> alive = alive_;
  auto current = [this, weak, alive]() -> const Connection* {
    if (alive.expired()) {
      return nullptr;
    }
    const auto strong = weak.lock();
    return strong != nullptr && strong == downloadHtmlConnection_ ? strong.get() : nullptr;
  };
  platform::HttpStreamHandlers handlers;
  handlers.response = [this, current](const platform::HttpResponse& response) {
    if (const auto* connection = current()) {
      htmlResponse(connection, response);
    }
  };
  handlers.data = [this, current](const std::string& bytes) {
    if (const auto* connection = current()) {
      htmlData(connection, bytes);
    }
  };
  handlers.finish = [this, current, alive] {
    if (alive.expired()) {
      return;
    }
    // Hidden before the connection check, so a superseded or cancelled transfer still turns the
    // indicator off when it ends.
    setActivityIndicator(false);
    if (const auto* connection = current()) {
      htmlFinished(connection);
    }
  };
  handlers.failure = [this, current, alive](const platform::HttpError& error) {
    if (alive.expired()) {
      return;
    }
    setActivityIndicator(false);
    if (const auto* connection = current()) {
      htmlFailed(connection, error);
    }
  };
  connection->transfer = client_.stream(std::move(*request), std::move(handlers));
  return connection;
}

void YPKAPI::htmlResponse(const Connection*, const platform::HttpResponse& response) {
  // The status is kept for each answer, but a file is opened only for 200, so htmlData drops the
  // bodies of other answers and htmlFinished reports their status.
  downloadHtmlStatus_ = response.status;
  if (response.status != 200) {
    return;
  }
  downloadHtmlFile_.reset(std::fopen(downloadHtmlPath_.c_str(), "wb"));
  if (downloadHtmlFile_ == nullptr) {
    downloadHtmlWriteFailed_ = true;
    YPK2AppDelegate::reportError(std::strerror(errno), "Cannot save files");
  }
}

void YPKAPI::htmlData(const Connection*, const std::string& bytes) {
  if (downloadHtmlFile_ == nullptr || downloadHtmlWriteFailed_ || downloadHtmlTooLarge_) {
    return;
  }
  // Subtracting from the limit keeps the sum from overflowing; downloadHtmlBytes_ never passes the
  // limit. With a limit of 100 and 90 written, a 20-byte chunk is 20 > 10 and marks the archive
  // too large.
  if (bytes.size() >
      ApplicationSettings::current().archiveLimits.maxArchiveBytes - downloadHtmlBytes_) {
    // The rest still arrives but takes no disk: the archive is refused at the end.
    downloadHtmlTooLarge_ = true;
    return;
  }
  downloadHtmlBytes_ += bytes.size();
  if (std::fwrite(bytes.data(), 1, bytes.size(), downloadHtmlFile_.get()) != bytes.size()) {
    // The download goes on, but a damaged archive is never unpacked.
    downloadHtmlWriteFailed_ = true;
    YPK2AppDelegate::reportError(std::strerror(errno), "Cannot save files");
  }
}

void YPKAPI::htmlFinished(const Connection*) {
  std::optional<YPKError> error;
  // A non-200 answer becomes its own code: 404 gives code 404 and "The server answered with status
  // 404."
  if (downloadHtmlStatus_ != 200) {
    error =
        YPKError{kYPKErrorDomain, downloadHtmlStatus_,
                 "The server answered with status " + std::to_string(downloadHtmlStatus_) + "."};
  } else {
    // release hands the file to fclose so the deleter does not close it again; a file that never
    // opened counts as not closed.
    const bool closed =
        downloadHtmlFile_ != nullptr && std::fclose(downloadHtmlFile_.release()) == 0;
    // Too large gives -1002 after the "Uncompress error" alert; a write or close failure gives
    // -1003; only a whole archive is unpacked.
    if (downloadHtmlTooLarge_) {
      std::error_code ignored;
      fs::remove(downloadHtmlPath_, ignored);
      YPK2AppDelegate::reportError(std::nullopt, "Uncompress error");
      error = pagesNotUnpacked();
    } else if (!closed || downloadHtmlWriteFailed_) {
      std::error_code ignored;
      fs::remove(downloadHtmlPath_, ignored);
      error = YPKError{kYPKErrorDomain, kYPKErrorPagesNotSaved,
                       "The guide's pages could not be saved."};
    } else {
      error = fileDownloaded(downloadHtmlPath_);
    }
  }
  endHtmlDownload(error);
}

void YPKAPI::htmlFailed(const Connection*, const platform::HttpError& error) {
  // A transport failure keeps the HttpError's status and message.
  endHtmlDownload(YPKError{kYPKErrorDomain, error.status, error.message});
}

void YPKAPI::endHtmlDownload(const std::optional<YPKError>& error) {
  // Released before posting, so nothing of this download remains when observers run.
  downloadHtmlFile_.reset();
  downloadHtmlConnection_.reset();
  platform::UserInfo info;
  if (error) {
    info.emplace("object", *error);
  }
  platform::NotificationCenter::defaultCenter().postOnMainQueue(
      platform::Notification{kInstalledHtmlNotification, nullptr, std::move(info)});
}

std::optional<YPKError> YPKAPI::fileDownloaded(const fs::path& archive) {
  const YPKError notUnpacked = pagesNotUnpacked();
  YPK2AppDelegate::addSkipBackupAttributeToFile(archive);
  const auto city = store_.cityWithId(downloadCityId_);
  // Empty when the city id is not in the store or the store gives no folder.
  const fs::path folder = city ? store_.pathForFolderForCity(*city) : fs::path();
  if (folder.empty()) {
    return notUnpacked;  // never unpack into anything but the city's own folder
  }
  const std::string key = cityKeyOf(*city);
  // The pages are unpacked beside the live guide and swapped in whole, so that a
  // failure or a kill never leaves old and new pages mixed.
  const platform::ZipStaging staging{stagingFolderForPages(store_.applicationTmpPath(), key),
                                     trashFolderForPages(store_.applicationTmpPath(), key)};
  // unpackArchive answers a reason when it refuses; the check passes the archive's entries and the
  // city key to archiveReplacesCityStore before anything is unpacked.
  const auto refused =
      unpackArchive(archive, folder, ApplicationSettings::current().archiveLimits, staging,
                    [&key](const std::vector<platform::ZipEntry>& entries) {
                      return archiveReplacesCityStore(entries, key);
                    });
  if (refused) {
    YPK2AppDelegate::log("YPKAPI refused the pages of " + key + ": " + *refused);
    YPK2AppDelegate::reportError(std::nullopt, "Uncompress error");
    return notUnpacked;
  }
  std::error_code ec;
  // Removed only after a successful unpack; a removal error is ignored.
  fs::remove(archive, ec);
  YPK2AppDelegate::addSkipBackupAttributeToFolder(folder);
  return std::nullopt;
}
