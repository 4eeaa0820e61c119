/*
 * Loads the map package catalog and hands it to the app delegate. downloadAndParseJSON first tries
 * a local source through parseJSON (the older custom maps file in that mode, otherwise the cached
 * copy), and only when that yields nothing asks catalogAddress for a URL and starts one HTTP
 * transfer held in jsonConnection_. A downloaded answer is checked by isCatalogText, written
 * atomically to the cache, time-stamped in the defaults and passed to publish; every failure goes
 * through loadFailed. Failure callbacks from overlapping calls collect in failureHandlers_, and
 * each ending either clears them (publish) or runs them once (loadFailed).
 */
#include "app/service/XMLParser.h"

#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "app/core/DataManager.h"
#include "app/core/YPK2AppDelegate.h"
#include "app/service/ApplicationSettings.h"
#include "app/service/YPKAPI.h"
#include "maptools/catalog/TSTMapsObject.h"
#include "platform/clock/WallClock.h"
#include "platform/json/JsonValue.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/plist/FileIO.h"
#include "platform/text/UnicodeText.h"

namespace fs = std::filesystem;

namespace {

// Both names are joined to the store's documents folder: the first is written only by a verified
// download, the second is read only in older custom maps mode.
constexpr const char* kCachedMapsFile = "mapscached.json";
constexpr const char* kOlderMapsFile = "maps.json";

}  // namespace

XMLParser::XMLParser(DataManager& store, platform::UserDefaults& defaults)
    : store_(store),
      defaults_(defaults),
      client_(std::make_unique<platform::HttpClient>(platform::HttpClientOptions{
          ApplicationSettings::current().mapsCatalogMaxBytes, "YonderPicks"})) {}

XMLParser::~XMLParser() {
  // A callback still queued after this finds alive_ expired and returns without touching members.
  if (jsonConnection_ != nullptr) {
    jsonConnection_->cancel();
  }
}

XMLParser& XMLParser::sharedInstance() {
  static XMLParser parser(DataManager::sharedInstance(), platform::UserDefaults::standard());
  return parser;
}

bool XMLParser::isCatalogText(const std::string& text) {
  // Checked before JSON parsing, so mis-encoded bytes fail here. Example: a body of
  // {"packages":{}} passes UTF-8 and JSON but fails at the end, because "packages" is an object
  // and not an array.
  if (!platform::isValidUtf8(text)) {
    return false;
  }
  const auto json = platform::parseJson(text);
  const auto* object = json ? json->get<platform::PlistDictionary>() : nullptr;
  if (object == nullptr) {
    return false;
  }
  const auto packages = object->find("packages");
  return packages != object->end() && packages->second.get<platform::PlistArray>() != nullptr;
}

std::optional<std::string> XMLParser::catalogAddress() const {
  // A test source wins even when it answers nullopt; otherwise the kit's packages manager gives
  // the address for the current version, and a kit without a manager gives nullopt.
  if (addressSource_) {
    return addressSource_();
  }
  const auto manager = TSMapsService::sharedInstance().packagesManager();
  return manager == nullptr ? std::nullopt : manager->mapsJSONURLForVersion(std::nullopt);
}

void XMLParser::downloadAndParseJSON(std::function<void()> failed) {
  // The handler is queued before the busy check, so a call made while a download runs still hears
  // of that download's failure.
  if (failed) {
    failureHandlers_.push_back(std::move(failed));
  }
  if (jsonConnection_ != nullptr) {
    return;
  }
  const fs::path cached = store_.applicationDocumentsPath() / kCachedMapsFile;
  // In older custom maps mode parseJSON always publishes, so the network is never reached; a
  // cached file that fails is removed by parseJSON and the download follows.
  if (useOlderCustomMaps_ || fs::exists(cached)) {
    if (parseJSON()) {
      failureHandlers_.clear();
      return;
    }
    if (useOlderCustomMaps_) {
      return;
    }
  }
  const auto address = catalogAddress();
  // Set on every load that gets this far, so a later load that finds an address turns it back to
  // false.
  missedAddress_ = !address.has_value();
  if (!address) {
    loadFailed("no catalog address for the current map version");
    return;
  }
  platform::HttpRequest request;
  request.url = *address;
  // The callback holds only a weak copy: when the parser is destroyed the shared flag goes with it
  // and the callback returns.
  const std::weak_ptr<bool> alive = alive_;
  jsonConnection_ = std::make_unique<platform::HttpTransfer>(client_->send(
      std::move(request), [this, alive](const platform::HttpResponse& response, std::string body,
                                        const std::optional<platform::HttpError>& error) {
        if (alive.expired()) {
          return;
        }
        // Cleared first, so isLoading() is false and a failure handler that calls
        // downloadAndParseJSON again can start a new transfer.
        jsonConnection_.reset();
        // The checks run in this order so only a verified body reaches the cache file; a bad
        // answer never replaces a good cached copy.
        if (error) {
          loadFailed("the catalog download failed: " + error->message);
        } else if (response.status != 200) {
          loadFailed("the catalog answer had status " + std::to_string(response.status));
        } else if (!isCatalogText(body)) {
          loadFailed("the catalog answer is not a catalog");
        } else if (!platform::writeFileAtomically(
                       store_.applicationDocumentsPath() / kCachedMapsFile, body, 0644)) {
          loadFailed("the catalog could not be cached");
        } else {
          // Stamped in whole seconds, only after the cache write succeeded.
          defaults_.set(kMapsJsonLastUpdateKey,
                        platform::PlistValue(std::chrono::time_point_cast<std::chrono::seconds>(
                            platform::WallClock::now())));
          defaults_.synchronize();
          publish(body);
        }
      }));
}

bool XMLParser::parseJSON() {
  std::string text;
  if (useOlderCustomMaps_) {
    // Older custom maps that cannot be read give an empty catalog: waiting map stages
    // then end with "Map unavailable" instead of waiting for ever.
    if (platform::readFileContents(store_.applicationDocumentsPath() / kOlderMapsFile, &text) !=
            platform::FileReadStatus::Ok ||
        !isCatalogText(text)) {
      text = "{\"packages\":[]}";
    }
    publish(text);
    return true;
  }
  const fs::path cached = store_.applicationDocumentsPath() / kCachedMapsFile;
  if (platform::readFileContents(cached, &text) == platform::FileReadStatus::Ok &&
      isCatalogText(text)) {
    publish(text);
    return true;
  }
  // A cached copy that is not a catalog is dropped, so that it is downloaded again.
  std::error_code ignored;
  // The error_code overload keeps a missing file from throwing; a failed removal is ignored.
  fs::remove(cached, ignored);
  YPK2AppDelegate::log("XMLParser removed an unreadable mapscached.json");
  return false;
}

void XMLParser::publish(const std::string& text) {
  // Cleared before anything is posted, so an observer that starts a new load with its own handler
  // keeps it.
  failureHandlers_.clear();
  auto catalog = TSTMapsObject::convertFromJSON(text);
  if (auto* delegate = YPK2AppDelegate::appDelegate()) {
    // The catalog is set on the delegate before the notification, so observers reading the
    // delegate see the new catalog.
    delegate->setTsMapsObject(catalog);
  }
  auto& center = platform::NotificationCenter::defaultCenter();
  center.post(kXMLParsingFinishedNotification);
  if (auto* delegate = YPK2AppDelegate::appDelegate()) {
    delegate->setMapsCatalogDownloaded(true);
  }
  center.post("MAPS_CATALOG_DOWNLOADED");
}

void XMLParser::loadFailed(const std::string& why) {
  YPK2AppDelegate::log("XMLParser: " + why);
  // Moved out before any handler runs, so a handler that calls downloadAndParseJSON again adds to
  // a fresh list and is not run in this round.
  auto handlers = std::move(failureHandlers_);
  failureHandlers_.clear();
  for (auto& handler : handlers) {
    handler();
  }
}
