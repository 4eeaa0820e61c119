#pragma once

#include "platform/ui/toolkit/PageViewController.h"

// The pager of the favourites tab. It shows no pages yet: the list screens
// fill it in.
class FavoritesListPager : public platform::PageViewController {
 public:
  FavoritesListPager() = default;
  const char* className() const override { return "FavoritesListPager"; }
};
