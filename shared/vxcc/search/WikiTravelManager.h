#pragma once

#include <mutex>
#include <string>

namespace tessara {

// Downloaded travel guides of the current map version, kept in its "wiki/" folder.
class WikiTravelManager {
 public:
  // Builds the engine's manager over a map version folder; later calls return it.
  static WikiTravelManager* init(const std::string& versionFolder);
  // Null before init and after the manager was deleted.
  static WikiTravelManager* instance();

  virtual ~WikiTravelManager();
  WikiTravelManager(const WikiTravelManager&) = delete;
  WikiTravelManager& operator=(const WikiTravelManager&) = delete;

  const std::string& wikiFolder() const { return wikiFolder_; }

  // The travel-guide service's address that every download address starts with; it
  // always ends in "/" once set.
  std::string wikiTravelUrl() const;
  void setWikiTravelUrl(const std::string& url);

 private:
  explicit WikiTravelManager(const std::string& versionFolder);

  std::string wikiFolder_;
  mutable std::mutex urlMutex_;
  std::string wikiTravelUrl_;
};

}  // namespace tessara
