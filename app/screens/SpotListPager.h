#pragma once

#include "platform/ui/toolkit/PageViewController.h"

// The pager of the spot lists tab. It shows no pages yet: the list screens
// fill it in.
class SpotListPager : public platform::PageViewController {
 public:
  SpotListPager() = default;
  const char* className() const override { return "SpotListPager"; }
};
