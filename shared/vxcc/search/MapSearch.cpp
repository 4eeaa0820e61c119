/*
 * Builds the search engine, keeps its one request slot and runs it on a wake-only worker thread.
 * create reads the installed package codes before setting `initialised`, and starts the worker
 * only on request. The request state, the results and the package list are all read and written
 * under the recursive request mutex. The worker's callback only moves a pending request to done.
 * Destruction clears `initialised`, raises both cancel flags and then stops the worker.
 */
#include "shared/vxcc/search/MapSearch.h"

#include <set>
#include <utility>

#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/data/packages/VXPackage.h"

MapSearch* MapSearch::create(const std::string& resourceFolder, int startThread) {
  auto* search = new MapSearch(resourceFolder);
  search->reloadPackageIndexes();
  search->initialised.store(true);
  // Any start flag other than 1 leaves the worker unstarted.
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
  // Cleared first, so a worker wake during teardown finds the engine uninitialised and returns
  // from runPendingRequest at once.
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

void MapSearch::freeResultsWhenIdle() {
  std::vector<std::string> taken;
  {
    // Never blocks: if another thread holds the mutex, nothing is freed.
    std::unique_lock guard(requestMutex_, std::try_to_lock);
    if (!guard.owns_lock() || (requestState_ != kIdle && requestState_ != kDone)) {
      return;
    }
    // The strings move into `taken` and are destroyed when the function returns, after the guard
    // is gone.
    taken.swap(results_);
  }
  // Freed outside the lock.
}

void MapSearch::reloadPackageIndexes() {
  std::vector<VXPackage> packages;
  if (MapAccess* mapAccess = MapAccess::getInstance()) {
    mapAccess->packageManager().listPackages(packages);
  }
  // An ordered set of codes: sorted, each once.
  std::set<std::string> codes;
  for (const VXPackage& package : packages) {
    codes.insert(package.name);
  }
  // The lock covers only the assignment, so listing packages never holds up requests.
  std::lock_guard guard(requestMutex_);
  installedPackages_.assign(codes.begin(), codes.end());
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
