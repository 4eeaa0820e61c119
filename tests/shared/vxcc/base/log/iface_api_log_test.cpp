/*
 * Tests the interface call log. vxApiLog writes to the VX_API module's file only when that module
 * is on and the log is active, ignoring the level switches, and vxApiText turns a null text into
 * "NULL". The tests also check that setInterfaceCallback logs the setter's name with the pointer
 * and stores the function in the registry slot. They check as well that setEngineInternalCallback
 * reaches only a fixed set of slots.
 */
#include "shared/vxcc/base/log/VXApiLog.h"

#include <gtest/gtest.h>

#include "shared/vxcc/base/callbacks/VXCallbackSetters.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

constexpr int32_t kApiModule = static_cast<int32_t>(EngineLogModule::VX_API);

int lastValue = 0;
// Test callback that records its argument, so a test can tell whether invoke reached it.
void recordValue(int value) {
  lastValue = value;
}

// Each test runs in a process of its own, so the log starts switched off.
class ApiLogTest : public ::testing::Test {
 protected:
  void enableApiLog() {
    EngineLog::instance().setOutputBits(EngineLog::kAppendToFile);
    EngineLog::instance().setModuleEnabled(kApiModule, true);
    // The scratch folder itself becomes the log folder, so the module's lines land in
    // VX_API.appLog there.
    ASSERT_TRUE(EngineLog::instance().setLogFolder(scratch.path(), 0));
  }
  std::string apiLines() { return readWholeFile(scratch / "VX_API.appLog"); }

  ScratchFolder scratch;
};

TEST_F(ApiLogTest, NothingIsWrittenWhileTheModuleIsOff) {
  EngineLog::instance().setOutputBits(EngineLog::kAppendToFile);
  ASSERT_TRUE(EngineLog::instance().setLogFolder(scratch.path(), 0));
  // The file bit and folder are set but the module switch is not, so vxApiLogWanted reports false.
  EXPECT_FALSE(vxApiLogWanted());
  vxApiLog("VX_GetOnLine");
  EXPECT_EQ(apiLines(), "");
}

TEST_F(ApiLogTest, LinesIgnoreLevelSwitchesAndShowNullTexts) {
  enableApiLog();
  // All three level switches are off, yet both API lines below are written.
  EngineLog::instance().setLevelSwitches(false, false, false);
  ASSERT_TRUE(vxApiLogWanted());
  vxApiLog("VX_SetMapLanguage %d", 5);
  vxApiLog("VX_SetAdvisorConfigPath %s", vxApiText(nullptr));
  const auto lines = splitLinesOf(apiLines());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("\tVX_SetMapLanguage 5"), std::string::npos);
  EXPECT_NE(lines[1].find("\tVX_SetAdvisorConfigPath NULL"), std::string::npos);
}

TEST_F(ApiLogTest, NothingIsWrittenOnceTheLogIsShutDown) {
  enableApiLog();
  engineLogActive.store(false);
  vxApiLog("VX_Finalize");
  EXPECT_EQ(apiLines(), "");
}

TEST_F(ApiLogTest, SetterLogsItsNameWithThePointerAndStores) {
  enableApiLog();
  setInterfaceCallback("VX_SetRequestRenderCallback", 7, &recordValue);
  EXPECT_TRUE(VXCallbackRegistry::instance().invoke<void (*)(int)>(7, 4));
  EXPECT_EQ(lastValue, 4);
  setInterfaceCallback("VX_SetRequestRenderCallback", 7, static_cast<void (*)(int)>(nullptr));
  // Storing null empties slot 7, so invoke reports false and lastValue keeps the 4 from the
  // earlier call.
  EXPECT_FALSE(VXCallbackRegistry::instance().invoke<void (*)(int)>(7, 5));
  EXPECT_EQ(lastValue, 4);
  const auto lines = splitLinesOf(apiLines());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("\tVX_SetRequestRenderCallback 0x"), std::string::npos);
  // The null setter call is still logged, which is why two lines appear.
  EXPECT_NE(lines[1].find("\tVX_SetRequestRenderCallback "), std::string::npos);
}

TEST_F(ApiLogTest, EngineInternalSetterReachesOnlySlotsWithoutInterfaceSetter) {
  for (std::size_t slot = 0; slot < VXCallbackRegistry::kSlotCount; ++slot) {
    // Only these seven slots accept the engine-internal setter; every other slot below kSlotCount
    // refuses it and stays unset.
    const bool internal = slot == 9 || slot == 12 || slot == 14 || slot == 18 || slot == 23 ||
                          slot == 24 || slot == 35;
    EXPECT_EQ(setEngineInternalCallback(slot, &recordValue), internal) << slot;
    EXPECT_EQ(VXCallbackRegistry::instance().isSet(slot), internal) << slot;
  }
  // A slot index equal to kSlotCount lies out of range and is refused.
  EXPECT_FALSE(setEngineInternalCallback(VXCallbackRegistry::kSlotCount, &recordValue));
  VXCallbackRegistry::instance().clearAll();
  EXPECT_FALSE(VXCallbackRegistry::instance().isSet(35));
}

}  // namespace
