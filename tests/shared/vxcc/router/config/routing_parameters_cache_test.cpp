#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shared/vxcc/router/config/RoutingParametersCache.h"
#include "shared/vxcc/router/vocabulary/SRouteProfile.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

using Parameters = std::shared_ptr<const CRoutingParameters>;

// The cache is process-wide and takes its folder once, so its whole life is one test.
TEST(RoutingParametersCacheTest, HandsOutOneInstancePerModeAndDefaultsForMissingFiles) {
  ScratchFolder scratch;
  ScratchFolder other;
  RoutingParametersCache& cache = RoutingParametersCache::getInstance();
  EXPECT_EQ(&cache, &RoutingParametersCache::getInstance());
  cache.setFolder(scratch.path());
  cache.setFolder(other.path());
  const std::string speeds = "H:cycleway\t7\t10\t20\t30\n";
  writeWholeFile(other / "tsCarParamsFast.txt", speeds + "kAvoidFerriesPenaltyFactor\t3\n");
  writeWholeFile(scratch / "tsCarParamsFast.txt", speeds + "kAvoidFerriesPenaltyFactor\t4\n");

  Parameters fast;
  ASSERT_EQ(cache.getParameters(kRouteModeCarFastest, true, fast), eSUCCESS);
  ASSERT_NE(fast, nullptr);
  EXPECT_FLOAT_EQ(fast->avoidFerriesPenaltyFactor, 4.0f);
  Parameters again;
  ASSERT_EQ(cache.getParameters(kRouteModeCarFastest, false, again), eSUCCESS);
  EXPECT_EQ(again, fast);

  // Modes without a file: refused in strict use, the defaults otherwise.
  Parameters defaults;
  for (const int32_t mode : {-1, 12}) {
    Parameters untouched = fast;
    EXPECT_EQ(cache.getParameters(mode, true, untouched), eINVALID_ROUTE_MODE);
    EXPECT_EQ(untouched, fast);
    ASSERT_EQ(cache.getParameters(mode, false, defaults), eSUCCESS);
    EXPECT_TRUE(defaults->speeds.empty());
    EXPECT_FLOAT_EQ(defaults->avoidFerriesPenaltyFactor, 10.0f);
  }

  // A missing file gives the defaults and is not looked for again.
  Parameters bicycle;
  ASSERT_EQ(cache.getParameters(kRouteModeBicycleFast25, false, bicycle), eSUCCESS);
  EXPECT_EQ(bicycle, defaults);
  writeWholeFile(scratch / "tsBicycleParamsFast.txt", speeds);
  Parameters later;
  ASSERT_EQ(cache.getParameters(kRouteModeBicycleFast25, false, later), eSUCCESS);
  EXPECT_EQ(later, defaults);

  // In strict use a missing file is an answer of its own, and nothing is kept.
  Parameters strict = fast;
  EXPECT_EQ(cache.getParameters(kRouteModeBicycleShort25, true, strict), eRESOURCE_FILE_MISSING);
  EXPECT_EQ(strict, fast);
  writeWholeFile(scratch / "tsBicycleParamsShort.txt", speeds);
  ASSERT_EQ(cache.getParameters(kRouteModeBicycleShort25, true, strict), eSUCCESS);
  EXPECT_NE(strict, defaults);

  // A file that fails to read is not kept: once mended, it is read.
  writeWholeFile(scratch / "tsPedestrianParams.txt", "kAvoidFerriesPenaltyFactor\t4\n");
  Parameters pedestrian;
  EXPECT_EQ(cache.getParameters(kRouteModePedestrian, false, pedestrian),
            eFAILED_READING_ROUTING_PROFILES);
  EXPECT_EQ(pedestrian, nullptr);
  writeWholeFile(scratch / "tsPedestrianParams.txt", speeds);
  ASSERT_EQ(cache.getParameters(kRouteModePedestrian, false, pedestrian), eSUCCESS);
  EXPECT_EQ(pedestrian->speeds.size(), 1u);
}

}  // namespace
