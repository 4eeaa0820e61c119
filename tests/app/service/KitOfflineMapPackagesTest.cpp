// The guide store's view of the map kit's packages, over the running kit with a local
// copy of the compiled Monaco version. Each test runs in a process of its own.

#include "app/service/KitOfflineMapPackages.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/TSMapsFramework/TSMaps/Service/KitServiceFixture.h"

namespace {

class KitOfflineMapPackagesTest : public KitServiceFixture {};

TEST_F(KitOfflineMapPackagesTest, InstalledNamesAndDeletionThroughTheKit) {
  KitOfflineMapPackages packages;
  EXPECT_TRUE(packages.installedPackageNames().empty());
  packages.deletePackageNamed("monaco");

  addLocalMonacoVersion();
  const auto folder = localVersionFolder() / "package";
  std::filesystem::create_directories(folder);
  for (const char* file : {"monaco.tsm", "monaco.vxi", "monaco.vxi.dat"}) {
    std::filesystem::copy_file(dataDir() / "packages" / "monaco" / file, folder / file);
  }
  settings->setConnectivityMode(1);
  start();
  EXPECT_EQ(packages.installedPackageNames(), std::vector<std::string>{"monaco"});
  packages.deletePackageNamed("../monaco");
  EXPECT_EQ(packages.installedPackageNames(), std::vector<std::string>{"monaco"});
  packages.deletePackageNamed("monaco");
  EXPECT_TRUE(packages.installedPackageNames().empty());
}

}  // namespace
