#include <gtest/gtest.h>

#include <thread>

#include "shared/vxcc/positioning/sources/ReplayPositioner.h"

namespace {

// A rate set while a step holds the replay's lock waits for it and is applied, rather than
// answered true and dropped.
TEST(ReplayRateTsanTest, ARateSetDuringAStepIsApplied) {
  ReplayPositioner source;
  source.active = true;
  std::thread setter;
  {
    std::lock_guard stepping(source.queueLock);
    setter = std::thread([&source] { EXPECT_TRUE(source.setRate(4.0)); });
  }
  setter.join();
  EXPECT_EQ(source.currentRate(), 4.0);
}

}  // namespace
