#include "shared/vxcc/search/WikiTravelManager.h"

#include <atomic>
#include <mutex>

namespace tessara {

namespace {

std::atomic<WikiTravelManager*> engineManager{nullptr};

}  // namespace

WikiTravelManager* WikiTravelManager::init(const std::string& versionFolder) {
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

WikiTravelManager::~WikiTravelManager() {
  WikiTravelManager* self = this;
  engineManager.compare_exchange_strong(self, nullptr);
}

}  // namespace tessara
