#pragma once

#include "platform/ui/toolkit/PageViewController.h"

// The pager of the nearby tab. It shows no pages yet: the list screens
// fill it in.
class NearbyListPager : public platform::PageViewController {
 public:
  NearbyListPager() = default;
  const char* className() const override { return "NearbyListPager"; }
};
