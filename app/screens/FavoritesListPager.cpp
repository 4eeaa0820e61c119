/*
 * Gives each activity page of the favourites tab a FavoritesListController using the
 * "FavoritesListController" layout, linked back to this pager through weakSelf().
 */
#include "app/screens/FavoritesListPager.h"

#include "app/screens/FavoritesListController.h"

std::shared_ptr<SpotListController> FavoritesListPager::viewControllerForCategory(
    const Activity& activity) {
  return std::make_shared<FavoritesListController>("FavoritesListController", store_, activity,
                                                   weakSelf());
}
