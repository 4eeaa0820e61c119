#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Common/setup/TSServiceHosts.h"
#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "platform/device/VendorIdentifier.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/runloop/MainLoop.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "tests/TSMapsFramework/TSMaps/KitBundleFixture.h"
#include "tests/TSMapsFramework/TSMaps/KitLogs.h"
#include "tools/mapdata_service/MapDataService.h"

// The kit over its own main bundle and application folders, with the map data stand-in
// on loopback serving a copy of the compiled Monaco service tree as the map data and
// package host, and the kit's and the engine's API logs switched on. The test's thread
// is the main thread. The kit starts once per process, so each test runs in its own.
class KitServiceFixture : public ::testing::Test {
 protected:
  static constexpr const char* kVersion = "20150413";
  static constexpr const char* kVersionList = "version3_public_sdk_iOS_2_5_1.txt";
  static constexpr const char* kVendor = "5B1D8A2C-7E44-4F0B-9C61-2A7D3E8F1B90";

  void SetUp() override {
    platform::MainLoop::bindToCurrentThread();
    ASSERT_TRUE(std::filesystem::is_directory(dataDir() / "mapservice" / "v1"))
        << "run monaco_maps first";
    std::filesystem::copy(dataDir() / "mapservice", bundle.root() / "mapservice",
                          std::filesystem::copy_options::recursive);
    service = std::make_unique<standin::MapDataService>(bundle.root() / "mapservice");
    service->start();
    hosts.mapDataHost = "127.0.0.1:" + std::to_string(service->port());
    hosts.packageHost = hosts.mapDataHost;
    hosts.travelGuideHost = "travel.invalid";
    TSServiceHosts::install(hosts);
    platform::VendorIdentifier::standard().setValueForTesting(kVendor);

    kit_logs::switchOn(engineLogFolder());

    settings = TSMapsInitSettings::mapsInitSettings();
    settings->setCachesPath(cachesPath().string());
  }

  void TearDown() override {
    VX_Finalize();
    service->stop();
    platform::MainLoop::runFor(std::chrono::milliseconds(0));
    platform::VendorIdentifier::standard().setValueForTesting(std::nullopt);
  }

  static std::filesystem::path dataDir() {
    const char* dir = std::getenv("YPK_DATA_DIR");
    return dir == nullptr ? std::filesystem::path() : std::filesystem::path(dir);
  }

  std::filesystem::path cachesPath() const { return bundle.root() / "caches"; }
  std::filesystem::path engineLogFolder() const { return bundle.root() / "engine-log"; }
  std::filesystem::path localVersionFolder(const std::string& version = kVersion) const {
    return cachesPath() / "v1" / version;
  }

  // The compiled Monaco version as a version held on the device, under `name`.
  void addLocalMonacoVersion(const std::string& name = kVersion) const {
    std::filesystem::create_directories(cachesPath() / "v1");
    std::filesystem::copy(dataDir() / "maps" / "v1" / kVersion, localVersionFolder(name),
                          std::filesystem::copy_options::recursive);
  }

  void start(const std::string& apiKey = "KEY") {
    TSMapsService::sharedInstance().initializeTSMapsWithAPIKey(apiKey, settings);
  }

  // Starts the kit and pumps the main loop until the library says it is initialised.
  bool startAndWaitUntilInitialised() {
    std::atomic<bool> ready{false};
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        "LibraryInitializedNotification",
        [&](const platform::Notification&) { ready.store(true); });
    start();
    return pumpUntil([&] { return ready.load(); });
  }

  // Pumps the main loop until done() holds; generous, as sanitizer builds are slow.
  static bool pumpUntil(const std::function<bool()>& done) {
    return platform::MainLoop::runUntil(done, std::chrono::seconds(30));
  }

  static std::string readFile(const std::filesystem::path& path) {
    return kit_logs::readFile(path);
  }
  static std::string kitLog() { return kit_logs::kitLog(); }
  std::string apiLog() const { return readFile(kit_logs::apiLogFile(engineLogFolder())); }

  // Recorded requests of the stand-in whose path ends with the suffix.
  std::vector<standin::RecordedRequest> requestsEndingWith(const std::string& suffix) const {
    std::vector<standin::RecordedRequest> found;
    for (const auto& request : service->requests()) {
      if (request.path.ends_with(suffix)) {
        found.push_back(request);
      }
    }
    return found;
  }

  KitBundleFixture bundle;
  std::unique_ptr<standin::MapDataService> service;
  TSServiceHosts hosts;
  std::shared_ptr<TSMapsInitSettings> settings;
};
