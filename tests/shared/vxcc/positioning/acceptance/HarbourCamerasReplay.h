#pragma once

#include <string>

#include "shared/vxcc/advice/TsAdvisor.h"
#include "tests/shared/vxcc/positioning/acceptance/FollowedReplay.h"
#include "tests/support/Cameras.h"

namespace followed_replay {

// A followed replay whose matcher's place tracker routes with the built routing files, with
// cameras along the harbour drive and the advisor speaking the bundle's American English. The
// test target defines YPK_BUILT_ROUTING and YPK_BUILT_ADVISOR_CONFIGS.
class HarbourCamerasReplayTest : public FollowedReplayTest {
 protected:
  static inline const std::string kBundleConfigs = YPK_BUILT_ADVISOR_CONFIGS;
  // The first camera lies far enough in for its 1,000 m warning to fire.
  static constexpr double kFirstCameraMetres = 1100.0;

  void SetUp() override {
    // The tracker's solver routes with the matcher's routing files.
    routingFiles = YPK_BUILT_ROUTING;
    FollowedReplayTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    std::string error;
    ASSERT_TRUE(cameras.load(drivePrefix("harbour"), kFirstCameraMetres, error)) << error;
    TsAdvisor& advisor = *currentAdvisor();
    advisor.resourcesPath = kBundleConfigs;
    ASSERT_TRUE(
        advisor.setConfigurationPath(kBundleConfigs + "/Languages/en_us/advisor_configfiles"));
  }

  DriveCameras cameras;
};

}  // namespace followed_replay
