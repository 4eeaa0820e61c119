/*
 * Downloads cities.json from the guide service root and accepts it only when it is a JSON object
 * whose keys are all safe. An accepted catalog is re-serialized, stored atomically in the
 * documents folder and reloaded. The completion receives the catalog, or nullopt on any failure.
 * With no root configured, the completion runs asynchronously on the main queue with nullopt.
 */
#include "app/core/DataManager.h"
#include "app/service/ApplicationSettings.h"
#include "platform/json/JsonValue.h"
#include "platform/plist/FileIO.h"
#include "platform/runloop/Dispatch.h"

namespace {

// Besides the JSON types, the catalog may come as plain text.
const std::vector<std::string>& catalogContentTypes() {
  static const std::vector<std::string> types = [] {
    auto list = platform::jsonContentTypes();
    list.emplace_back("text/plain");
    return list;
  }();
  return types;
}

// Every key becomes a folder name, so one key that is not a plain name spoils the
// whole catalog.
bool hasOnlySafeKeys(const platform::PlistDictionary& catalog) {
  for (const auto& [key, value] : catalog) {
    if (!isSafeCityKey(key)) {
      return false;
    }
  }
  return true;
}

}  // namespace

void DataManager::updateCatalogOnCompletion(
    std::function<void(std::optional<platform::PlistDictionary> catalog)> completion) {
  std::string root = ApplicationSettings::current().guideServiceRoot;
  if (root.empty()) {
    platform::mainQueue().async([completion = std::move(completion)] { completion(std::nullopt); });
    return;
  }
  // The slash lets the file name join as a path segment.
  if (root.back() != '/') {
    root += '/';
  }
  platform::HttpRequest request;
  request.url = root + "cities.json";
  // If the store's `alive_` token is gone when the response arrives, the callback returns without
  // touching `this`, and the completion is never called.
  const std::weak_ptr<bool> alive = alive_;
  platform::HttpClient::shared().sendForJson(
      std::move(request), catalogContentTypes(),
      [this, alive, completion = std::move(completion)](
          const platform::HttpResponse&, const platform::PlistValue& json,
          const std::optional<platform::HttpError>& error) {
        if (alive.expired()) {
          return;
        }
        const auto* catalog = error ? nullptr : json.get<platform::PlistDictionary>();
        if (catalog == nullptr || !hasOnlySafeKeys(*catalog)) {
          log("catalog download refused");
          completion(std::nullopt);
          return;
        }
        // The parsed value is re-serialized rather than the raw body being stored.
        const auto text = platform::serializeJson(json);
        std::string writeError;
        if (!text || !platform::writeFileAtomically(applicationDocumentsPath() / "cities.json",
                                                    *text, 0644, &writeError)) {
          log("catalog download not stored: " + writeError);
          completion(std::nullopt);
          return;
        }
        // `loadCities` re-reads and re-validates the stored file. The completion still receives
        // the downloaded object, including any entries that validation leaves out of the loaded
        // catalog.
        loadCities();
        completion(*catalog);
      });
}
