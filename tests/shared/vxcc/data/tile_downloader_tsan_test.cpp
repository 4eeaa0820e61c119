/*
 * Exercises the metadata download chain of TileDownloader against a scripted local HTTP server.
 * Each test scripts answers for seven meta files, six gzip-compressed and version.txt plain, then
 * issues four download requests and polls until the status for the version leaves 2. It reads 1
 * once every file is installed and 0 after any failed transfer. The ready callback is routed
 * through the callback registry into two global atomics that the test thread polls. One test holds
 * the roads answer at a gate to show nothing is reported early; the other feeds broken answers.
 */
#include "shared/vxcc/data/TileDownloader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "shared/vxcc/base/FileUtils.h"
#include "shared/vxcc/base/VXCallbackRegistry.h"
#include "shared/vxcc/base/VXCallbackTypes.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tools/standin/GzipWriter.h"
#include "tools/standin/ScriptedHttpServer.h"

namespace {

using namespace std::chrono_literals;

constexpr uint32_t kVersion = 20150413;
const std::string kServerBase = "/vxemaps/versioned/full/v1/";

// Written by the ready callback and read by the polling test thread, so both are atomic.
std::atomic<int> readyReports{0};
std::atomic<int> readyVersion{0};
void onMetadataReady(int version) {
  readyVersion.store(version);
  readyReports.fetch_add(1);
}

// Polls every 5 ms and gives up after 30 s, returning false so an ASSERT fails instead of the test
// hanging.
bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// For example "roads.gz" becomes "/vxemaps/versioned/full/v1/20150413/meta/roads.gz".
std::string metaTarget(const std::string& file) {
  return kServerBase + std::to_string(kVersion) + "/meta/" + file;
}

class TileDownloaderTest : public ::testing::Test {
 protected:
  // The server must be running before its url is handed to the downloader, and the callback must
  // be registered before any request can finish.
  void SetUp() override {
    ASSERT_TRUE(server.start());
    tessara::HTTP::HttpManager::getInstance().setOnline(true);
    VXCallbackRegistry::instance().set(kMetadataIsReadySlot, &onMetadataReady);
    downloader.setFolders(server.url(kServerBase), root);
  }
  // Clears the registry so no later code reaches onMetadataReady after this fixture is gone.
  void TearDown() override { VXCallbackRegistry::instance().clearAll(); }

  void serveMeta(const std::string& file, const std::string& bytes) {
    // Every file except version.txt is served compressed under its name plus ".gz".
    const bool gzip = file != "version.txt";
    server.setScript(
        metaTarget(file) + (gzip ? ".gz" : ""),
        standin::HttpScript::answer(200, gzip ? standin::GzipWriter().write(bytes) : bytes));
  }
  void serveAllMeta() {
    for (const char* file :
         {"roads", "attributes", "elevations", "version.txt", "bikeAttributes", "shapes", "pois"}) {
      serveMeta(file, std::string("opaque ") + file);
    }
  }
  void requestAll() {
    downloader.downloadMetadata(kVersion);
    downloader.downloadShapeMetadata(kVersion);
    downloader.downloadPOIMetadata(kVersion);
    downloader.downloadVersionMetadata(kVersion);
  }
  std::string installed(const std::string& file) {
    return readWholeFile(root + std::to_string(kVersion) + "/meta/" + file);
  }

  standin::ScriptedHttpServer server;
  ScratchFolder scratch;
  // Built from scratch, so scratch must stay declared above it.
  std::string root = scratch / "v1/";
  TileDownloader downloader;
};

TEST_F(TileDownloaderTest, MetadataChainInstallsSevenFilesAndReportsOnce) {
  serveAllMeta();
  // Replaces the roads script set by serveAllMeta with one the server holds until releaseGate.
  standin::HttpScript held =
      standin::HttpScript::answer(200, standin::GzipWriter().write("opaque roads"));
  held.mode = standin::HttpScript::Mode::kGated;
  server.setScript(metaTarget("roads.gz"), held);
  EXPECT_EQ(downloader.getMetadataStatus(kVersion), 0);
  requestAll();
  EXPECT_EQ(downloader.getMetadataStatus(kVersion), 2);
  // Waits until the roads request is actually held, so the next checks see a transfer in flight
  // rather than one not yet sent.
  server.waitUntilHeld(metaTarget("roads.gz"), 1);
  EXPECT_EQ(downloader.getMetadataStatus(kVersion), 2);
  EXPECT_EQ(readyReports.load(), 0);
  server.releaseGate(metaTarget("roads.gz"));
  // Waits for both the report and the status change, since either may be seen before the other.
  ASSERT_TRUE(eventually(
      [&] { return readyReports.load() > 0 && downloader.getMetadataStatus(kVersion) != 2; }));
  EXPECT_EQ(downloader.getMetadataStatus(kVersion), 1);
  EXPECT_EQ(installed("shapes"), "opaque shapes");
  EXPECT_EQ(installed("version.txt"), "opaque version.txt");
  // The pause gives a duplicate report time to arrive before the count is checked.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(readyReports.load(), 1);
  EXPECT_EQ(readyVersion.load(), static_cast<int>(kVersion));
  // Present files are not fetched again.
  const auto before = server.requests().size();
  // The files are installed now, so no request reaches the server, yet the ready report is still
  // made a second time.
  requestAll();
  EXPECT_EQ(server.requests().size(), before);
  EXPECT_EQ(readyReports.load(), 2);
}

TEST_F(TileDownloaderTest, BadOrMissingAnswersAreFailedTransfers) {
  serveAllMeta();
  // Three failures at once: a body that is not gzip, an empty gzip body and a 404.
  server.setScript(metaTarget("shapes.gz"),
                   standin::HttpScript::answer(200, "this is not gzip at all"));
  server.setScript(metaTarget("attributes.gz"),
                   standin::HttpScript::answer(200, standin::GzipWriter().write("")));
  server.setScript(metaTarget("pois.gz"), standin::HttpScript::answer(404, "no such file"));
  requestAll();
  ASSERT_TRUE(eventually([&] { return downloader.getMetadataStatus(kVersion) != 2; }));
  EXPECT_EQ(downloader.getMetadataStatus(kVersion), 0);
  // A file that arrived intact stays installed even though the chain as a whole failed.
  EXPECT_EQ(installed("roads"), "opaque roads");
  EXPECT_FALSE(isRegularFile(root + std::to_string(kVersion) + "/meta/shapes"));
  // Neither the target nor its ".tszdownload" partial file is left behind.
  EXPECT_FALSE(isRegularFile(root + std::to_string(kVersion) + "/meta/shapes.tszdownload"));
  EXPECT_FALSE(isRegularFile(root + std::to_string(kVersion) + "/meta/attributes"));
  EXPECT_FALSE(downloader.isPending(std::to_string(kVersion) + "/meta/pois", 255));
  EXPECT_EQ(readyReports.load(), 0);
}

}  // namespace
