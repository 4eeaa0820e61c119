/*
 * Keeps the process's one travel-guide manager in an atomic slot. init builds it at most once
 * under a creation mutex, and instance reads the slot without locking. The destructor empties the
 * slot only while it still holds this manager.
 */
#include "shared/vxcc/search/WikiTravelManager.h"

#include <atomic>
#include <mutex>

namespace tessara {

namespace {

std::atomic<WikiTravelManager*> engineManager{nullptr};

}  // namespace

WikiTravelManager* WikiTravelManager::init(const std::string& versionFolder) {
  // Never freed, so init still works while statics are destroyed; concurrent first calls build one
  // manager.
  static auto* creation = new std::mutex();
  std::lock_guard guard(*creation);
  if (WikiTravelManager* existing = engineManager.load()) {
    return existing;
  }
  auto* manager = new WikiTravelManager(versionFolder);
  engineManager.store(manager);
  return manager;
}

WikiTravelManager* WikiTravelManager::instance() {
  return engineManager.load();
}

WikiTravelManager::WikiTravelManager(const std::string& versionFolder)
    : wikiFolder_(versionFolder + "wiki/") {}

std::string WikiTravelManager::wikiTravelUrl() const {
  std::lock_guard lock(urlMutex_);
  return wikiTravelUrl_;
}

void WikiTravelManager::setWikiTravelUrl(const std::string& url) {
  std::lock_guard lock(urlMutex_);
  wikiTravelUrl_ = url.empty() || url.back() == '/' ? url : url + '/';
}

WikiTravelManager::~WikiTravelManager() {
  WikiTravelManager* self = this;
  // Leaves the slot alone if it holds a different manager.
  engineManager.compare_exchange_strong(self, nullptr);
}

}  // namespace tessara
