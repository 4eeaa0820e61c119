#include <gtest/gtest.h>

#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/fcd/VXFcd.h"

namespace {

TEST(FcdModuleTest, ParametersBuildAFreshCollectorThatFinalisationStops) {
  EXPECT_FALSE(VXFcd_IsInitialized());
  VXFcd_SetOnline(1);

  VXFcdInitParams parameters;
  parameters.serverUrl = "http://fcd.example/";
  parameters.device.orientation = 3;
  VXFcd_SetParameters(parameters);
  ASSERT_TRUE(VXFcd_IsInitialized());
  std::shared_ptr<FcdCollector> first = VXFcd_Collector();
  EXPECT_TRUE(first->threadRunning());
  EXPECT_TRUE(first->privacyEnabled());
  EXPECT_EQ(first->parameters().serverUrl, ServerSettings::getFcdBaseUrl());
  EXPECT_EQ(first->parameters().device.orientation, 3);

  VXFcd_SetOnline(1);
  EXPECT_TRUE(first->online());
  EXPECT_TRUE(first->forceSend());
  VXFcd_SetOnline(0);
  EXPECT_FALSE(first->online());

  VXFcd_SetParameters(parameters);
  std::shared_ptr<FcdCollector> second = VXFcd_Collector();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->state(), FcdCollector::kInit);

  VXFcd_Finalize();
  EXPECT_EQ(second->state(), FcdCollector::kStopped);
  EXPECT_FALSE(second->threadRunning());
  EXPECT_TRUE(VXFcd_IsInitialized());
  EXPECT_EQ(VXFcd_Initialize(), 1);
}

}  // namespace
