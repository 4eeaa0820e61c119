#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/vxcc/base/files/FileUtils.h"
#include "tests/shared/vxcc/data/downloads/tile_downloader_fixture.h"
#include "tools/standin/GzipWriter.h"

// The metadata chain against the map data stand-in: seven files, one report.
namespace downloader_test {
namespace {

using standin::MapDataScript;
using standin::MapDataService;
using TileDownloaderMetadata = DownloaderTest;

// The single slot 11 event that a completed chain sends for kVersion.
const std::string kReady = "11 " + std::to_string(kVersion);

std::string metaName(const std::string& file) {
  return std::to_string(kVersion) + "/meta/" + file;
}

void requestAll(TileDownloader& downloader) {
  downloader.downloadMetadata(kVersion);
  downloader.downloadShapeMetadata(kVersion);
  downloader.downloadPOIMetadata(kVersion);
  downloader.downloadVersionMetadata(kVersion);
}

TEST_F(TileDownloaderMetadata, MetadataChainInstallsSevenFilesAndReportsOnce) {
  service.putMetaFiles(kVersion);
  // Holds roads.gz so the status can be read mid-chain while the other files go through.
  service.script(served(metaName("roads.gz")), MapDataScript().held(), 1);
  {
    // A separate downloader whose scope ends before the checks below; the fixture's downloader is
    // kept for the second round.
    TileDownloader first{[] { return fakeNow.load(); }};
    first.setFolders(service.mapServerUrl() + "v1/", root);
    EXPECT_EQ(first.getMetadataStatus(kVersion), 0);
    requestAll(first);
    // 2 as soon as the requests are made, and it stays 2 while roads is held.
    EXPECT_EQ(first.getMetadataStatus(kVersion), 2);
    ASSERT_TRUE(service.waitForHeld(1, 30s));
    EXPECT_EQ(first.getMetadataStatus(kVersion), 2);
    EXPECT_TRUE(recorded().empty());
    service.releaseHeld();
    ASSERT_TRUE(eventually([&] { return first.getMetadataStatus(kVersion) != 2; }));
    EXPECT_EQ(first.getMetadataStatus(kVersion), 1);
    // Every file has left the pending list, and the destructor waits for the report calls
    // still running: whatever they would report is in when it returns.
  }
  EXPECT_EQ(recorded(), std::vector<std::string>{kReady});
  // Seven GETs, one for each file checked below, each under its gzipped name.
  EXPECT_EQ(service.hits(served(metaName("*")), "GET"), 7u);
  for (const char* file :
       {"roads", "attributes", "elevations", "version.txt", "bikeAttributes", "shapes", "pois"}) {
    EXPECT_EQ(readWholeFile(local(metaName(file))), MapDataService::metaFileBytes(kVersion, file))
        << file;
  }

  // Present files are not fetched again; the chain reports them ready at once.
  const std::size_t before = service.requests().size();
  // The fixture's downloader shares no state with the first one, so the second kReady shows that
  // files found on disk also complete the chain.
  requestAll(downloader);
  EXPECT_EQ(service.requests().size(), before);
  EXPECT_EQ(recorded(), (std::vector<std::string>{kReady, kReady}));
}

TEST_F(TileDownloaderMetadata, BadOrMissingAnswersAreFailedTransfers) {
  service.putMetaFiles(kVersion);
  // Three different bad answers: bytes that are not gzip, a gzip of nothing, and a 404.
  service.script(served(metaName("shapes.gz")), MapDataScript::bytes("this is not gzip at all"));
  service.script(served(metaName("attributes.gz")),
                 MapDataScript::bytes(standin::GzipWriter().write("")));
  service.script(served(metaName("pois.gz")), MapDataScript::failure(404));
  requestAll(downloader);
  ASSERT_TRUE(eventually([&] { return downloader.getMetadataStatus(kVersion) != 2; }));
  // 0 rather than 1: the failures leave the chain unfinished, while roads, which was answered
  // well, is still installed.
  EXPECT_EQ(downloader.getMetadataStatus(kVersion), 0);
  EXPECT_EQ(readWholeFile(local(metaName("roads"))),
            MapDataService::metaFileBytes(kVersion, "roads"));
  for (const char* file : {"shapes", "attributes", "pois"}) {
    EXPECT_FALSE(isRegularFile(local(metaName(file)))) << file;
  }
  EXPECT_TRUE(leftovers(root).empty());
  // The failed file has left the pending list, so a later request fetches it again.
  EXPECT_FALSE(downloader.isPending(metaName("pois"), 255));
  EXPECT_TRUE(recorded().empty());
}

}  // namespace
}  // namespace downloader_test
