// The routing files mapc writes into the built kit bundle, read by the engine's own readers
// from where the routing map and the solvers look for them. The routing map and the
// parameter cache are one per process: this executable's are the bundle's.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/data/formats/CountryCodeTable.h"
#include "shared/vxcc/router/config/CRoutingProfilesManager.h"
#include "shared/vxcc/router/config/MapSpecificConfig.h"
#include "shared/vxcc/router/config/RoutingParametersCache.h"
#include "shared/vxcc/router/map/CRoutingMap.h"
#include "shared/vxcc/router/vocabulary/RouteMode.h"
#include "shared/vxcc/state/VXInitParameters.h"

namespace {

const std::string kRoutingFolder = YPK_BUILT_ROUTING;

// The routing map over no map data: it reads the map's switches from the bundle when it is
// created and builds its country list without attributes.
CRoutingMap& routingMap() {
  static std::shared_ptr<CRoutingMap> map = [] {
    VxRouterInitParameters parameters;
    parameters.routingConfigPath = kRoutingFolder;
    return CRoutingMap::createInstance(nullptr, 0, parameters);
  }();
  return *map;
}

TEST(RoutingBundleFilesTest, MonacoHasItsOwnProfileAndEveryOtherCountryTheDefault) {
  routingMap().buildCountryTables();
  const std::vector<std::string>& countries = CRoutingMap::tables().countryCodes;
  const int32_t monaco = CountryCodeTable::numberOf("MC");
  const int32_t france = CountryCodeTable::numberOf("FR");
  ASSERT_GT(monaco, 0);
  ASSERT_GT(france, 0);
  ASSERT_LT(static_cast<std::size_t>(std::max(monaco, france)), countries.size());
  // The compile numbers Monaco's and France's roads by the same table.
  EXPECT_EQ(countries[monaco], "MC");
  EXPECT_EQ(countries[france], "FR");

  CRoutingProfilesManager profiles;
  ASSERT_EQ(profiles.load(kRoutingFolder + "/v1/osm+", countries), eSUCCESS);
  EXPECT_TRUE(profiles.loaded());
  ASSERT_EQ(profiles.profiles().size(), 2u);
  EXPECT_FALSE(profiles.profiles()[1]->speeds().empty());
  const std::vector<int32_t>& profileOf = profiles.profileOfCountry();
  ASSERT_EQ(profileOf.size(), countries.size());
  for (std::size_t n = 0; n < countries.size(); ++n) {
    EXPECT_EQ(profileOf[n], static_cast<int32_t>(n) == monaco ? 1 : 0) << countries[n];
  }
}

TEST(RoutingBundleFilesTest, EveryModeReadsItsParameterFile) {
  RoutingParametersCache& cache = RoutingParametersCache::getInstance();
  cache.setFolder(kRoutingFolder + "/v1/configFiles");
  for (int32_t mode = kRouteModeCarShortest; mode <= kRouteModeBicycleEco45; ++mode) {
    std::shared_ptr<const CRoutingParameters> parameters;
    // Strict use answers a missing file instead of the built-in defaults.
    EXPECT_EQ(cache.getParameters(mode, true, parameters), eSUCCESS) << mode;
    ASSERT_NE(parameters, nullptr) << mode;
    EXPECT_FALSE(parameters->speeds.empty()) << mode;
  }
}

TEST(RoutingBundleFilesTest, TheMapSwitchesAreReadWhole) {
  routingMap();
  const MapSpecificConfig& config = MapSpecificConfig::instance();
  EXPECT_EQ(config.path, kRoutingFolder + "/v1//mapSpecificConfig//OSM.txt");
  EXPECT_TRUE(config.complete);
  EXPECT_FALSE(config.redirected);
  EXPECT_TRUE(config.useCarConfigurationSpeeds);
  EXPECT_FALSE(config.useAnyOSMPlusSpeed);
  EXPECT_FALSE(config.reduceNonFC1ExplorationArea);
}

}  // namespace
