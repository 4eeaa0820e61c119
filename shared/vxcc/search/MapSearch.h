#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shared/vxcc/base/threads/PeriodicThread.h"
#include "shared/vxcc/search/OnlinePlaceSearch.h"

// The engine's search engine: one request slot and one worker thread that runs the
// queued request and reports through the search callback.
class MapSearch {
 public:
  enum RequestState : int32_t { kIdle = 0, kPending = 1, kRunning = 2, kDone = 3 };

  // Builds the engine; a start flag of 1 starts the worker.
  static MapSearch* create(const std::string& resourceFolder, int startThread);
  // Stops and joins the worker, then frees the engine. Null is ignored.
  static void destroy(MapSearch* search);

  MapSearch(const MapSearch&) = delete;
  MapSearch& operator=(const MapSearch&) = delete;

  // Marks the running request cancelled; nothing waits for the worker to notice.
  void cancelRunning();
  void clearResults();
  // Releases the kept results when no request is pending or running and the request lock is
  // free; never waits.
  void freeResultsWhenIdle();
  // Re-reads the installed package codes.
  void reloadPackageIndexes();
  std::vector<std::string> installedPackages();
  bool cancelled() const { return cancelled_.load(); }
  int32_t requestState();
  bool workerRunning() const { return worker_.isRunning(); }
  const std::string& resourceFolder() const { return resourceFolder_; }

  int32_t maxResults = 21;
  // Queueing answers "not initialised" while this is false.
  std::atomic<bool> initialised{false};
  std::atomic<int16_t> searchLanguage{0};
  // The package index is read from its file rather than held in memory.
  std::atomic<bool> searchFromFiles{false};
  OnlinePlaceSearch onlineSearch{maxResults};

 private:
  explicit MapSearch(std::string resourceFolder);
  ~MapSearch();
  void runPendingRequest();

  std::string resourceFolder_;
  std::recursive_mutex requestMutex_;
  // Under requestMutex_.
  int32_t requestState_ = kIdle;
  std::vector<std::string> results_;
  std::vector<std::string> installedPackages_;
  std::atomic<bool> cancelled_{false};
  PeriodicThread worker_;
};
