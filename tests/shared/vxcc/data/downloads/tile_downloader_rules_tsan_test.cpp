#include <gtest/gtest.h>

#include <atomic>

#include "shared/vxcc/base/callbacks/VXRedrawFlags.h"
#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/data/downloads/TileDownloadRequests.h"
#include "shared/vxcc/data/downloads/TrafficDictionaryRequest.h"
#include "tests/shared/vxcc/data/downloads/tile_downloader_fixture.h"

namespace downloader_test {
namespace {

using standin::MapDataScript;

// Kind codes, packed into the low two bits of a key by tileKey.
constexpr uint32_t kRoad = 1;
constexpr uint32_t kShape = 2;
constexpr uint32_t kPlace = 0;

// For example, tileKey(1234, kRoad) = 1234 << 2 | 1 = 4937.
uint32_t tileKey(uint32_t id, uint32_t kind) {
  return id << 2 | kind;
}
std::string tileName(uint32_t id, const char* suffix) {
  return std::to_string(kVersion) + "/cache/" + std::to_string(id) + suffix;
}
// Starts with a 0 byte and is 14 bytes long; a road tile led by 0 is stored as it came, so reads
// can compare it byte for byte.
const std::string kRawBody("\0raw road body", 14);

using TileDownloaderRules = DownloaderTest;

TEST_F(TileDownloaderRules, RepeatedRequestsMergeIntoOneTransferWithRaisedPriority) {
  const std::string name = tileName(1234, ".rng");
  // The held answer keeps the first transfer pending, so later requests for the name must join it
  // rather than start another.
  service.script(served(name), MapDataScript::bytes(kRawBody).held());
  downloadTile(downloader, kVersion, tileKey(1234, kRoad), 0, 2, 10);
  ASSERT_TRUE(service.waitForHeld(1, 10s));
  downloadTile(downloader, kVersion, tileKey(1234, kRoad), 0, 1, 10);

  DownloadRequest merged;
  int priority = -1;
  // pendingState fills in the merged request and priority of a name that is still in the pending
  // list, and answers false when no entry exists.
  ASSERT_TRUE(downloader.pendingState(name, merged, priority));
  // 1 + road base 4 + 10, then 10 + 100 for the visible map.
  EXPECT_EQ(priority, 125);
  // Component bits merge by OR: 2 | 1 = 3 here, and 3 | 4 = 7 after the third request.
  EXPECT_EQ(merged.components, 3);
  // The query tests the given bits against the merged entry: bit 1 is in it, and bit 4 has not
  // been asked for yet.
  EXPECT_TRUE(isTileDownloadQueued(downloader, kVersion, tileKey(1234, kRoad), 1));
  EXPECT_FALSE(isTileDownloadQueued(downloader, kVersion, tileKey(1234, kRoad), 4));

  // Asked for again with priority 0, the entry ends at priority 0 as expected, although the two
  // earlier asks had raised it to 125.
  downloadTile(downloader, kVersion, tileKey(1234, kRoad), 0, 4, 0);
  ASSERT_TRUE(downloader.pendingState(name, merged, priority));
  EXPECT_EQ(priority, 0);
  EXPECT_EQ(merged.components, 7);

  service.releaseHeld();
  ASSERT_TRUE(settles(name));
  // A single hit shows that all three requests shared one transfer.
  EXPECT_EQ(service.hits(served(name)), 1u);
  EXPECT_EQ(readWholeFile(local(name)), kRawBody);
}

TEST_F(TileDownloaderRules, WithdrawnInterestIsNeverFetched) {
  // Both HTTP executors wait on held text buckets, so the tiles stay queued.
  service.script("v1/*/cache/*.tstext", MapDataScript::bytes("texts").held());
  for (const char* bucket : {"1", "2"}) {
    DownloadRequest texts;
    texts.name = std::to_string(kVersion) + "/cache/" + bucket + ".tstext";
    texts.version = kVersion;
    texts.kind = kDownloadTextBucket;
    texts.components = 16;
    // Watched so that TearDown waits for both buckets after the held answers are released.
    watch(texts.name);
    downloader.request(texts, 10);
  }
  ASSERT_TRUE(service.waitForHeld(2, 10s));
  // Scripted only after both executors are busy, so no road tile can start before the withdrawals
  // below.
  service.script("v1/*/cache/*.rng", MapDataScript::bytes(kRawBody));

  // Each case gives the bits asked for, whether a transfer must still happen, and the priority
  // left after the withdrawals below.
  struct Case {
    uint32_t id;
    uint8_t components;
    bool fetched;
    int priorityAfter;
  } cases[] = {
      {10, 2, false, 0},  // releaseComponent takes its only bit
      {11, 6, true, 4},   // keeps bit 4: back to the road base priority
      {12, 1, false, 1},  // cancelTileRequests takes its only bit
      {13, 5, true, 1},   // keeps bit 4; losing bit 1 drops it to 1
  };
  for (const Case& c : cases) {
    downloadTile(downloader, kVersion, tileKey(c.id, kRoad), 0, c.components, 10);
    watch(tileName(c.id, ".rng"));
  }
  // Clears bit 2: tile 10 (bits 2) is left with nothing, and tile 11 (bits 6) keeps bit 4.
  downloader.releaseComponent(2);
  // Only tiles 12 and 13 are named, and bit 1 is taken from them: tile 12 (bits 1) is left with
  // nothing, and tile 13 (bits 5) keeps bit 4.
  downloader.cancelTileRequests(kVersion, kRoad, {12u << 3, 13u << 3}, 1);
  for (const Case& c : cases) {
    DownloadRequest merged;
    int priority = -1;
    // Entries with no bits left are still listed until the executors free up, so pendingState
    // succeeds for all four.
    ASSERT_TRUE(downloader.pendingState(tileName(c.id, ".rng"), merged, priority)) << c.id;
    EXPECT_EQ(priority, c.priorityAfter) << c.id;
  }

  service.releaseHeld();
  for (const Case& c : cases) {
    ASSERT_TRUE(settles(tileName(c.id, ".rng"))) << c.id;
    // Entries stripped of every bit settle without a request, so their hit count stays 0 and no
    // file is written.
    EXPECT_EQ(service.hits(served(tileName(c.id, ".rng"))), c.fetched ? 1u : 0u) << c.id;
    EXPECT_EQ(isRegularFile(local(tileName(c.id, ".rng"))), c.fetched) << c.id;
  }
}

// Set by the test before the handler can run; the handler reaches the downloader only through this
// pointer.
TileDownloader* handlerDownloader = nullptr;
std::atomic<int> needOnlineCalls{0};
void onNeedOnline() {
  // A host handler that asks for a tile at once must not deadlock.
  downloadTile(*handlerDownloader, kVersion, tileKey(7, kRoad), 0, 1, 10);
  // Queries the queue from inside the handler as well, so both the request path and the query path
  // re-enter the downloader while it is refusing.
  isTileDownloadQueued(*handlerDownloader, kVersion, tileKey(7, kRoad), 1);
  needOnlineCalls.fetch_add(1);
}

TEST_F(TileDownloaderRules, OfflineAsksTheHostOncePerDelay) {
  tessara::HTTP::HttpManager::getInstance().setOnline(false);
  handlerDownloader = &downloader;
  VXCallbackRegistry::instance().set(kNeedOnlineConnectionSlot, &onNeedOnline);
  // The downloader reads this fake clock, so each step below sets the time exactly.
  fakeNow = 0;
  EXPECT_FALSE(downloader.canDownload());  // delay 0: never asks
  downloader.setNeedOnlineDelay(60);

  const struct {
    std::time_t now;
    int calls;
  } steps[] = {{0, 0}, {59, 0}, {60, 1}, {61, 1}, {119, 1}, {120, 2}};
  // Trace: the refusal at 0 only stores the time, and 59 is still short of 60. The refusal at 60
  // asks the host (1 call) and restarts the wait, so 61 and 119 stay at 1 and 120 asks again.
  for (const auto& step : steps) {
    fakeNow = step.now;
    EXPECT_FALSE(downloader.canDownload());
    EXPECT_EQ(needOnlineCalls.load(), step.calls) << "t=" << step.now;
  }
  // Offline, every request was refused, the handler's own tile requests included, so the service
  // saw nothing.
  EXPECT_TRUE(service.requests().empty());

  tessara::HTTP::HttpManager::getInstance().setOnline(true);
  // Online, the answer is true, and the stored refusal time is dropped.
  EXPECT_TRUE(downloader.canDownload());
  // Back online the clock starts afresh: the next refusal only stores the time.
  tessara::HTTP::HttpManager::getInstance().setOnline(false);
  fakeNow = 500;
  EXPECT_FALSE(downloader.canDownload());
  EXPECT_EQ(needOnlineCalls.load(), 2);

  // A new delay also starts the clock afresh.
  fakeNow = 559;
  downloader.setNeedOnlineDelay(60);
  // The refusal at 560 stores the time, so 619 is still short and 620 is the first to ask (620 -
  // 560 = 60). Had the wait started at 559, 619 would already have asked.
  for (const std::time_t now : {560, 619}) {
    fakeNow = now;
    EXPECT_FALSE(downloader.canDownload());
    EXPECT_EQ(needOnlineCalls.load(), 2) << "t=" << now;
  }
  fakeNow = 620;
  EXPECT_FALSE(downloader.canDownload());
  EXPECT_EQ(needOnlineCalls.load(), 3);
}

TEST_F(TileDownloaderRules, RefusedRequestCanBeAskedForAgain) {
  const std::string name = tileName(55, ".rng");
  service.script(served(name), MapDataScript::bytes(kRawBody));
  DownloadRequest tile;
  tile.name = name;
  tile.tileKey = tileKey(55, kRoad);
  tile.version = kVersion;
  tile.kind = kDownloadTile;
  tile.components = 1;

  tessara::HTTP::HttpManager::getInstance().setOnline(false);
  downloader.request(tile, 10);
  // A refused request leaves no pending entry, so the retry below is a fresh request and is not
  // merged into an entry that will never run.
  EXPECT_FALSE(downloader.isPending(name, 255));

  tessara::HTTP::HttpManager::getInstance().setOnline(true);
  downloader.request(tile, 10);
  ASSERT_TRUE(settles(name));
  EXPECT_EQ(service.hits(served(name)), 1u);
  EXPECT_EQ(readWholeFile(local(name)), kRawBody);
}

TEST_F(TileDownloaderRules, TrafficDictionaryTileIsQueuedOnce) {
  const std::string name = std::to_string(kVersion) + "/trafficdictionary/csegExp812FC3.bin";
  service.script(served(name), MapDataScript::bytes("dictionary").held());
  // pendingState finding the name above shows that the request {1, 812} resolves to that file.
  requestTrafficDictionaryTile(downloader, kVersion, TrafficDictionaryRequest{1, 812});
  ASSERT_TRUE(service.waitForHeld(1, 10s));
  DownloadRequest merged;
  int before = -1;
  ASSERT_TRUE(downloader.pendingState(name, merged, before));
  EXPECT_EQ(merged.kind, kDownloadTrafficDictionary);

  requestTrafficDictionaryTile(downloader, kVersion, TrafficDictionaryRequest{1, 812});
  int after = -1;
  ASSERT_TRUE(downloader.pendingState(name, merged, after));
  // Unlike a repeated tile request, a repeated dictionary request leaves the priority where it
  // was.
  EXPECT_EQ(after, before);

  service.releaseHeld();
  ASSERT_TRUE(settles(name));
  EXPECT_EQ(service.hits(served(name)), 1u);
  EXPECT_EQ(readWholeFile(local(name)), "dictionary");
  // Class 1 is another file.
  EXPECT_FALSE(isTrafficDictionaryTilePending(downloader, kVersion, 812 * 4, 1, 255));
  // Dictionary files send neither tile report, 35 or 34.
  EXPECT_TRUE(recorded().empty());
}

TEST_F(TileDownloaderRules, ArrivedTilesAreStoredRawAndReported) {
  const std::string raw = "decoded tile body, long enough to be worth packing packing packing";
  const std::string packed = lzma(raw);
  // Road tiles carry a flag byte: 1 means an LZMA container follows and is unpacked, and 0 means
  // raw bytes. Shape and place tiles arrive packed without the flag. All three are stored as a 0
  // byte followed by the raw body, while kind 3 is kept exactly as received. The interface kinds
  // 2, 4, 1 and 8 equal 1 << kind for kinds 1, 2, 0 and 3.
  const struct {
    uint32_t id;
    uint32_t kind;
    const char* suffix;
    std::string served;
    std::string stored;
    int interfaceKind;
  } cases[] = {
      {101, kRoad, ".rng", std::string(1, '\1') + packed, std::string(1, '\0') + raw, 2},
      {102, kRoad, ".rng", std::string(1, '\0') + raw, std::string(1, '\0') + raw, 2},
      {103, kShape, ".sng", packed, std::string(1, '\0') + raw, 4},
      {104, kPlace, ".spt", packed, std::string(1, '\0') + raw, 1},
      {105, 3, "", "kept as received", "kept as received", 8},
  };
  for (const auto& c : cases) {
    const std::string name = tileName(c.id, c.suffix);
    service.script(served(name), MapDataScript::bytes(c.served));
    {
      // Cleared for each case, so each case's reports are compared on their own.
      std::lock_guard lock(eventMutex);
      events.clear();
    }
    downloadTile(downloader, kVersion, tileKey(c.id, c.kind), 0, 1, 10);
    ASSERT_TRUE(settles(name)) << c.id;
    EXPECT_EQ(readWholeFile(local(name)), c.stored) << c.id;
    // Report 35 carries the stored size with the flag byte included, such as raw.size() + 1 for
    // the first four cases; report 34 follows with the interface kind.
    const std::vector<std::string> expected = {
        "35 " + std::to_string(kVersion) + " " + std::to_string(tileKey(c.id, c.kind)) + " " +
            std::to_string(c.stored.size()),
        "34 " + std::to_string(c.interfaceKind) + " " + std::to_string(c.id) + " " +
            std::to_string(kVersion)};
    EXPECT_EQ(recordedAtLeast(expected.size()), expected) << c.id;
  }
  // After all five cases have settled, no .tszdownload or .unpack file is left behind.
  EXPECT_TRUE(leftovers(root).empty());
}

TEST_F(TileDownloaderRules, PresentTileCompletesWithoutTransfer) {
  const std::string name = tileName(77, ".rng");
  // A file already in place completes the request with no transfer but still sends both reports,
  // with 14 as the size in report 35.
  writeFile(local(name), kRawBody.data(), kRawBody.size());
  downloadTile(downloader, kVersion, tileKey(77, kRoad), 0, 1, 10);
  ASSERT_TRUE(settles(name));
  EXPECT_EQ(service.hits(served(name)), 0u);
  EXPECT_EQ(readWholeFile(local(name)), kRawBody);
  const std::vector<std::string> expected = {"35 " + std::to_string(kVersion) + " " +
                                                 std::to_string(tileKey(77, kRoad)) + " " +
                                                 std::to_string(kRawBody.size()),
                                             "34 2 77 " + std::to_string(kVersion)};
  EXPECT_EQ(recordedAtLeast(expected.size()), expected);
}

TEST_F(TileDownloaderRules, TextBucketIsInstalledAsReceivedWithoutTileReports) {
  const std::string name = std::to_string(kVersion) + "/cache/9.tstext";
  service.script(served(name), MapDataScript::bytes("bucket bytes"));
  // Cleared first, so the wait below passes only once the arrival sets the flag again.
  VXRedrawFlags::instance().needsRedraw = false;
  DownloadRequest texts;
  texts.name = name;
  texts.version = kVersion;
  texts.kind = kDownloadTextBucket;
  texts.components = 16;
  downloader.request(texts, 10);
  ASSERT_TRUE(settles(name));
  EXPECT_EQ(readWholeFile(local(name)), "bucket bytes");
  EXPECT_TRUE(eventually([] { return VXRedrawFlags::instance().needsRedraw.load(); }));
  // A text bucket sends neither tile report.
  EXPECT_TRUE(recorded().empty());
}

std::atomic<int> hookCalls{0};

TEST_F(TileDownloaderRules, TerrainTileReportsArrivalAndFailure) {
  // The hook only counts its calls; only the first terrain request below asks for it.
  downloader.setNotifyCallback([] { hookCalls.fetch_add(1); });
  const std::string arriving = "world/x0003y0005l7.hgt";
  service.script(served(arriving), MapDataScript::bytes("heights"));
  // Tile (3, 5) at level 7 is named world/x0003y0005l7.hgt and is stored unchanged.
  downloader.downloadTerrain(3, 5, 7, 4, 10, true);
  ASSERT_TRUE(settles(arriving));
  EXPECT_EQ(readWholeFile(local(arriving)), "heights");
  EXPECT_EQ(recordedAtLeast(1).size(), 1u);
  EXPECT_EQ(hookCalls.load(), 1);  // mask bit 2 asks for the hook

  // A missing tile reports its failure once someone asked for its position.
  const std::string missing = "world/x0004y0005l7.hgt";
  service.script(served(missing), MapDataScript::failure(404).held());
  // Asked for with mask 1 and false as the last argument, the failed tile is still reported
  // through slot 29.
  downloader.downloadTerrain(4, 5, 7, 1, 10, false);
  ASSERT_TRUE(service.waitForHeld(1, 10s));
  // isTerrainPending checks the mask bits: bit 1 was asked for, and bit 2 was not.
  EXPECT_TRUE(downloader.isTerrainPending(4, 5, 7, 1));
  EXPECT_FALSE(downloader.isTerrainPending(4, 5, 7, 2));
  service.releaseHeld();
  ASSERT_TRUE(settles(missing));
  EXPECT_FALSE(isRegularFile(local(missing)));

  // Ids pack level << 20 | x << 10 | y: 7 << 20 | 3 << 10 | 5 = 7343109, and the missing tile at x
  // 4 gives 7344133.
  const int arrivedId = 7 << 20 | 3 << 10 | 5;
  const int missingId = 7 << 20 | 4 << 10 | 5;
  const std::vector<std::string> expected = {"29 " + std::to_string(arrivedId) + " 1",
                                             "29 " + std::to_string(missingId) + " 0"};
  EXPECT_EQ(recordedAtLeast(expected.size()), expected);
  // Still 1, because the second request's mask 1 did not ask for the hook.
  EXPECT_EQ(hookCalls.load(), 1);
}

}  // namespace
}  // namespace downloader_test
