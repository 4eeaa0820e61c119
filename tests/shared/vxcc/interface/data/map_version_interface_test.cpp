/*
 * Tests the flat interface's map version calls over a data folder built by DataFolderFixture:
 * deleting old versions, switching versions, fetching the version list and a version's metadata,
 * and where usage reports go. The network tests run local services whose scripted answers can be
 * held, so a test can see a request while it is pending and release it later. The host callbacks
 * are plain functions writing atomic counters that the tests poll with short sleeps, each loop
 * bounded by a count of waits.
 */
#include "shared/vxcc/interface/data/VXMapVersionInterface.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/base/http/usage/UsageReporter.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/interface/data/VXNetworkInterface.h"
#include "shared/vxcc/interface/engine/VXCallbackInterface.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/router/manager/RouteManager.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tools/datafolder_fixture/DataFolderFixture.h"
#include "tools/mapdata_service/MapDataService.h"
#include "tools/routeserver_service/RouteServerService.h"

// Every test here starts the one engine of its process; ctest runs each in its own.
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using standin::MapDataScript;
using standin::MapDataService;

// Upper bound for waiting until the local services see held requests, hits or usage reports.
constexpr auto kServiceWait = 20s;

// Atomic because the check's result reaches the host while the test thread polls this count.
std::atomic<int> versionReports{0};
void onMapVersionChecked() {
  versionReports.fetch_add(1);
}

std::atomic<int> metadataReports{0};
std::atomic<int> metadataVersion{0};
void onMetadataReady(int version) {
  metadataVersion.store(version);
  metadataReports.fetch_add(1);
}

// One line of the version list: version, minimum revision and route server base URL, then fixed
// name and number pairs, from which the route manager takes "router".
std::string listLine(const std::string& version, const std::string& minimumRevision,
                     const std::string& baseUrl) {
  return version + " " + minimumRevision + " " + baseUrl + " router 1.0 names 2.0\n";
}

class MapVersionInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture's folder is the data path; `root` is its layout folder, where the version
    // folders live.
    parameters.dataPaths[0] = data.root();
    parameters.preinstalledMapsPath = scratch / "bundle";
    parameters.styleId = 1;
    parameters.styleFolderPath = scratch.path();
    parameters.styleFilePath = scratch / "style.json";
    writeWholeFile(scratch / "style.json", "{}");
  }
  void TearDown() override { VX_Finalize(); }

  std::vector<std::string> subFolders() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root)) {
      if (entry.is_directory()) {
        names.push_back(entry.path().filename().string());
      }
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  void lowerRedraw() {
    // The frame timer takes requests while no frame is drawn: held quiet, it keeps them.
    VXEngineState::instance().renderer->frameTimer().setFrameInProgress(true);
    // Clears the pending redraw and its change flags, so redrawRaised reports only what the
    // following call raised.
    VXEngineState::instance().redraw.needsRedraw.store(false);
    VXEngineState::instance().redraw.changeFlags.store(0);
  }
  bool redrawRaised() { return VXEngineState::instance().redraw.needsRedraw.load(); }

  ScratchFolder scratch;
  DataFolderFixture data{scratch / "data"};
  // The layout folder as a string; tests join names such as "version.txt" to it with +.
  std::string root = data.layoutFolder();
  VXInitParameters parameters;
};

TEST_F(MapVersionInterfaceTest, DeletingOldVersionsKeepsTheCurrentOneAndOddNames) {
  // Two installed versions, a folder whose name is no date, and a folder given to
  // addDeletedFolder; the list names 20150413 as current.
  data.addVersion(20140101)
      .addVersion(20150413)
      .addLayoutFolder("1234567")
      .addDeletedFolder("20130101")
      .putVersionListText(listLine("20150413", "100", "http://routes.example/"));
  ASSERT_TRUE(VX_Initialize(parameters));
  ServerSettings::setRouteServerUrl("http://other.example/");
  lowerRedraw();

  // Version 0 deletes every old version: 20140101 and 20130101 go, while the current version,
  // 1234567 and textures stay.
  VX_DeleteMapVersion(0);
  EXPECT_EQ(subFolders(), (std::vector<std::string>{"1234567", "20150413", "textures"}));
  // Seeded with 99 to show the call replaces the vector's contents rather than appending to them.
  std::vector<int> local{99};
  VX_GetLocalMapVersionList(local);
  EXPECT_EQ(local, std::vector<int>{20150413});
  // Deleting also takes the listed route server URL and service name again, and raises a redraw.
  EXPECT_EQ(ServerSettings::getRouteServerUrl(), "http://routes.example/");
  EXPECT_EQ(VXEngineState::instance().routeManager->routerServiceName(), "router");
  EXPECT_TRUE(redrawRaised());

  ServerSettings::setRouteServerUrl("http://other.example/");
  lowerRedraw();
  // Updating to the version already current resets the route server URL but raises no redraw.
  EXPECT_TRUE(VX_UpdateToVersion(20150413));
  EXPECT_EQ(ServerSettings::getRouteServerUrl(), "http://routes.example/");
  EXPECT_FALSE(redrawRaised());
}

TEST_F(MapVersionInterfaceTest, DeletingOneVersionRemovesOnlyThatOlderFolder) {
  data.addVersion(20130101)
      .addVersion(20140101)
      .addVersion(20150413)
      .addLayoutFolder("1234567")
      .putVersionListText(listLine("20150413", "100", "http://routes.example/"));
  ASSERT_TRUE(VX_Initialize(parameters));
  const std::vector<std::string> all = {"1234567", "20130101", "20140101", "20150413", "textures"};
  ASSERT_EQ(subFolders(), all);

  // The current version, a newer one and a folder that is no version name stay.
  for (const int version : {20150413, 20160101, 1234567}) {
    VX_DeleteMapVersion(version);
    EXPECT_EQ(subFolders(), all) << version;
  }
  // Only the named older version goes; 20130101, older still, stays.
  VX_DeleteMapVersion(20140101);
  EXPECT_EQ(subFolders(),
            (std::vector<std::string>{"1234567", "20130101", "20150413", "textures"}));
  EXPECT_EQ(VX_GetLocalMapVersion(), 20150413);
}

TEST_F(MapVersionInterfaceTest, UsageReportsGoToTheRouteServerOfTheListedVersion) {
  standin::RouteServerService routeServer;
  routeServer.answerStatus(500, 200, 1);
  routeServer.start();
  data.addVersion(20150413).putVersionListText(listLine("20150413", "100", routeServer.baseUrl()));
  // Request parameters set before the engine starts appear in the usage query, ahead of the
  // reason.
  VX_SetRequestParameters({{"appName", "Demo"}});
  ASSERT_TRUE(VX_Initialize(parameters));
  VX_SetOnLine(1);
  // Going online points the route server URL at the one in the version list.
  EXPECT_EQ(ServerSettings::getRouteServerUrl(), routeServer.baseUrl());

  // These two counted requests add no report of their own: the service sees one query only, and
  // the queue still holds just kAppStarted.
  UsageReporter::instance().countRequest(404);
  UsageReporter::instance().countRequest(200);
  ASSERT_TRUE(routeServer.waitForUsageReports(1, kServiceWait));
  EXPECT_EQ(routeServer.usageQueries(), std::vector<std::string>{"appName=Demo&reason=appStarted"});
  EXPECT_EQ(UsageReporter::instance().queuedReasons(),
            std::vector<UsageReporter::UsageReason>{UsageReporter::kAppStarted});
}

TEST_F(MapVersionInterfaceTest, VersionsNeedingANewerEngineOrUnlistedAreRefused) {
  // 20160101 is listed with minimum revision 99999; 20170101 is not listed at all, and -1 is no
  // version.
  data.addVersion(20150413).putVersionListText(
      listLine("20160101", "99999", "http://new.example/") +
      listLine("20150413", "100", "http://old.example/"));
  ASSERT_TRUE(VX_Initialize(parameters));
  lowerRedraw();
  EXPECT_FALSE(VX_UpdateToVersion(20160101));
  EXPECT_FALSE(VX_UpdateToVersion(20170101));
  EXPECT_FALSE(VX_UpdateToVersion(-1));
  EXPECT_EQ(VX_GetLocalMapVersion(), 20150413);
  // A refusal creates no folder, keeps the current version and raises no redraw.
  EXPECT_FALSE(fs::exists(root + "20160101"));
  EXPECT_FALSE(redrawRaised());
  // A negative version gives status -1 and starts no download.
  EXPECT_EQ(VX_MetadataStatus(-3), -1);
  EXPECT_FALSE(VX_DownloadMetadata(-1));
}

TEST_F(MapVersionInterfaceTest, DeletionRemovesLinksWithoutFollowingThem) {
  data.addVersion(20150413).putVersionListText(
      listLine("20150413", "100", "http://routes.example/"));
  fs::create_directories(scratch / "outside");
  writeWholeFile(scratch / "outside/keep.txt", "precious");
  // A link named like a backup folder, pointing at a folder outside the data folder.
  fs::create_directory_symlink(scratch / "outside", root + "evil.bk");
  ASSERT_TRUE(VX_Initialize(parameters));

  // VX_DeleteMapVersion(-1) removes the link itself, while the folder it points to and its file
  // stay.
  VX_DeleteMapVersion(-1);
  EXPECT_FALSE(fs::exists(fs::symlink_status(root + "evil.bk")));
  EXPECT_EQ(readWholeFile(scratch / "outside/keep.txt"), "precious");
  EXPECT_TRUE(fs::exists(root + "20150413"));
}

TEST_F(MapVersionInterfaceTest, SwitchingToANewerListedVersionMakesItCurrent) {
  data.addVersion(20150413).putVersionListText(listLine("20160101", "100", "http://new.example/") +
                                               listLine("20150413", "100", "http://old.example/"));
  ASSERT_TRUE(VX_Initialize(parameters));
  lowerRedraw();
  EXPECT_TRUE(VX_UpdateToVersion(20160101));
  EXPECT_EQ(VX_GetLocalMapVersion(), 20160101);
  EXPECT_EQ(ServerSettings::getRouteServerUrl(), "http://new.example/");
  EXPECT_TRUE(redrawRaised());
}

TEST_F(MapVersionInterfaceTest, VersionCheckFetchesANewerListOnce) {
  MapDataService service;
  service.putVersionList(listLine("20160101", "100", "http://new.example/") +
                         listLine("20150413", "100", "http://old.example/"));
  // The answer is held until the second call has been refused, so that call meets a
  // check that is still running however fast the machine is.
  service.script("v1/version.txt", MapDataScript().held(), 1);
  service.start();
  data.addVersion(20150413).putVersionListText(listLine("20150413", "100", "http://old.example/"));
  parameters.mapServerUrl = service.mapServerUrl();
  VX_SetRequestParameters({});
  ASSERT_TRUE(VX_Initialize(parameters));
  VX_SetUpdateMapVersionCallback(&onMapVersionChecked);

  // Offline the check is refused with 0; online the first call starts it with 1, and the second,
  // meeting the running check, is refused.
  VX_SetOnLine(0);
  EXPECT_EQ(VX_UpdateMapVersion(5), 0);
  VX_SetOnLine(1);
  EXPECT_EQ(VX_UpdateMapVersion(5), 1);
  EXPECT_EQ(VX_UpdateMapVersion(5), 0);
  ASSERT_TRUE(service.waitForHeld(1, kServiceWait));
  service.releaseHeld();
  // The status is decided before the host is called, so wait for both.
  for (int wait = 0; wait < 500 && (VX_UpdateMapVersionStatus() == 1 || versionReports.load() == 0);
       ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(VX_UpdateMapVersionStatus(), 0);
  EXPECT_EQ(versionReports.load(), 1);
  // One fetch only: the refused second call made no request.
  EXPECT_EQ(service.hits("v1/version.txt"), 1u);
  std::vector<MapVersionRecord> remote;
  VX_GetRemoteMapVersionList(remote);
  ASSERT_EQ(remote.size(), 2u);
  EXPECT_EQ(remote[0].version, 20160101u);
  EXPECT_EQ(remote[1].version, 20150413u);
  // The newer list is written to the local version.txt, after which 20160101 can be switched to.
  EXPECT_NE(readWholeFile(root + "version.txt").find("20160101"), std::string::npos);
  EXPECT_TRUE(VX_UpdateToVersion(20160101));
  EXPECT_EQ(VX_GetLocalMapVersion(), 20160101);
}

// Answers that must leave the local list as it was, bytes and modification time: one far over
// the list limit, and one that names no version newer than the installed one.
TEST_F(MapVersionInterfaceTest, AListThatIsTooLargeOrNotNewerIsNotStored) {
  // A valid first line followed by 5 MiB of '#', far over the list limit.
  std::string huge = listLine("20160101", "100", "http://new.example/");
  huge.append(5 * 1024 * 1024, '#');
  const std::string notNewer = listLine("20150413", "100", "http://other.example/") +
                               listLine("20140101", "100", "http://other.example/");
  MapDataService service;
  service.putVersionList(huge);
  // The two scripted answers are served once each in this order: the huge list first, then the
  // not-newer one.
  service.script("v1/version.txt", MapDataScript::bytes(huge), 1);
  service.script("v1/version.txt", MapDataScript::bytes(notNewer), 1);
  service.start();
  const std::string before = listLine("20150413", "100", "http://old.example/");
  data.addVersion(20150413).putVersionListText(before);
  const fs::path local = root + "version.txt";
  // Moves the local file's time back an hour, so that even a rewrite with the same bytes would
  // show as a changed time.
  const fs::file_time_type stamp = fs::last_write_time(local) - std::chrono::hours(1);
  fs::last_write_time(local, stamp);
  parameters.mapServerUrl = service.mapServerUrl();
  VX_SetRequestParameters({});
  ASSERT_TRUE(VX_Initialize(parameters));
  VX_SetOnLine(1);
  for (const char* answer : {"5 MiB", "not newer"}) {
    SCOPED_TRACE(answer);
    EXPECT_FALSE(VXEngineState::instance().mapAccess->downloadMapVersionList());
    EXPECT_EQ(readWholeFile(local.string()), before);
    EXPECT_EQ(fs::last_write_time(local), stamp);
    // No temporary file is left behind by a refused answer.
    EXPECT_FALSE(fs::exists(root + "version.txt.tmp"));
  }
  // Both answers were fetched, with one GET each.
  EXPECT_EQ(service.hits("v1/version.txt", "GET"), 2u);
}

TEST_F(MapVersionInterfaceTest, StalledCheckTimesOutAndTheLateAnswerStaysSilent) {
  MapDataService service;
  service.putVersionList(listLine("20160101", "100", "http://new.example/"));
  // The answer is held and only released after the check has already ended.
  service.script("v1/version.txt", MapDataScript().held(), 1);
  service.start();
  data.addVersion(20150413).putVersionListText(listLine("20150413", "100", "http://old.example/"));
  parameters.mapServerUrl = service.mapServerUrl();
  VX_SetRequestParameters({});
  ASSERT_TRUE(VX_Initialize(parameters));
  VX_SetUpdateMapVersionCallback(&onMapVersionChecked);
  VX_SetOnLine(1);

  EXPECT_EQ(VX_UpdateMapVersion(0), 1);
  ASSERT_TRUE(service.waitForHeld(1, kServiceWait));
  // The status is decided before the host is called, so wait for both.
  for (int wait = 0;
       wait < 1000 && (VX_UpdateMapVersionStatus() == 1 || versionReports.load() == 0); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Status -2 and a single report: the stalled check ended on its own and the host was told once.
  EXPECT_EQ(VX_UpdateMapVersionStatus(), -2);
  EXPECT_EQ(versionReports.load(), 1);
  service.releaseHeld();
  // The late answer is stored, but the check was already decided.
  for (int wait = 0;
       wait < 500 && readWholeFile(root + "version.txt").find("20160101") == std::string::npos;
       ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A further pause gives a late report time to arrive, so that a second one would be caught
  // below.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(VX_UpdateMapVersionStatus(), -2);
  EXPECT_EQ(versionReports.load(), 1);
}

TEST_F(MapVersionInterfaceTest, MetadataOfTheCurrentVersionIsFetchedAndReported) {
  MapDataService service;
  service.putMetaFiles(20150413);
  // The first meta file is held, so the fetch is seen while it is pending.
  service.script("v1/20150413/meta/*", MapDataScript().held(), 1);
  service.start();
  data.addVersion(20150413).putVersionListText(listLine("20150413", "100", "http://old.example/"));
  parameters.mapServerUrl = service.mapServerUrl();
  ASSERT_TRUE(VX_Initialize(parameters));
  VX_SetRequestParameters({{"appName", "Demo"}});
  VX_SetMetadataIsReadyCallback(&onMetadataReady);
  VX_SetOnLine(1);
  // Status 0 before any download, 2 while a meta file is held, and 1 after the host's report.
  EXPECT_EQ(VX_MetadataStatus(0), 0);

  ASSERT_TRUE(VX_DownloadMetadata(0));
  ASSERT_TRUE(service.waitForHeld(1, kServiceWait));
  EXPECT_EQ(VX_MetadataStatus(0), 2);
  EXPECT_EQ(metadataReports.load(), 0);
  service.releaseHeld();
  for (int wait = 0; wait < 1000 && metadataReports.load() == 0; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(metadataReports.load(), 1);
  // The callback receives the current version's number.
  EXPECT_EQ(metadataVersion.load(), 20150413);
  EXPECT_EQ(VX_MetadataStatus(0), 1);
  // Seven files: six .gz files and version.txt, each requested with the request parameters as its
  // query.
  ASSERT_TRUE(service.waitForHits("v1/20150413/meta/*", 7, kServiceWait));
  std::vector<std::string> targets;
  for (const standin::RecordedRequest& request : service.requests()) {
    targets.push_back(MapDataService::target(request));
  }
  // No request beyond these seven reached the service.
  EXPECT_EQ(targets.size(), 7u);
  for (const char* file : {"roads.gz", "attributes.gz", "elevations.gz", "bikeAttributes.gz",
                           "shapes.gz", "pois.gz", "version.txt"}) {
    const std::string expected = service.prefix() + "v1/20150413/meta/" + file + "?appName=Demo";
    EXPECT_NE(std::find(targets.begin(), targets.end(), expected), targets.end()) << expected;
  }
  // The stored files are the served ones, unpacked.
  for (const char* name :
       {"roads", "attributes", "elevations", "bikeAttributes", "shapes", "pois", "version.txt"}) {
    // Each .gz file is stored unpacked under its name without the suffix, and version.txt as it
    // was served.
    EXPECT_EQ(readWholeFile(data.versionFolder(20150413) + "meta/" + name),
              MapDataService::metaFileBytes(20150413, name))
        << name;
  }
}

}  // namespace
