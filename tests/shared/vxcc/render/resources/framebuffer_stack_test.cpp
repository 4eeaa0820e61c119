#include <gtest/gtest.h>

#include "shared/vxcc/render/resources/FramebufferStack.h"

namespace {

TEST(FramebufferStackDeathTest, APopWithoutAPushBindsNothing) {
  FramebufferStack stack;
  // Debug builds stop at the caller's fault; release builds bind nothing and go on.
  EXPECT_DEBUG_DEATH(stack.pop(), "without a push");
  EXPECT_TRUE(stack.empty());
  EXPECT_EQ(stack.popCount(), 0u);
}

}  // namespace
