#pragma once

#include "app/screens/SpotListPager.h"

// The favourites tab's container: its pages list the favourites and remove them.
class FavoritesListPager : public SpotListPager {
 public:
  using SpotListPager::SpotListPager;
  const char* className() const override { return "FavoritesListPager"; }
  std::shared_ptr<SpotListController> viewControllerForCategory(const Activity& activity) override;
};
