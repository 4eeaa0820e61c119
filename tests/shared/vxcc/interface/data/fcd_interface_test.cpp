#include "shared/vxcc/interface/data/VXFcdInterface.h"

#include <gtest/gtest.h>

#include <string>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/fcd/VXFcd.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

std::string startedTrip;

void onTripStarted(const std::string& tripId) {
  startedTrip = tripId;
}

class FcdInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineLog::instance().setOutputBits(EngineLog::kAppendToFile);
    EngineLog::instance().setModuleEnabled(static_cast<int32_t>(EngineLogModule::VX_API), true);
    ASSERT_TRUE(EngineLog::instance().setLogFolder(scratch.path(), 0));
  }

  std::string apiLog() const { return readWholeFile(scratch / "VX_API.appLog"); }

  ScratchFolder scratch;
};

TEST_F(FcdInterfaceTest, DeviceOrientationReachesTheRecordAndTheCollector) {
  VX_SetDeviceOrientation(3);
  EXPECT_NE(apiLog().find("\tVX_SetDeviceOrientation\n"), std::string::npos) << apiLog();
  // Without a collector the kept record takes it, and a collector built later starts with it.
  ASSERT_EQ(VX_EnableFcd(1), 1);
  ASSERT_NE(VXFcd_Collector(), nullptr);
  EXPECT_EQ(VXFcd_Collector()->parameters().device.orientation, 3);
  VX_SetDeviceOrientation(2);
  EXPECT_EQ(VXFcd_Collector()->parameters().device.orientation, 2);
  VX_EnableFcd(0);
}

TEST_F(FcdInterfaceTest, TripStartedCallbackFillsSlotSixteenUntilRemoved) {
  VXCallbackRegistry& registry = VXCallbackRegistry::instance();
  VX_SetFcdTripStartedCallback(&onTripStarted);
  EXPECT_NE(apiLog().find("\tVX_SetFcdTripStartedCallback 0x"), std::string::npos) << apiLog();
  ASSERT_TRUE(registry.invoke<VXFcdTripStartedCallback>(kFcdTripStartedSlot, "trip-42"));
  EXPECT_EQ(startedTrip, "trip-42");
  VX_SetFcdTripStartedCallback(nullptr);
  EXPECT_FALSE(registry.isSet(kFcdTripStartedSlot));
  EXPECT_FALSE(registry.invoke<VXFcdTripStartedCallback>(kFcdTripStartedSlot, "trip-43"));
  EXPECT_EQ(startedTrip, "trip-42");
}

}  // namespace
