#include <gtest/gtest.h>

#include <filesystem>

#include "tests/tools/standin/http_fetch.h"
#include "tests/tools/standin/temp_folder.h"
#include "tools/standin/http_date.h"
#include "tools/standin/server.h"

namespace {

using standin::testing::fetch;
using standin::testing::FetchOptions;

constexpr std::size_t kMiB = 1024 * 1024;

class FolderServing : public ::testing::Test {
 protected:
  // Members are built in declaration order, not list order. So temp_ exists and the big file and
  // the secret are written before server_ is made; content_ is filled before bigFile_ writes it.
  FolderServing()
      : content_(standin::testing::patternBytes(kMiB)),
        bigFile_(temp_.write("root/big.bin", content_)),
        secret_(temp_.write("secret.txt", "the secret")),
        server_(standin::Options{.root = temp_.path() / "root"}) {
    // These files are written after the server is built, and the tests still find them, so files
    // are looked up when each request comes in.
    temp_.write("root/data/cities.json", "[]");
    temp_.write("root/empty.txt", "");
  }

  std::string url(const std::string& path) const { return server_.baseUrl() + path; }

  standin::testing::TempFolder temp_;
  std::string content_;
  std::filesystem::path bigFile_;
  std::filesystem::path secret_;
  standin::Server server_;
};

TEST_F(FolderServing, ServesFileAndRangeFromMiddleAndRecordsBoth) {
  const auto whole = fetch(url("/big.bin"));
  ASSERT_EQ(whole.result, CURLE_OK);
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.header("Content-Length"), std::to_string(kMiB));
  // EXPECT_TRUE on the comparison keeps a failure from printing megabyte bodies.
  EXPECT_TRUE(whole.body == content_);

  // 524288 + 3 = 524291, so the expected Content-Range is bytes 524291-1048575/1048576, and the
  // body is 524285 bytes.
  const std::size_t middle = kMiB / 2 + 3;
  const auto rest =
      fetch(url("/big.bin"), {.headers = {"Range: bytes=" + std::to_string(middle) + "-"}});
  ASSERT_EQ(rest.result, CURLE_OK);
  EXPECT_EQ(rest.status, 206);
  EXPECT_EQ(rest.header("Content-Range"), "bytes " + std::to_string(middle) + "-" +
                                              std::to_string(kMiB - 1) + "/" +
                                              std::to_string(kMiB));
  EXPECT_EQ(rest.body.size(), kMiB - middle);
  EXPECT_TRUE(rest.body == content_.substr(middle));

  const auto recorded = server_.requests();
  ASSERT_EQ(recorded.size(), 2u);
  for (const auto& request : recorded) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/big.bin");
    EXPECT_EQ(request.query, "");
  }
  EXPECT_FALSE(recorded[0].header("Range").has_value());
  // Header lookup ignores case: the request sent "Range" and is found as "range".
  EXPECT_EQ(recorded[1].header("range"), "bytes=" + std::to_string(middle) + "-");
  EXPECT_EQ(server_.hits("/big.bin"), 2u);
  // hits takes a glob path and an optional method.
  EXPECT_EQ(server_.hits("/*.bin", "GET"), 2u);
  EXPECT_EQ(server_.hits("/big.bin", "HEAD"), 0u);
}

TEST_F(FolderServing, RangeVariants) {
  struct Case {
    std::string range;
    long status;
    std::string contentRange;
    std::string body;
  };
  // A start equal to the size gets 416 with a short text body. Two ranges get the whole file with
  // 200 and no Content-Range, so header() gives an empty string.
  const Case cases[] = {
      {"bytes=0-0", 206, "bytes 0-0/1048576", content_.substr(0, 1)},
      {"bytes=-10", 206, "bytes 1048566-1048575/1048576", content_.substr(kMiB - 10)},
      {"bytes=1048576-", 416, "bytes */1048576", "Range Not Satisfiable\n"},
      {"bytes=0-1,5-6", 200, "", content_},
  };
  for (const Case& c : cases) {
    const auto fetched = fetch(url("/big.bin"), {.headers = {"Range: " + c.range}});
    ASSERT_EQ(fetched.result, CURLE_OK) << c.range;
    EXPECT_EQ(fetched.status, c.status) << c.range;
    EXPECT_EQ(fetched.header("Content-Range"), c.contentRange) << c.range;
    EXPECT_TRUE(fetched.body == c.body) << c.range;
  }
}

TEST_F(FolderServing, HeadGivesLengthAndDateWithoutBody) {
  const auto head = fetch(url("/big.bin"), {.method = "HEAD"});
  ASSERT_EQ(head.result, CURLE_OK);
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.header("Content-Length"), std::to_string(kMiB));
  EXPECT_EQ(head.header("Accept-Ranges"), "bytes");
  // Last-Modified must read back through parseHttpDate.
  EXPECT_TRUE(standin::parseHttpDate(head.header("Last-Modified")).has_value());
  EXPECT_TRUE(head.body.empty());
  EXPECT_EQ(server_.hits("/big.bin", "HEAD"), 1u);
}

TEST_F(FolderServing, IfModifiedSinceAnswersNotModifiedUnlessFileIsNewer) {
  const auto lastModified = fetch(url("/data/cities.json"), {.method = "HEAD"});
  const auto modified = standin::parseHttpDate(lastModified.header("Last-Modified"));
  ASSERT_TRUE(modified.has_value());
  struct Case {
    std::string since;
    long status;
  };
  // A date equal to or later than the file's gets 304; an earlier one gets 200; an unparsable one
  // is ignored. Both 304 and HEAD answers have empty bodies.
  const Case cases[] = {
      {standin::formatHttpDate(*modified), 304},
      {standin::formatHttpDate(*modified + 3600), 304},
      {standin::formatHttpDate(*modified - 3600), 200},
      {"not a date", 200},
  };
  for (const Case& c : cases) {
    for (const char* method : {"GET", "HEAD"}) {
      const auto fetched = fetch(url("/data/cities.json"),
                                 {.method = method, .headers = {"If-Modified-Since: " + c.since}});
      ASSERT_EQ(fetched.result, CURLE_OK) << c.since;
      EXPECT_EQ(fetched.status, c.status) << method << " " << c.since;
      if (c.status == 304 || std::string(method) == "HEAD") {
        EXPECT_TRUE(fetched.body.empty());
      } else {
        EXPECT_EQ(fetched.body, "[]");
      }
    }
  }
}

TEST_F(FolderServing, RefusesPathsThatLeaveTheFolder) {
  // A link inside root points back to the folder that holds the secret. Reading the secret through
  // it must be refused as well.
  std::filesystem::create_directory_symlink(temp_.path(), temp_.path() / "root" / "link");
  const std::string absolute = secret_.string();
  // Escapes by .., encoded dots and slashes in either case, a backslash, and an absolute path. All
  // get 403, not 404, and the secret never appears in a body.
  const std::string targets[] = {
      "/../secret.txt",
      "/%2e%2e/secret.txt",
      "/%2E%2E%2Fsecret.txt",
      "/data/..%2f..%2fsecret.txt",
      "/data/../../secret.txt",
      "/" + absolute,
      "/%2F" + absolute.substr(1),
      "/..%5csecret.txt",
      "/link/secret.txt",
  };
  for (const std::string& target : targets) {
    const auto fetched = fetch(url(target));
    ASSERT_EQ(fetched.result, CURLE_OK) << target;
    EXPECT_EQ(fetched.status, 403) << target;
    EXPECT_EQ(fetched.body.find("the secret"), std::string::npos) << target;
  }
}

TEST_F(FolderServing, MissingFilesMethodsAndEmptyFiles) {
  EXPECT_EQ(fetch(url("/missing.json")).status, 404);
  // A folder, and root itself, give 404 rather than a listing.
  EXPECT_EQ(fetch(url("/data")).status, 404);
  EXPECT_EQ(fetch(url("/")).status, 404);
  const auto post = fetch(url("/big.bin"), {.method = "POST", .body = "x"});
  EXPECT_EQ(post.status, 405);
  EXPECT_EQ(post.header("Allow"), "GET, HEAD");

  const auto empty = fetch(url("/empty.txt"));
  ASSERT_EQ(empty.result, CURLE_OK);
  EXPECT_EQ(empty.status, 200);
  EXPECT_EQ(empty.header("Content-Length"), "0");
  EXPECT_TRUE(empty.body.empty());
  // On an empty file any range is unsatisfiable, which matches the size-0 cases of resolveRange.
  EXPECT_EQ(fetch(url("/empty.txt"), {.headers = {"Range: bytes=0-"}}).status, 416);
}

TEST_F(FolderServing, ClientHangingUpMidFileLeavesServerServing) {
  for (int i = 0; i < 3; ++i) {
    // The client quits after its first write, so curl reports CURLE_WRITE_ERROR. Three such
    // hang-ups must not stop the full fetch that follows.
    const auto aborted = fetch(url("/big.bin"), {.abortAfterBytes = 1});
    EXPECT_EQ(aborted.result, CURLE_WRITE_ERROR);
    EXPECT_LT(aborted.body.size(), kMiB);
  }
  const auto whole = fetch(url("/big.bin"));
  EXPECT_EQ(whole.result, CURLE_OK);
  EXPECT_TRUE(whole.body == content_);
}

TEST_F(FolderServing, ContentTypeFollowsSuffix) {
  EXPECT_EQ(fetch(url("/data/cities.json")).header("Content-Type"), "application/json");
  EXPECT_EQ(fetch(url("/big.bin")).header("Content-Type"), "application/octet-stream");
}

TEST(FolderUnderPrefix, ServesOnlyBelowThePrefixWithTheFixedType) {
  standin::testing::TempFolder temp;
  temp.write("v1/list.json", "[1]");
  standin::Server server(standin::Options{.root = temp.path(),
                                          .rootPrefix = "/maps/full/",
                                          .fileContentType = "application/octet-stream"});
  // The query is ignored when finding the file.
  const auto served = fetch(server.baseUrl() + "/maps/full/v1/list.json?key=1");
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.body, "[1]");
  EXPECT_EQ(served.header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(fetch(server.baseUrl() + "/v1/list.json").status, 404);
  EXPECT_EQ(fetch(server.baseUrl() + "/maps/v1/list.json").status, 404);
  EXPECT_EQ(fetch(server.baseUrl() + "/maps/full/").status, 404);
  // Relative to root this is ../full/v1/list.json. It leaves the folder even though it would land
  // back inside the same tree, so it is refused.
  EXPECT_EQ(fetch(server.baseUrl() + "/maps/full/%2e%2e/full/v1/list.json").status, 403);
  EXPECT_THROW(standin::Server(standin::Options{.root = temp.path(), .rootPrefix = "/maps"}),
               std::invalid_argument);
}

TEST(FolderUnderPrefix, FileRuleDeliversTheStoredBytesAsScripted) {
  standin::testing::TempFolder temp;
  const std::string content = standin::testing::patternBytes(10000);
  temp.write("tiles/7.bin", content);
  standin::Server server(standin::Options{.root = temp.path()});
  standin::Rule cut = standin::Rule::file();
  cut.dropAfter = 100;
  cut.headers.emplace_back("Content-Encoding", "gzip");
  // The first GET gets the cut rule and the second the plain file rule.
  server.on("GET", "/tiles/*.bin").next(1, cut).next(1, standin::Rule::file());

  const auto first = fetch(server.baseUrl() + "/tiles/7.bin");
  // The headers announce all 10000 bytes but only 100 arrive, so curl reports a partial file. The
  // extra Content-Encoding header is sent as given.
  EXPECT_EQ(first.result, CURLE_PARTIAL_FILE);
  EXPECT_EQ(first.header("Content-Length"), "10000");
  EXPECT_EQ(first.header("Content-Encoding"), "gzip");
  EXPECT_TRUE(first.body == content.substr(0, 100));
  const auto second = fetch(server.baseUrl() + "/tiles/7.bin");
  EXPECT_TRUE(second.body == content);
  EXPECT_EQ(second.header("Content-Type"), "application/octet-stream");
  // A file rule for a file that is not there still answers 404.
  server.on("GET", "/tiles/*.bin").always(standin::Rule::file());
  EXPECT_EQ(fetch(server.baseUrl() + "/tiles/8.bin").status, 404);
}

}  // namespace
