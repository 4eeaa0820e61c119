#pragma once

#include "app/screens/SpotListPager.h"

// The nearby tab's container: its pages list the spots by distance.
class NearbyListPager : public SpotListPager {
 public:
  using SpotListPager::SpotListPager;
  const char* className() const override { return "NearbyListPager"; }
  std::shared_ptr<SpotListController> viewControllerForCategory(const Activity& activity) override;
};
