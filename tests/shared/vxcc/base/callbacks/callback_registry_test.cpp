/*
 * Tests the callback table. A slot holds a function pointer set by index. invoke, given the
 * pointer type, calls the function with the arguments and returns whether one was there. clearAll
 * empties every slot except the style-parse slot, and indexes at or past kSlotCount are ignored.
 * The free functions record their arguments in file-level globals, and the first test resets the
 * call count before counting. A last test checks that raise sets both redraw flags.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"

namespace {

int calls = 0;
bool lastBusy = false;
bool lastReachable = false;
int lastStyle = 0;

void onDownload(bool busy, bool reachable) {
  ++calls;
  lastBusy = busy;
  lastReachable = reachable;
}

void onStyleParsed(int style) {
  lastStyle = style;
}

TEST(VXCallbackRegistry, InvokesTheRegisteredFunctionWithItsArguments) {
  VXCallbackRegistry registry;
  calls = 0;
  // An empty slot calls nothing and reports false.
  EXPECT_FALSE(registry.invoke<VXDownloadCallback>(VXCallbackRegistry::kDownloadSlot, true, true));
  registry.set(VXCallbackRegistry::kDownloadSlot, &onDownload);
  EXPECT_TRUE(registry.invoke<VXDownloadCallback>(VXCallbackRegistry::kDownloadSlot, true, false));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(lastBusy);
  EXPECT_FALSE(lastReachable);
  // Naming the pointer type stores nullptr as an empty slot. Invoking it afterwards reports false,
  // and the count stays at 1.
  registry.set<VXDownloadCallback>(VXCallbackRegistry::kDownloadSlot, nullptr);
  EXPECT_FALSE(registry.invoke<VXDownloadCallback>(VXCallbackRegistry::kDownloadSlot, true, true));
  EXPECT_EQ(calls, 1);
}

TEST(VXCallbackRegistry, ClearAllKeepsOnlyTheStyleParseReport) {
  VXCallbackRegistry registry;
  for (std::size_t slot = 0; slot < VXCallbackRegistry::kSlotCount; ++slot) {
    // Every slot gets onDownload, including the style-parse slot, which is then overwritten with
    // onStyleParsed.
    registry.set(slot, &onDownload);
  }
  registry.set(VXCallbackRegistry::kParseStyleCompleteSlot, &onStyleParsed);
  registry.clearAll();
  for (std::size_t slot = 0; slot < VXCallbackRegistry::kSlotCount; ++slot) {
    EXPECT_EQ(registry.isSet(slot), slot == VXCallbackRegistry::kParseStyleCompleteSlot) << slot;
  }
  using StyleCallback = void (*)(int);
  EXPECT_TRUE(registry.invoke<StyleCallback>(VXCallbackRegistry::kParseStyleCompleteSlot, 42));
  EXPECT_EQ(lastStyle, 42);
}

TEST(VXCallbackRegistry, IgnoresSlotsOutsideTheTable) {
  VXCallbackRegistry registry;
  registry.set(VXCallbackRegistry::kSlotCount, &onDownload);
  EXPECT_FALSE(registry.isSet(VXCallbackRegistry::kSlotCount));
  EXPECT_FALSE(registry.invoke<VXDownloadCallback>(VXCallbackRegistry::kSlotCount, true, true));
}

TEST(VXRedrawFlags, RaiseSetsBothFlags) {
  VXRedrawFlags flags;
  flags.raise();
  EXPECT_TRUE(flags.needsRedraw.load());
  // The mask picks the kStateChanged bit, and the test expects it as the value 1.
  EXPECT_EQ(flags.changeFlags.load() & VXRedrawFlags::kStateChanged, 1);
}

}  // namespace
