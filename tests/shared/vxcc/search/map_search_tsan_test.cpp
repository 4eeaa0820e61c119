/*
 * Checks the map search object from create to destroy, with its worker running only when created
 * with a nonzero count, and the single process-wide travel-guide manager. Cancelling the search
 * must also set the online search's own cancelled flag.
 */
#include <gtest/gtest.h>

#include "shared/vxcc/search/MapSearch.h"
#include "shared/vxcc/search/WikiTravelManager.h"

namespace {

TEST(MapSearchTest, WorkerRunsUntilDestroyAndCancelReachesTheOnlineSearch) {
  MapSearch* search = MapSearch::create("/resources/", 1);
  EXPECT_TRUE(search->initialised.load());
  EXPECT_TRUE(search->workerRunning());
  EXPECT_EQ(search->requestState(), MapSearch::kIdle);
  EXPECT_EQ(search->onlineSearch.language, "en");
  EXPECT_EQ(search->onlineSearch.serviceVersion, "1.0");
  EXPECT_EQ(search->onlineSearch.maxResults(), 21);
  // cancelRunning marks both the search and its online search cancelled. The clearing and
  // reloading calls after it run while the worker is still alive.
  search->cancelRunning();
  EXPECT_TRUE(search->cancelled());
  EXPECT_TRUE(search->onlineSearch.cancelled.load());
  search->clearResults();
  search->freeResultsWhenIdle();
  search->reloadPackageIndexes();
  EXPECT_TRUE(search->installedPackages().empty());
  MapSearch::destroy(search);
  // destroy takes null without complaint.
  MapSearch::destroy(nullptr);

  // With a count of 0 no worker starts.
  MapSearch* quiet = MapSearch::create("/resources/", 0);
  EXPECT_FALSE(quiet->workerRunning());
  MapSearch::destroy(quiet);
}

TEST(WikiTravelManagerTest, OneManagerOverTheVersionsWikiFolder) {
  // The manager exists only after init. The first call's folder wins, with "wiki/" appended, and a
  // later init with another folder returns the same object. Deleting it clears instance().
  EXPECT_EQ(tessara::WikiTravelManager::instance(), nullptr);
  tessara::WikiTravelManager* manager = tessara::WikiTravelManager::init("/data/v1/");
  EXPECT_EQ(manager->wikiFolder(), "/data/v1/wiki/");
  EXPECT_EQ(tessara::WikiTravelManager::init("/elsewhere/"), manager);
  EXPECT_EQ(tessara::WikiTravelManager::instance(), manager);
  delete manager;
  EXPECT_EQ(tessara::WikiTravelManager::instance(), nullptr);
}

}  // namespace
