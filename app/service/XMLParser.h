#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/HttpClient.h"
#include "platform/http/HttpTransfer.h"

class DataManager;
class TSTMapsObject;
namespace platform {
class UserDefaults;
}

inline constexpr const char* kXMLParsingFinishedNotification = "XMLParsingFinishedNotification";

// Loads the map package catalog once per process: from the older custom maps file, from
// the cached copy, or from the map data service for the kit's current map version, and
// hands it to the application delegate ("tsMapsObject", "mapsCatalogDownloaded"). Only a
// 200 answer that is UTF-8 text of a JSON object with a "packages" array is cached and
// published; anything else is a failed load that leaves nothing behind. Main thread only.
class XMLParser {
 public:
  // Its own HTTP client takes at most ApplicationSettings::mapsCatalogMaxBytes.
  XMLParser(DataManager& store, platform::UserDefaults& defaults);
  ~XMLParser();
  XMLParser(const XMLParser&) = delete;
  XMLParser& operator=(const XMLParser&) = delete;

  // The process's loader over the shared store and defaults.
  static XMLParser& sharedInstance();

  void setUseOlderCustomMaps(bool useOlder) { useOlderCustomMaps_ = useOlder; }
  bool useOlderCustomMaps() const { return useOlderCustomMaps_; }

  // Loads from a file at once, or starts the download. Does nothing while a download
  // runs. `failed` is told (on the main thread) when this load ends without a catalog.
  void downloadAndParseJSON(std::function<void()> failed = nullptr);
  // Parses from the chosen source and publishes; false when there was no catalog text.
  bool parseJSON();

  bool isLoading() const { return jsonConnection_ != nullptr; }
  // The last load found no catalog address (the kit had no version yet).
  bool missedAddress() const { return missedAddress_; }
  // Answers the catalog address; tests replace it.
  void setCatalogAddressSource(std::function<std::optional<std::string>()> source) {
    addressSource_ = std::move(source);
  }

  // What a catalog answer must be to be taken: UTF-8 text of a JSON object whose
  // "packages" is an array.
  static bool isCatalogText(const std::string& text);

 private:
  void publish(const std::string& text);
  void loadFailed(const std::string& why);
  std::optional<std::string> catalogAddress() const;

  DataManager& store_;
  platform::UserDefaults& defaults_;
  std::unique_ptr<platform::HttpClient> client_;
  bool useOlderCustomMaps_ = false;
  bool missedAddress_ = false;
  std::unique_ptr<platform::HttpTransfer> jsonConnection_;
  std::vector<std::function<void()>> failureHandlers_;
  std::function<std::optional<std::string>()> addressSource_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
