#include "tools/mapdata_service/MapDataService.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "tests/tools/mapdata_service/raw_exchange.h"
#include "tests/tools/standin/http_fetch.h"
#include "tests/tools/standin/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using standin::MapDataScript;
using standin::MapDataService;
using standin::testing::fetch;
using standin::testing::FetchOptions;
using standin::testing::Fetched;

constexpr const char* kTile = "v1/20150413/cache/1234.rng";

// Inflates a gzip stream in 4096-byte steps; 16 + MAX_WBITS selects the gzip wrapper. Anything
// short of a complete stream, including bytes that are cut off or are not gzip at all, yields
// "<not gzip>".
std::string gunzip(const std::string& gzip) {
  z_stream stream{};
  inflateInit2(&stream, 16 + MAX_WBITS);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
  stream.avail_in = static_cast<uInt>(gzip.size());
  std::string out;
  char buffer[4096];
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    // Appends what this step produced. The loop ends on Z_STREAM_END or on any error code.
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  return result == Z_STREAM_END ? out : "<not gzip>";
}

class MapDataServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 5000 bytes, a size that the range cases and header checks below rely on.
    tile_ = standin::testing::patternBytes(5000);
    service_.putFile(kTile, tile_);
    service_.start();
  }

  std::string url(const std::string& relative) const { return service_.mapServerUrl() + relative; }

  std::string tile_;
  MapDataService service_;
};

TEST_F(MapDataServiceTest, ServesStoredBytesUnderThePrefixToGetHeadAndHttp10) {
  EXPECT_EQ(service_.mapServerUrl(),
            "http://127.0.0.1:" + std::to_string(service_.port()) + "/vxemaps/versioned/full/");
  // The query does not take part in the lookup, and gzip offered is not used.
  const auto got =
      fetch(url(kTile) + "?appName=Demo&x=1", FetchOptions{.headers = {"Accept-Encoding: gzip"}});
  EXPECT_EQ(got.status, 200);
  EXPECT_TRUE(got.body == tile_);
  EXPECT_EQ(got.header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(got.header("Content-Encoding"), "");

  // HEAD reports the full length but sends no body.
  const auto head = fetch(url(kTile), FetchOptions{.method = "HEAD"});
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.header("Content-Length"), "5000");
  EXPECT_TRUE(head.body.empty());

  // A hand-written HTTP/1.0 request, carrying a query and offering gzip, must still get the stored
  // bytes after the blank line that ends the headers.
  const std::string answer = standin::testing::rawExchange(
      service_.port(), "GET /vxemaps/versioned/full/" + std::string(kTile) +
                           "?appName=Demo HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                           "Accept-Encoding: gzip\r\n\r\n");
  const std::size_t headEnd = answer.find("\r\n\r\n");
  ASSERT_NE(headEnd, std::string::npos);
  EXPECT_EQ(answer.substr(0, answer.find(' ')).rfind("HTTP/1.", 0), 0u);
  EXPECT_NE(answer.find(" 200 "), std::string::npos);
  EXPECT_TRUE(answer.substr(headEnd + 4) == tile_);

  // A missing file under the prefix gives 404, and so does a stored file asked for without the
  // prefix.
  EXPECT_EQ(fetch(service_.mapServerUrl() + "v1/missing.rng").status, 404);
  EXPECT_EQ(fetch("http://127.0.0.1:" + std::to_string(service_.port()) + "/" + kTile).status, 404);
}

TEST_F(MapDataServiceTest, RecordsEveryRequestInOrderWithQueryAndRange) {
  fetch(url(kTile) + "?appName=Demo");
  fetch(url(kTile), FetchOptions{.headers = {"Range: bytes=10-"}});
  fetch(url("v1/version.txt"), FetchOptions{.method = "HEAD"});
  // Waits until three requests under v1 have been recorded, so that the record list is complete
  // before it is read.
  ASSERT_TRUE(service_.waitForHits("v1/**", 3, 10s));

  const auto records = service_.requests();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].method, "GET");
  // target joins the path and the query back into the request target.
  EXPECT_EQ(MapDataService::target(records[0]),
            "/vxemaps/versioned/full/" + std::string(kTile) + "?appName=Demo");
  EXPECT_EQ(records[0].query, "appName=Demo");
  EXPECT_FALSE(records[0].header("Range").has_value());
  EXPECT_EQ(records[1].header("Range").value_or(""), "bytes=10-");
  EXPECT_EQ(records[2].method, "HEAD");
  EXPECT_EQ(records[2].path, "/vxemaps/versioned/full/v1/version.txt");
  // hits counts by path or glob and, when one is given, by method. The HEAD request on version.txt
  // therefore does not count as a GET.
  EXPECT_EQ(service_.hits(kTile), 2u);
  EXPECT_EQ(service_.hits("v1/*/cache/*.rng", "GET"), 2u);
  EXPECT_EQ(service_.hits("v1/version.txt", "GET"), 0u);
  // Nothing asked for v1/other, so the wait gives up after 20 ms.
  EXPECT_FALSE(service_.waitForHits("v1/other", 1, 20ms));
}

TEST_F(MapDataServiceTest, RangesGivePartialContentOrUnsatisfiable) {
  struct Case {
    std::string range;
    long status;
    std::string contentRange;
    std::size_t first;
    std::size_t length;
  };
  const std::vector<Case> cases = {
      {"bytes=0-99", 206, "bytes 0-99/5000", 0, 100},
      {"bytes=4990-", 206, "bytes 4990-4999/5000", 4990, 10},
      {"bytes=4000-9999", 206, "bytes 4000-4999/5000", 4000, 1000},
      {"bytes=4999-4999", 206, "bytes 4999-4999/5000", 4999, 1},
      {"bytes=5000-", 416, "bytes */5000", 0, 0},
      {"bytes=7000-8000", 416, "bytes */5000", 0, 0},
  };
  for (const Case& c : cases) {
    const auto got = fetch(url(kTile), FetchOptions{.headers = {"Range: " + c.range}});
    EXPECT_EQ(got.status, c.status) << c.range;
    EXPECT_EQ(got.header("Content-Range"), c.contentRange) << c.range;
    if (c.status == 206) {
      EXPECT_TRUE(got.body == tile_.substr(c.first, c.length)) << c.range;
    }
  }
}

TEST_F(MapDataServiceTest, ScriptsAnswerByPathOrGlobAndRunOut) {
  service_.putFile("v1/20150413/cache/7.rng", "seven");
  // kTile fails twice with 503 and then serves its stored bytes. The 7.rng script runs once, while
  // the meta glob has no count and fails every time.
  service_.failThenServe(kTile, 2, 503);
  service_.script("v1/*/cache/7.rng", MapDataScript::failure(404), 1);
  service_.script("v1/*/meta/*.gz", MapDataScript::failure(500));

  std::vector<long> statuses;
  for (int i = 0; i < 3; ++i) {
    statuses.push_back(fetch(url(kTile)).status);
  }
  EXPECT_EQ(statuses, (std::vector<long>{503, 503, 200}));
  EXPECT_EQ(fetch(url("v1/20150413/cache/7.rng")).status, 404);
  EXPECT_EQ(fetch(url("v1/20150413/cache/7.rng")).body, "seven");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(fetch(url("v1/20150413/meta/roads.gz")).status, 500);
  }
  // meta/version.txt matches no script and is not stored, so it gives 404.
  EXPECT_EQ(fetch(url("v1/20150413/meta/version.txt")).status, 404);
}

TEST_F(MapDataServiceTest, ReplacedBodiesAndEncodingHeaderGoOutAsScripted) {
  // The four scripts on kTile queue up and each is used once, in the order given: an empty body,
  // seeded garbage, "abc" labelled gzip, and the stored file labelled gzip.
  service_.script(kTile, MapDataScript::empty(), 1);
  service_.script(kTile, MapDataScript::garbage(300, 7), 1);
  service_.script(kTile, MapDataScript::bytes("abc").withGzipEncoding(), 1);
  service_.script(kTile, MapDataScript().withGzipEncoding(), 1);
  service_.script("v1/bomb.gz", MapDataScript::gzipBomb(8 * 1024 * 1024));

  const auto empty = fetch(url(kTile));
  EXPECT_EQ(empty.status, 200);
  EXPECT_EQ(empty.header("Content-Length"), "0");
  const auto garbage = fetch(url(kTile));
  // Garbage is reproducible from its seed: the same size and seed give the same bytes, and another
  // seed gives different ones.
  EXPECT_TRUE(garbage.body == *MapDataScript::garbage(300, 7).body);
  EXPECT_NE(garbage.body, *MapDataScript::garbage(300, 8).body);
  const auto labelled = fetch(url(kTile));
  EXPECT_EQ(labelled.body, "abc");
  EXPECT_EQ(labelled.header("Content-Encoding"), "gzip");
  const auto labelledFile = fetch(url(kTile));
  // The gzip label does not change the bytes, so the stored file comes back exactly as stored.
  EXPECT_TRUE(labelledFile.body == tile_);
  EXPECT_EQ(labelledFile.header("Content-Encoding"), "gzip");
  // Once the four scripts are used up, the stored file is served plainly.
  EXPECT_TRUE(fetch(url(kTile)).body == tile_);

  const auto bomb = fetch(url("v1/bomb.gz"));
  EXPECT_EQ(bomb.status, 200);
  // The bomb is small on the wire but inflates to 8 * 1024 * 1024 = 8388608 bytes.
  EXPECT_LT(bomb.body.size(), 100000u);
  EXPECT_EQ(gunzip(bomb.body).size(), 8u * 1024 * 1024);
}

TEST_F(MapDataServiceTest, CutStalledAndHeldAnswers) {
  // The answer announces the full 5000 bytes but closes after 1000, so the client reports a
  // partial file.
  service_.script(kTile, MapDataScript().closeAfter(1000), 1);
  const auto cut = fetch(url(kTile));
  EXPECT_EQ(cut.result, CURLE_PARTIAL_FILE);
  EXPECT_EQ(cut.header("Content-Length"), "5000");
  EXPECT_TRUE(cut.body == tile_.substr(0, 1000));

  // A client with a short time-out gives up on each stall; the stored bytes come whole
  // once the script has run out.
  service_.script(kTile, MapDataScript().stallBefore(5s), 1);
  service_.script(kTile, MapDataScript().stallAfter(2000, 5s), 1);
  // A stall before the headers leaves status 0, while a stall after 2000 bytes leaves status 200
  // with those bytes received.
  const auto beforeHeaders = fetch(url(kTile), FetchOptions{.timeout = 300ms});
  EXPECT_EQ(beforeHeaders.result, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(beforeHeaders.status, 0);
  const auto inBody = fetch(url(kTile), FetchOptions{.timeout = 300ms});
  EXPECT_EQ(inBody.result, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(inBody.status, 200);
  EXPECT_TRUE(inBody.body == tile_.substr(0, 2000));

  service_.script("v1/version.txt", MapDataScript::bytes("20160101 100\n").held(), 1);
  // The fetch runs on another thread because a held answer blocks until releaseHeld. waitForHeld
  // confirms the request has arrived before the test checks that it is still pending.
  auto held = std::async(std::launch::async, [&] { return fetch(url("v1/version.txt")); });
  ASSERT_TRUE(service_.waitForHeld(1, 10s));
  EXPECT_EQ(held.wait_for(50ms), std::future_status::timeout);
  service_.releaseHeld();
  EXPECT_EQ(held.get().body, "20160101 100\n");
}

TEST(MapDataServiceContent, MetaFilesAndListAreServedInTheirWireForms) {
  MapDataService service;
  service.putVersionList("20150413 23000 http://127.0.0.1:1/ a b c d e f\n");
  service.putMetaFiles(20150413);
  // Scripts given before start apply once it runs.
  service.script("v1/20150413/meta/pois.gz", MapDataScript::failure(503), 1);
  service.start();
  const std::string meta = service.mapServerUrl() + "v1/20150413/meta/";

  EXPECT_EQ(fetch(service.mapServerUrl() + "v1/version.txt").body,
            "20150413 23000 http://127.0.0.1:1/ a b c d e f\n");
  EXPECT_EQ(fetch(meta + "pois.gz").status, 503);
  // Each gzipped meta file must inflate to the bytes that metaFileBytes gives for that version and
  // name.
  for (const char* name : MapDataService::kGzippedMetaFiles) {
    const auto got = fetch(meta + name + ".gz");
    EXPECT_EQ(got.status, 200) << name;
    EXPECT_EQ(gunzip(got.body), MapDataService::metaFileBytes(20150413, name)) << name;
  }
  EXPECT_EQ(fetch(meta + "version.txt").body,
            MapDataService::metaFileBytes(20150413, "version.txt"));
  // Meta file bytes depend on the version they are made for.
  EXPECT_NE(MapDataService::metaFileBytes(20150413, "roads"),
            MapDataService::metaFileBytes(20160101, "roads"));
  const std::filesystem::path root = service.root();
  service.stop();
  // The request record stays readable after stop, and its count covers every fetch above,
  // including the one that failed.
  EXPECT_EQ(service.requests().size(), 9u);
  // A stopped service cannot be started again, and its root folder is left on disk.
  EXPECT_THROW(service.start(), std::runtime_error);
  EXPECT_TRUE(std::filesystem::exists(root));
}

TEST(MapDataServiceContent, GivenFolderAndPrefixAreServedAndKept) {
  standin::testing::TempFolder temp;
  temp.write("v1/version.txt", "list");
  {
    // A service given a folder serves that folder under the given prefix.
    MapDataService service(temp.path(), "/full/");
    service.start();
    EXPECT_EQ(service.mapServerUrl(),
              "http://127.0.0.1:" + std::to_string(service.port()) + "/full/");
    EXPECT_EQ(fetch(service.mapServerUrl() + "v1/version.txt").body, "list");
  }
  // The given folder and its files survive the service's destruction.
  EXPECT_TRUE(std::filesystem::exists(temp.path() / "v1/version.txt"));
  // A prefix without its slashes, such as "full", is refused at construction.
  EXPECT_THROW(MapDataService(temp.path(), "full"), std::invalid_argument);
}

}  // namespace

namespace {

// Resumed downloads keep a validator of what they began with: a range is only served for
// the same version of the file, and a file that was replaced comes whole.
TEST_F(MapDataServiceTest, EntityTagsAndIfRangeServeARangeOnlyOfTheSameVersion) {
  // The first plain answer must carry both an ETag and a Last-Modified header.
  const Fetched first = fetch(url(kTile));
  const std::string tag = first.header("ETag");
  ASSERT_FALSE(tag.empty());
  EXPECT_FALSE(first.header("Last-Modified").empty());

  FetchOptions ranged;
  // If-Range with the current ETag, or with the Last-Modified value, gets the range as 206.
  ranged.headers = {"Range: bytes=1000-", "If-Range: " + tag};
  Fetched part = fetch(url(kTile), ranged);
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.body, tile_.substr(1000));
  ranged.headers = {"Range: bytes=1000-", "If-Range: " + first.header("Last-Modified")};
  EXPECT_EQ(fetch(url(kTile), ranged).status, 206);

  // Replacing the file changes its ETag. The old tag in If-Range then gets a 200 with the whole
  // new file.
  service_.putFile(kTile, std::string(5000, 'n'));
  const std::string newTag = fetch(url(kTile)).header("ETag");
  EXPECT_NE(newTag, tag);
  ranged.headers = {"Range: bytes=1000-", "If-Range: " + tag};
  const Fetched stale = fetch(url(kTile), ranged);
  EXPECT_EQ(stale.status, 200);
  EXPECT_EQ(stale.body, std::string(5000, 'n'));

  // A scripted answer that serves the stored file carries its validators too.
  service_.script(kTile, MapDataScript().closeAfter(10), 1);
  EXPECT_EQ(fetch(url(kTile)).header("ETag"), newTag);
}

TEST_F(MapDataServiceTest, RedirectHeaderAndChunkedScripts) {
  // A redirect script answers with the given status and Location header.
  service_.script(kTile, MapDataScript::redirect("http://elsewhere.invalid/x", 301), 1);
  const Fetched moved = fetch(url(kTile));
  EXPECT_EQ(moved.status, 301);
  EXPECT_EQ(moved.header("Location"), "http://elsewhere.invalid/x");

  // header adds or replaces one header on an answer that otherwise serves the stored file.
  service_.script(kTile, MapDataScript().header("Content-Range", "bytes 7-9/10"), 1);
  EXPECT_EQ(fetch(url(kTile)).header("Content-Range"), "bytes 7-9/10");

  // A chunked answer has no Content-Length and still delivers the whole file.
  service_.script(kTile, MapDataScript().chunked(), 1);
  const Fetched chunked = fetch(url(kTile));
  EXPECT_EQ(chunked.header("Transfer-Encoding"), "chunked");
  EXPECT_EQ(chunked.header("Content-Length"), "");
  EXPECT_EQ(chunked.body, tile_);

  // A ranged script drops within the range a resumed download asked for.
  service_.script(kTile, MapDataScript().ranged().closeAfter(100), 1);
  FetchOptions ranged;
  ranged.headers = {"Range: bytes=1000-"};
  // closeAfter counts from the start of the range: the 206 announces 1000-4999, but only bytes
  // 1000 to 1099 arrive.
  const Fetched cut = fetch(url(kTile), ranged);
  EXPECT_EQ(cut.status, 206);
  EXPECT_EQ(cut.header("Content-Range"), "bytes 1000-4999/5000");
  EXPECT_EQ(cut.body, tile_.substr(1000, 100));
}

}  // namespace
