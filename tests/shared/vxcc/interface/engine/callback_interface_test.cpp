/*
 * Checks that each flat callback setter fills one fixed registry slot, leaves every other slot
 * empty, writes its name and a hex pointer to the VX_API log, and empties the slot again when
 * given nullptr. The table pairs each setter's name with the slot index it must reach and a lambda
 * that passes either a do-nothing function of the matching signature or nullptr. A second test
 * shows that the registry's clearAll keeps the style-parse slot while emptying the others.
 */
#include "shared/vxcc/interface/engine/VXCallbackInterface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "shared/vxcc/base/log/EngineLog.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

// Do-nothing targets, one per callback signature; only their addresses reach the registry.
void onNotify() {}
void onInt(int) {}
void onDownload(bool, bool) {}
void onServerLike(const char*, int) {}
void onAnimations(int, bool) {}
void onRouteComplete(int, int, int, int, int) {}

// Holds one setter's log name, the slot index it must fill, and a call that sets it when passed
// true and clears it when passed false.
struct SetterCase {
  const char* name;
  std::size_t slot;
  std::function<void(bool set)> call;
};

TEST(CallbackInterfaceTest, EachSetterFillsItsSlotAndLogsItsName) {
  ScratchFolder scratch;
  EngineLog::instance().setOutputBits(EngineLog::kAppendToFile);
  EngineLog::instance().setModuleEnabled(static_cast<int32_t>(EngineLogModule::VX_API), true);
  ASSERT_TRUE(EngineLog::instance().setLogFolder(scratch.path(), 0));

  // The slot numbers are not contiguous: the thirteen setters fill 0, 1, 2, 4, 5, 7, 8, 10, 11,
  // 26, 27, 28 and 36.
  const SetterCase cases[] = {
      {"VX_SetDownloadCallback", 27,
       [](bool set) { VX_SetDownloadCallback(set ? &onDownload : nullptr); }},
      {"VX_SetRequestRenderCallback", 7,
       [](bool set) { VX_SetRequestRenderCallback(set ? &onInt : nullptr); }},
      {"VX_SetRouteCompleteCallback", 36,
       [](bool set) { VX_SetRouteCompleteCallback(set ? &onRouteComplete : nullptr); }},
      {"VX_SetServerLikeComputationCompleteCallback", 26,
       [](bool set) {
         VX_SetServerLikeComputationCompleteCallback(set ? &onServerLike : nullptr);
       }},
      {"VX_SetOnlineRouteComputationHangingCallback", 10,
       [](bool set) { VX_SetOnlineRouteComputationHangingCallback(set ? &onInt : nullptr); }},
      {"VX_SetAllRoutesCompletedCallback", 0,
       [](bool set) { VX_SetAllRoutesCompletedCallback(set ? &onNotify : nullptr); }},
      {"VX_SetSearchCallback", 2,
       [](bool set) { VX_SetSearchCallback(set ? &onNotify : nullptr); }},
      {"VX_SetReroutingCallback", 4,
       [](bool set) { VX_SetReroutingCallback(set ? &onNotify : nullptr); }},
      {"VX_SetMetadataIsReadyCallback", 11,
       [](bool set) { VX_SetMetadataIsReadyCallback(set ? &onInt : nullptr); }},
      {"VX_SetNeedOnlineConnectionCallback", 1,
       [](bool set) { VX_SetNeedOnlineConnectionCallback(set ? &onNotify : nullptr); }},
      {"VX_SetAnimationsFinishedCallback", 28,
       [](bool set) { VX_SetAnimationsFinishedCallback(set ? &onAnimations : nullptr); }},
      {"VX_SetParseStyleCompleteCallback", 8,
       [](bool set) { VX_SetParseStyleCompleteCallback(set ? &onInt : nullptr); }},
      {"VX_SetUpdateMapVersionCallback", 5,
       [](bool set) { VX_SetUpdateMapVersionCallback(set ? &onNotify : nullptr); }},
  };
  VXCallbackRegistry& registry = VXCallbackRegistry::instance();
  // Every setter is called before the slots are checked, so the sweep below also catches a setter
  // that writes into a neighbour's slot.
  for (const SetterCase& setter : cases) {
    setter.call(true);
    EXPECT_TRUE(registry.isSet(setter.slot)) << setter.name;
  }
  // Over every slot, exactly the slots named in the table must be set, and any other slot must be
  // empty.
  for (std::size_t slot = 0; slot < VXCallbackRegistry::kSlotCount; ++slot) {
    bool expected = false;
    for (const SetterCase& setter : cases) {
      expected = expected || setter.slot == slot;
    }
    EXPECT_EQ(registry.isSet(slot), expected) << slot;
  }
  const std::string log = readWholeFile(scratch / "VX_API.appLog");
  for (const SetterCase& setter : cases) {
    // A tab, then the name, a space and "0x" must appear: the setter logs the pointer it received
    // in hex.
    EXPECT_NE(log.find(std::string("\t") + setter.name + " 0x"), std::string::npos) << setter.name;
    // Clearing happens case by case after the log check, and each slot must read empty right after
    // its own clear.
    setter.call(false);
    EXPECT_FALSE(registry.isSet(setter.slot)) << setter.name;
  }
}

// After three slots are set, clearAll empties 7 and 28 but leaves slot 8, which
// VX_SetParseStyleCompleteCallback fills.
TEST(CallbackInterfaceTest, ClearAllKeepsOnlyTheStyleParseReport) {
  VX_SetParseStyleCompleteCallback(&onInt);
  VX_SetRequestRenderCallback(&onInt);
  VX_SetAnimationsFinishedCallback(&onAnimations);
  VXCallbackRegistry::instance().clearAll();
  EXPECT_TRUE(VXCallbackRegistry::instance().isSet(8));
  EXPECT_FALSE(VXCallbackRegistry::instance().isSet(7));
  EXPECT_FALSE(VXCallbackRegistry::instance().isSet(28));
}

}  // namespace
