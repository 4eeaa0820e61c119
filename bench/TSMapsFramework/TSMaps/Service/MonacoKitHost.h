#pragma once

// Where a benchmark starts the map kit: a main bundle of the application's resources
// (YPK_APP_RESOURCES), the application's folders and a caches folder holding the compiled
// Monaco version, in a benchmark folder removed at the end; the map data stand-in serving
// mapc's tree (both under YPK_DATA_DIR) as the map data and package host; a fixed vendor
// identifier; the benchmark's thread as the main thread. The kit itself is left to the
// benchmark to start.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "TSMapsFramework/TSMaps/Common/setup/TSServiceHosts.h"
#include "bench/BenchFolder.h"
#include "platform/device/VendorIdentifier.h"
#include "platform/runloop/MainLoop.h"
#include "tools/mapdata_service/MapDataService.h"

class MonacoKitHost {
 public:
  // The scratch folder is the benchmark folder `name`.
  explicit MonacoKitHost(const std::string& name) : folder_(name) {
    namespace fs = std::filesystem;
    const fs::path& root = folder_.path();
    fs::create_directories(root / "bundle");
    fs::copy_file(fs::path(YPK_APP_RESOURCES) / "BundleInfo.plist",
                  root / "bundle" / "BundleInfo.plist");
    fs::copy(fs::path(YPK_APP_RESOURCES) / "TSMaps.bundle", root / "bundle" / "TSMaps.bundle",
             fs::copy_options::recursive);
    ::setenv("YPK_BUNDLE_DIR", (root / "bundle").c_str(), 1);
    ::setenv("YPK_HOME", (root / "home").c_str(), 1);
    fs::create_directories(caches() / "v1");
    fs::copy(dataDir() / "maps" / "v1" / "20150413", caches() / "v1" / "20150413",
             fs::copy_options::recursive);
    service_ = std::make_unique<standin::MapDataService>(dataDir() / "mapservice");
    service_->start();
    TSServiceHosts hosts;
    hosts.mapDataHost = "127.0.0.1:" + std::to_string(service_->port());
    hosts.packageHost = hosts.mapDataHost;
    TSServiceHosts::install(hosts);
    platform::VendorIdentifier::standard().setValueForTesting(
        "5B1D8A2C-7E44-4F0B-9C61-2A7D3E8F1B90");
    platform::MainLoop::bindToCurrentThread();
  }
  ~MonacoKitHost() { service_->stop(); }
  MonacoKitHost(const MonacoKitHost&) = delete;
  MonacoKitHost& operator=(const MonacoKitHost&) = delete;

  static std::filesystem::path dataDir() {
    const char* dir = std::getenv("YPK_DATA_DIR");
    return dir == nullptr ? std::filesystem::path() : std::filesystem::path(dir);
  }
  const std::filesystem::path& root() const { return folder_.path(); }
  std::filesystem::path caches() const { return root() / "caches"; }

 private:
  BenchFolder folder_;
  std::unique_ptr<standin::MapDataService> service_;
};
