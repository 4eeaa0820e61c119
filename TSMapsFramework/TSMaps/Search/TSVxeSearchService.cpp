/*
 * Creates the one search service on first use, with a result-conversion queue that runs one
 * operation at a time.
 */
#include "TSMapsFramework/TSMaps/Search/TSVxeSearchService.h"

TSVxeSearchService& TSVxeSearchService::sharedInstance() {
  static TSVxeSearchService service;
  return service;
}

TSVxeSearchService::TSVxeSearchService()
    : operationQueue_(std::make_unique<platform::OperationQueue>("TSVxeSearchService", 1)) {}
