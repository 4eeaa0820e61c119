// A fresh engine fetches the version list and the metadata of the compiled Monaco version
// from the stand-in map data service, driven through the flat interface. Every test here
// starts the one engine of its process; ctest runs each in its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/interface/data/VXMapVersionInterface.h"
#include "shared/vxcc/interface/data/VXNetworkInterface.h"
#include "shared/vxcc/interface/data/VXTileInterface.h"
#include "shared/vxcc/interface/engine/VXCallbackInterface.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tools/datafolder_fixture/DataFolderFixture.h"
#include "tools/mapdata_service/MapDataService.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kVersion = 20150413;
constexpr auto kWait = 30s;
const std::string kMetaPath = "v1/" + std::to_string(kVersion) + "/meta/";
const std::string kParameters = "appName=Demo&uid=device-7";

fs::path dataDir() {
  const char* dir = std::getenv("YPK_DATA_DIR");
  return dir == nullptr ? fs::path() : fs::path(dir);
}

// Slot 11's reports, waited on without polling.
std::mutex reportMutex;
std::condition_variable reported;
std::vector<int> metadataReports;
void onMetadataReady(int version) {
  {
    std::lock_guard lock(reportMutex);
    metadataReports.push_back(version);
  }
  reported.notify_all();
}
std::vector<int> reportsAfter(std::size_t count) {
  std::unique_lock lock(reportMutex);
  reported.wait_for(lock, kWait, [count] { return metadataReports.size() >= count; });
  return metadataReports;
}

std::mutex needOnlineMutex;
std::condition_variable needOnlineAsked;
int needOnlineCalls = 0;
void onNeedOnline() {
  {
    std::lock_guard lock(needOnlineMutex);
    ++needOnlineCalls;
  }
  needOnlineAsked.notify_all();
}

// A host handler that asks for a tile from inside the need-online call, as a map view does.
std::string pathAskedFromHandler;
void askForATileWhileNeedingOnline() {
  std::string path;
  VX_GetSpecificTile(2, 1, path, 1, 0, nullptr);
  {
    std::lock_guard lock(needOnlineMutex);
    pathAskedFromHandler = path;
  }
  onNeedOnline();
}

class MetadataServiceInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::is_directory(dataDir() / "mapservice" / "v1")) << "run monaco_maps first";
    service.start();
    parameters.dataPaths[0] = data.root();
    parameters.preinstalledMapsPath = scratch / "bundle";
    parameters.styleId = 1;
    parameters.styleFolderPath = scratch.path();
    parameters.styleFilePath = scratch / "style.json";
    parameters.mapServerUrl = service.mapServerUrl();
    writeWholeFile(scratch / "style.json", "{}");
  }
  void TearDown() override {
    VX_Finalize();
    service.stop();
  }

  standin::MapDataService service{dataDir() / "mapservice"};
  ScratchFolder scratch;
  DataFolderFixture data{scratch / "data"};
  VXInitParameters parameters;
};

TEST_F(MetadataServiceInterfaceTest, SwitchingToTheListedVersionFetchesEachMetaFileOnce) {
  VX_SetRequestParameters({{"uid", "device-7"}, {"appName", "Demo"}});
  ASSERT_TRUE(VX_Initialize(parameters));
  VX_SetMetadataIsReadyCallback(&onMetadataReady);
  VX_SetOnLine(1);
  MapAccess& access = *VXEngineState::instance().mapAccess;

  ASSERT_TRUE(access.downloadMapVersionList());
  const std::vector<MapVersionRecord> list = access.mapVersionList();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front().version, static_cast<uint32_t>(kVersion));
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                             [](const auto& a, const auto& b) { return a.version > b.version; }));

  ASSERT_TRUE(VX_UpdateToVersion(kVersion));
  EXPECT_EQ(VX_GetLocalMapVersion(), kVersion);
  ASSERT_EQ(reportsAfter(1), std::vector<int>{kVersion});
  EXPECT_EQ(VX_MetadataStatus(0), 1);

  std::vector<std::string> metaTargets;
  for (const standin::RecordedRequest& request : service.requests()) {
    const std::string target = standin::MapDataService::target(request);
    if (target.find("/meta/") != std::string::npos) {
      EXPECT_EQ(request.method, "GET") << target;
      metaTargets.push_back(target);
    }
  }
  std::vector<std::string> expected;
  for (const char* file : {"roads.gz", "shapes.gz", "pois.gz", "attributes.gz", "elevations.gz",
                           "bikeAttributes.gz", "version.txt"}) {
    expected.push_back(service.prefix() + kMetaPath + file + "?" + kParameters);
  }
  std::sort(metaTargets.begin(), metaTargets.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(metaTargets, expected);

  const fs::path compiled = dataDir() / "maps" / kMetaPath;
  std::size_t compared = 0;
  for (const auto& entry : fs::directory_iterator(compiled)) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(readWholeFile(data.versionFolder(kVersion) + "meta/" + name),
              readWholeFile(entry.path().string()))
        << name;
    ++compared;
  }
  EXPECT_EQ(compared, 7u);
  // Again after the comparisons: a second report would come from a report call that was
  // still running when the first arrived.
  EXPECT_EQ(reportsAfter(1), std::vector<int>{kVersion});
}

TEST_F(MetadataServiceInterfaceTest, NeedOnlineDelayReachesTheEnginesDownloader) {
  ASSERT_TRUE(VX_Initialize(parameters));
  VX_SetNeedOnlineConnectionCallback(&onNeedOnline);
  VX_SetOnLine(0);
  TileDownloader& downloader = VXEngineState::instance().mapAccess->tileDownloader();
  // No delay set: refusals never ask.
  EXPECT_FALSE(downloader.canDownload());
  EXPECT_FALSE(downloader.canDownload());
  VX_SetNeedOnlineConnectionDelay(1);
  // The first refusal after the delay is set only starts the clock; a later one, a second
  // on, asks the host.
  std::unique_lock lock(needOnlineMutex);
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (needOnlineCalls == 0 && std::chrono::steady_clock::now() < deadline) {
    lock.unlock();
    EXPECT_FALSE(downloader.canDownload());
    lock.lock();
    needOnlineAsked.wait_for(lock, 50ms, [] { return needOnlineCalls > 0; });
  }
  EXPECT_EQ(needOnlineCalls, 1);
  EXPECT_EQ(service.requests().size(), 0u);
}

TEST_F(MetadataServiceInterfaceTest, ANeedOnlineHandlerThatAsksForATileReturns) {
  ASSERT_TRUE(VX_Initialize(parameters));
  VX_SetMetadataIsReadyCallback(&onMetadataReady);
  VX_SetOnLine(1);
  ASSERT_TRUE(VXEngineState::instance().mapAccess->downloadMapVersionList());
  ASSERT_TRUE(VX_UpdateToVersion(kVersion));
  ASSERT_EQ(reportsAfter(1), std::vector<int>{kVersion});
  VX_SetOnLine(0);
  VX_SetNeedOnlineConnectionCallback(&askForATileWhileNeedingOnline);
  VX_SetNeedOnlineConnectionDelay(1);

  // The handler runs the tile fetch, whose own refusal decides about slot 1 again: that
  // must neither deadlock on the request mutex nor call the handler a second time.
  std::string asked;
  std::unique_lock lock(needOnlineMutex);
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (needOnlineCalls == 0 && std::chrono::steady_clock::now() < deadline) {
    lock.unlock();
    VX_GetSpecificTile(2, 1, asked, 1, 0, nullptr);
    lock.lock();
    needOnlineAsked.wait_for(lock, 50ms, [] { return needOnlineCalls > 0; });
  }
  EXPECT_EQ(needOnlineCalls, 1);
  EXPECT_EQ(pathAskedFromHandler, asked);
  EXPECT_FALSE(asked.empty());
  for (const standin::RecordedRequest& request : service.requests()) {
    EXPECT_EQ(standin::MapDataService::target(request).find("/cache/"), std::string::npos);
  }
}

}  // namespace
