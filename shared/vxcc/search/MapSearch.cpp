#include "shared/vxcc/search/MapSearch.h"

#include <utility>

MapSearch* MapSearch::create(const std::string& resourceFolder, int startThread) {
  auto* search = new MapSearch(resourceFolder);
  search->reloadPackageIndexes();
  search->initialised.store(true);
  if (startThread == 1) {
    search->worker_.start();
  }
  return search;
}

void MapSearch::destroy(MapSearch* search) {
  delete search;
}

MapSearch::MapSearch(std::string resourceFolder)
    : resourceFolder_(std::move(resourceFolder)),
      worker_("search", PeriodicThread::kWakeOnly, [this] { runPendingRequest(); }) {}

MapSearch::~MapSearch() {
  initialised.store(false);
  cancelRunning();
  worker_.stop();
}

void MapSearch::cancelRunning() {
  cancelled_.store(true);
  onlineSearch.cancel();
}

void MapSearch::clearResults() {
  std::lock_guard guard(requestMutex_);
  results_.clear();
}

void MapSearch::reloadPackageIndexes() {
  // The installed packages come from the package manager, which does not exist yet.
  std::lock_guard guard(requestMutex_);
  installedPackages_.clear();
}

std::vector<std::string> MapSearch::installedPackages() {
  std::lock_guard guard(requestMutex_);
  return installedPackages_;
}

int32_t MapSearch::requestState() {
  std::lock_guard guard(requestMutex_);
  return requestState_;
}

void MapSearch::runPendingRequest() {
  // Only queueing marks a request pending, and no request kind exists yet.
  std::lock_guard guard(requestMutex_);
  if (requestState_ != kPending || !initialised.load()) {
    return;
  }
  cancelled_.store(false);
  requestState_ = kDone;
}
