/*
 * Gives each activity a NearbyListController on the SpotList layout, tied back to this pager.
 */
#include "app/screens/NearbyListPager.h"

#include "app/screens/NearbyListController.h"

std::shared_ptr<SpotListController> NearbyListPager::viewControllerForCategory(const Activity& activity) {
  return std::make_shared<NearbyListController>("SpotList", store_, activity, weakSelf());
}
