#pragma once

#include <atomic>
#include <memory>

#include "platform/runloop/OperationQueue.h"

// The kit's one gateway to the engine's search: it runs one engine search at a time and
// converts its results on a queue of its own. The search requests come with the search
// services; the kit's start-up sets the map detail level.
class TSVxeSearchService {
 public:
  static TSVxeSearchService& sharedInstance();

  // Result limit and result language handed to the engine before each request; 0 at
  // creation.
  int searchResultsNumber() const { return searchResultsNumber_.load(); }
  void setSearchResultsNumber(int number) { searchResultsNumber_.store(number); }
  int searchLanguage() const { return searchLanguage_.load(); }
  void setSearchLanguage(int language) { searchLanguage_.store(language); }
  // The kit's map detail level; only the one-line search reads it.
  int mapDetailLevel() const { return mapDetailLevel_.load(); }
  void setMapDetailLevel(int level) { mapDetailLevel_.store(level); }
  // Converts results one operation at a time.
  platform::OperationQueue& operationQueue() { return *operationQueue_; }

 private:
  TSVxeSearchService();

  std::atomic<int> searchResultsNumber_{0};
  std::atomic<int> searchLanguage_{0};
  std::atomic<int> mapDetailLevel_{0};
  std::unique_ptr<platform::OperationQueue> operationQueue_;
};
