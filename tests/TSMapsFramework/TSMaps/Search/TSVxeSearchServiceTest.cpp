/*
 * The search service is one shared object whose result count, language and detail level start at
 * 0, and whose operation queue runs one operation at a time. A detail level that is set reads back
 * unchanged.
 */
#include "TSMapsFramework/TSMaps/Search/TSVxeSearchService.h"

#include <gtest/gtest.h>

namespace {

TEST(TSVxeSearchServiceTest, OneSharedSearcherWithItsDefaults) {
  TSVxeSearchService& service = TSVxeSearchService::sharedInstance();
  EXPECT_EQ(&service, &TSVxeSearchService::sharedInstance());
  EXPECT_EQ(service.searchResultsNumber(), 0);
  EXPECT_EQ(service.searchLanguage(), 0);
  EXPECT_EQ(service.mapDetailLevel(), 0);
  EXPECT_EQ(service.operationQueue().maxConcurrent(), 1u);
  service.setMapDetailLevel(2);
  EXPECT_EQ(service.mapDetailLevel(), 2);
}

}  // namespace
