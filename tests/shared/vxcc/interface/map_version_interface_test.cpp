/*
 * Drives the map-version part of the flat interface against version folders and a version.txt laid
 * out in a scratch folder, and, for the network cases, against a scripted HTTP server. Each test
 * writes its folders and list lines first and only then calls VX_Initialize, so the engine reads
 * them at start; TearDown ends the engine with VX_Finalize. The free callbacks feed process-wide
 * atomic counters that tests read after polling. lowerRedraw and redrawRaised bracket a call so
 * that only that call decides whether a redraw was requested.
 */
#include "shared/vxcc/interface/VXMapVersionInterface.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/data/MapAccess.h"
#include "shared/vxcc/interface/VXCallbackInterface.h"
#include "shared/vxcc/interface/VXEngineLifecycle.h"
#include "shared/vxcc/interface/VXNetworkInterface.h"
#include "shared/vxcc/interface/state/VXEngineState.h"
#include "shared/vxcc/router/RouteManager.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tools/standin/GzipWriter.h"
#include "tools/standin/ScriptedHttpServer.h"

// Every test here starts the one engine of its process; ctest runs each in its own.
namespace {

namespace fs = std::filesystem;

// Bumped once per version-check report; the tests expect exactly one report per check, even when a
// late answer follows.
std::atomic<int> versionReports{0};
void onMapVersionChecked() {
  versionReports.fetch_add(1);
}

// The last version passed to the metadata callback and the number of calls, read after polling.
std::atomic<int> metadataReports{0};
std::atomic<int> metadataVersion{0};
void onMetadataReady(int version) {
  metadataVersion.store(version);
  metadataReports.fetch_add(1);
}

std::string listLine(const std::string& version, const std::string& minimumRevision,
                     const std::string& baseUrl) {
  return version + " " + minimumRevision + " " + baseUrl + " router 1.0 names 2.0\n";
}

class MapVersionInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The trailing slash lets tests append a folder or file name by plain string concatenation;
    // version folders are expected under data/v1 of the first data path.
    root = scratch / "data/v1/";
    parameters.dataPaths[0] = scratch / "data";
    parameters.preinstalledMapsPath = scratch / "bundle";
    parameters.styleId = 1;
    parameters.styleFolderPath = scratch.path();
    parameters.styleFilePath = scratch / "style.json";
    // A minimal JSON style, so the style path names an existing file.
    writeWholeFile(scratch / "style.json", "{}");
  }
  // Runs even when an ASSERT ended the test early, so the engine is ended in every case.
  void TearDown() override { VX_Finalize(); }

  void makeFolders(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      fs::create_directories(root + name);
    }
  }
  // Only directories directly under root are listed, so version.txt is left out; sorting makes the
  // comparison independent of directory order.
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
  // Clears both redraw fields, so a later redrawRaised reflects only the calls made after this.
  void lowerRedraw() {
    VXEngineState::instance().redraw.needsRedraw.store(false);
    VXEngineState::instance().redraw.changeFlags.store(0);
  }
  bool redrawRaised() { return VXEngineState::instance().redraw.needsRedraw.load(); }

  ScratchFolder scratch;
  std::string root;
  VXInitParameters parameters;
};

TEST_F(MapVersionInterfaceTest, DeletingOldVersionsKeepsTheCurrentOneAndOddNames) {
  // Old dated folders, the current one, a seven-digit name and a .bk name; the expectation below
  // keeps 1234567 and the current folder, drops the rest, and finds textures beside them.
  makeFolders({"20140101", "20150413", "1234567", "20130101.bk"});
  writeWholeFile(root + "version.txt", listLine("20150413", "100", "http://routes.example/"));
  ASSERT_TRUE(VX_Initialize(parameters));
  // A different URL set before deletion shows that deletion reapplies the URL from the current
  // version's list line.
  ServerSettings::setRouteServerUrl("http://other.example/");
  lowerRedraw();

  VX_DeleteMapVersion(0);
  EXPECT_EQ(subFolders(), (std::vector<std::string>{"1234567", "20150413", "textures"}));
  // Seeded with 99, so the check proves the list is replaced rather than appended to.
  std::vector<int> local{99};
  VX_GetLocalMapVersionList(local);
  EXPECT_EQ(local, std::vector<int>{20150413});
  EXPECT_EQ(ServerSettings::getRouteServerUrl(), "http://routes.example/");
  EXPECT_EQ(VXEngineState::instance().routeManager->routerServiceName(), "router");
  EXPECT_TRUE(redrawRaised());

  ServerSettings::setRouteServerUrl("http://other.example/");
  lowerRedraw();
  // Switching to the version that is already current still succeeds and reapplies its URL, but
  // requests no redraw.
  EXPECT_TRUE(VX_UpdateToVersion(20150413));
  EXPECT_EQ(ServerSettings::getRouteServerUrl(), "http://routes.example/");
  EXPECT_FALSE(redrawRaised());
}

TEST_F(MapVersionInterfaceTest, VersionsNeedingANewerEngineOrUnlistedAreRefused) {
  makeFolders({"20150413"});
  // 20160101 needs minimum revision 99999 and is expected to be refused; 20170101 is not listed at
  // all.
  writeWholeFile(root + "version.txt", listLine("20160101", "99999", "http://new.example/") +
                                           listLine("20150413", "100", "http://old.example/"));
  ASSERT_TRUE(VX_Initialize(parameters));
  lowerRedraw();
  EXPECT_FALSE(VX_UpdateToVersion(20160101));
  EXPECT_FALSE(VX_UpdateToVersion(20170101));
  EXPECT_FALSE(VX_UpdateToVersion(-1));
  EXPECT_EQ(VX_GetLocalMapVersion(), 20150413);
  // A refused switch leaves no folder and no redraw behind.
  EXPECT_FALSE(fs::exists(root + "20160101"));
  EXPECT_FALSE(redrawRaised());
  // Negative versions get -1 or false instead of a download.
  EXPECT_EQ(VX_MetadataStatus(-3), -1);
  EXPECT_FALSE(VX_DownloadMetadata(-1));
}

TEST_F(MapVersionInterfaceTest, DeletionRemovesLinksWithoutFollowingThem) {
  makeFolders({"20150413"});
  writeWholeFile(root + "version.txt", listLine("20150413", "100", "http://routes.example/"));
  fs::create_directories(scratch / "outside");
  writeWholeFile(scratch / "outside/keep.txt", "precious");
  // A directory link whose name ends in .bk and whose target lies outside root.
  fs::create_directory_symlink(scratch / "outside", root + "evil.bk");
  ASSERT_TRUE(VX_Initialize(parameters));

  VX_DeleteMapVersion(-1);
  // symlink_status inspects the link itself, so this checks that the link is gone; the next line
  // checks that the target's file is untouched.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root + "evil.bk")));
  EXPECT_EQ(readWholeFile(scratch / "outside/keep.txt"), "precious");
  EXPECT_TRUE(fs::exists(root + "20150413"));
}

TEST_F(MapVersionInterfaceTest, SwitchingToANewerListedVersionMakesItCurrent) {
  makeFolders({"20150413"});
  writeWholeFile(root + "version.txt", listLine("20160101", "100", "http://new.example/") +
                                           listLine("20150413", "100", "http://old.example/"));
  ASSERT_TRUE(VX_Initialize(parameters));
  lowerRedraw();
  // Both listed versions need revision 100, so the newer one is accepted, its URL is applied and a
  // redraw is requested.
  EXPECT_TRUE(VX_UpdateToVersion(20160101));
  EXPECT_EQ(VX_GetLocalMapVersion(), 20160101);
  EXPECT_EQ(ServerSettings::getRouteServerUrl(), "http://new.example/");
  EXPECT_TRUE(redrawRaised());
}

TEST_F(MapVersionInterfaceTest, VersionCheckFetchesANewerListOnce) {
  standin::ScriptedHttpServer server;
  ASSERT_TRUE(server.start());
  const std::string listTarget = "/vxemaps/versioned/full/v1/version.txt";
  // The answer is held until the second call has been refused, so that call meets a
  // check that is still running however fast the machine is.
  standin::HttpScript newerList = standin::HttpScript::answer(
      200, listLine("20160101", "100", "http://new.example/") +
               listLine("20150413", "100", "http://old.example/"));
  newerList.mode = standin::HttpScript::Mode::kGated;
  server.setScript(listTarget, newerList);
  makeFolders({"20150413"});
  writeWholeFile(root + "version.txt", listLine("20150413", "100", "http://old.example/"));
  // The list is fetched from this base plus v1/version.txt, which is the path listTarget names.
  parameters.mapServerUrl = server.url("/vxemaps/versioned/full/");
  // Empty request parameters, so no query string is appended to the target the script matches.
  VX_SetRequestParameters({});
  ASSERT_TRUE(VX_Initialize(parameters));
  VX_SetUpdateMapVersionCallback(&onMapVersionChecked);

  // Offline, no check starts and 0 comes back. Online, the first call starts one (1), and the
  // second, made while the gated answer is still held, is refused (0).
  VX_SetOnLine(0);
  EXPECT_EQ(VX_UpdateMapVersion(5), 0);
  VX_SetOnLine(1);
  EXPECT_EQ(VX_UpdateMapVersion(5), 1);
  EXPECT_EQ(VX_UpdateMapVersion(5), 0);
  server.releaseGate(listTarget);
  // Polls for up to 500 × 10 ms = 5 s while the status stays 1, the running state.
  for (int wait = 0; wait < 500 && VX_UpdateMapVersionStatus() == 1; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(VX_UpdateMapVersionStatus(), 0);
  // One report and one hit: the refused second call neither fetched nor reported.
  EXPECT_EQ(versionReports.load(), 1);
  EXPECT_EQ(server.hits(listTarget), 1);
  std::vector<MapVersionRecord> remote;
  VX_GetRemoteMapVersionList(remote);
  ASSERT_EQ(remote.size(), 2u);
  EXPECT_EQ(remote[0].version, 20160101u);
  EXPECT_EQ(remote[1].version, 20150413u);
  // The fetched list replaces the local version.txt, which is why the switch to 20160101 then
  // succeeds.
  EXPECT_NE(readWholeFile(root + "version.txt").find("20160101"), std::string::npos);
  EXPECT_TRUE(VX_UpdateToVersion(20160101));
  EXPECT_EQ(VX_GetLocalMapVersion(), 20160101);
}

TEST_F(MapVersionInterfaceTest, AnOversizedListIsNotStored) {
  standin::ScriptedHttpServer server;
  ASSERT_TRUE(server.start());
  std::string huge = listLine("20160101", "100", "http://new.example/");
  // A body of more than 1024 × 1024 bytes, which the download is expected to refuse.
  huge.append(1024 * 1024 + 1, '#');
  server.setScript("/full/v1/version.txt", standin::HttpScript::answer(200, huge));
  makeFolders({"20150413"});
  const std::string before = listLine("20150413", "100", "http://old.example/");
  writeWholeFile(root + "version.txt", before);
  parameters.mapServerUrl = server.url("/full/");
  VX_SetRequestParameters({});
  ASSERT_TRUE(VX_Initialize(parameters));
  VX_SetOnLine(1);
  EXPECT_FALSE(VXEngineState::instance().mapAccess->downloadMapVersionList());
  // The old list stays byte for byte, and no .tmp file is left behind.
  EXPECT_EQ(readWholeFile(root + "version.txt"), before);
  EXPECT_FALSE(fs::exists(root + "version.txt.tmp"));
}

TEST_F(MapVersionInterfaceTest, StalledCheckTimesOutAndTheLateAnswerStaysSilent) {
  standin::ScriptedHttpServer server;
  ASSERT_TRUE(server.start());
  const std::string listTarget = "/full/v1/version.txt";
  standin::HttpScript gated =
      standin::HttpScript::answer(200, listLine("20160101", "100", "http://new.example/"));
  gated.mode = standin::HttpScript::Mode::kGated;
  server.setScript(listTarget, gated);
  makeFolders({"20150413"});
  writeWholeFile(root + "version.txt", listLine("20150413", "100", "http://old.example/"));
  parameters.mapServerUrl = server.url("/full/");
  VX_SetRequestParameters({});
  ASSERT_TRUE(VX_Initialize(parameters));
  VX_SetUpdateMapVersionCallback(&onMapVersionChecked);
  VX_SetOnLine(1);

  // With argument 0, the check is expected to give up while the answer is held.
  EXPECT_EQ(VX_UpdateMapVersion(0), 1);
  // Waits until the request has reached the server, so the timeout runs against a request that is
  // really pending.
  server.waitUntilHeld(listTarget, 1);
  // Waits up to 1000 × 10 ms = 10 s for the status to leave 1; -2 is the timed-out state, which
  // has already been reported once.
  for (int wait = 0; wait < 1000 && VX_UpdateMapVersionStatus() == 1; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(VX_UpdateMapVersionStatus(), -2);
  EXPECT_EQ(versionReports.load(), 1);
  server.releaseGate(listTarget);
  // The late answer is stored, but the check was already decided.
  for (int wait = 0;
       wait < 500 && readWholeFile(root + "version.txt").find("20160101") == std::string::npos;
       ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A further 100 ms gives any late report time to happen before the counts are checked again.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(VX_UpdateMapVersionStatus(), -2);
  EXPECT_EQ(versionReports.load(), 1);
}

TEST_F(MapVersionInterfaceTest, MetadataOfTheCurrentVersionIsFetchedAndReported) {
  standin::ScriptedHttpServer server;
  ASSERT_TRUE(server.start());
  // Every target is answered with the same gzip body of 300 pattern bytes.
  server.setDefaultScript(
      standin::HttpScript::answer(200, standin::GzipWriter().write(patternBytes(300))));
  makeFolders({"20150413"});
  writeWholeFile(root + "version.txt", listLine("20150413", "100", "http://old.example/"));
  parameters.mapServerUrl = server.url("/full/");
  ASSERT_TRUE(VX_Initialize(parameters));
  // Set after VX_Initialize, yet each metadata request below still carries ?appName=Demo.
  VX_SetRequestParameters({{"appName", "Demo"}});
  VX_SetMetadataIsReadyCallback(&onMetadataReady);
  VX_SetOnLine(1);
  // Argument 0 covers the current version, which the callback later reports as 20150413; the
  // status goes from 0 before the download to 1 after it.
  EXPECT_EQ(VX_MetadataStatus(0), 0);

  ASSERT_TRUE(VX_DownloadMetadata(0));
  for (int wait = 0; wait < 1000 && metadataReports.load() == 0; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(metadataReports.load(), 1);
  EXPECT_EQ(metadataVersion.load(), 20150413);
  EXPECT_EQ(VX_MetadataStatus(0), 1);
  // The stand-in may still be recording the last request when its answer has arrived.
  for (int wait = 0; wait < 500 && server.requests().size() < 7; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::vector<std::string> targets;
  for (const standin::RawRequest& request : server.requests()) {
    targets.push_back(request.target());
  }
  EXPECT_EQ(targets.size(), 7u);
  for (const char* file : {"roads.gz", "attributes.gz", "elevations.gz", "bikeAttributes.gz",
                           "shapes.gz", "pois.gz", "version.txt"}) {
    // For example, roads.gz becomes /full/v1/20150413/meta/roads.gz?appName=Demo.
    const std::string expected = "/full/v1/20150413/meta/" + std::string(file) + "?appName=Demo";
    EXPECT_NE(std::find(targets.begin(), targets.end(), expected), targets.end()) << expected;
  }
}

}  // namespace
