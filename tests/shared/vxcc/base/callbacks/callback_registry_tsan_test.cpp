#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"

namespace {

using Report = void (*)(int value);

std::atomic<int> firstCalls{0};
std::atomic<int> secondCalls{0};

void first(int) {
  firstCalls.fetch_add(1);
}

void second(int) {
  secondCalls.fetch_add(1);
}

// Under ThreadSanitizer this fails unless invoke() reads the slot under its mutex: the
// setter writes the pointer while the engine thread reports through it.
TEST(VXCallbackRegistryThreads, ReportsWhileTheSetterChangesTheSlot) {
  VXCallbackRegistry registry;
  constexpr std::size_t kSlot = 12;
  std::atomic<bool> setting{true};
  std::thread setter([&] {
    for (int round = 0; round < 20000; ++round) {
      registry.set<Report>(kSlot, round % 3 == 2 ? nullptr : round % 2 == 0 ? &first : &second);
    }
    setting = false;
  });
  int reported = 0;
  while (setting.load()) {
    reported += registry.invoke<Report>(kSlot, 1) ? 1 : 0;
  }
  setter.join();
  EXPECT_EQ(reported, firstCalls.load() + secondCalls.load());
}

}  // namespace
