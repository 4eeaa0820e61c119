/*
 * Tests how the FCD service names trip folders and part files, and runs the service executable end
 * to end. fcdTripFolderName percent-encodes a trip id into one path component, and fcdPartFileName
 * keeps only an allowed, not yet used file name and otherwise falls back to "part-<index>". The
 * command test starts the service, reads its port from the first stdout line, posts two packets
 * and stops it with SIGTERM. It then lists every file under the temp folder to show that nothing
 * landed outside the per-trip, per-chunk folders.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/HttpPost.h"
#include "tests/tools/standin/program_process.h"
#include "tests/tools/standin/temp_folder.h"
#include "tools/fcd_service/FcdPartFolder.h"

namespace {

using standin::FcdReceivedPacket;
using standin::fcdTripFolderName;
using standin::testing::ProgramProcess;
using tessara::HTTP::HttpPost;

std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FcdTripFolder, NamesEveryTripAndPartInsideItsFolder) {
  // Separators, backslash, space, '%', NUL and non-ASCII bytes are encoded as upper-case hex, and
  // a leading dot is encoded so "." and ".." cannot name a folder. An empty id becomes "%". The
  // result may be 200 characters at most: 201 'a' give "", and 67 slashes encode to 67 × 3 = 201
  // characters, also giving "".
  const std::vector<std::pair<std::string, std::string>> names = {
      {"2026-12-17T10:00:00+0100#0a9f", "2026-12-17T10:00:00+0100#0a9f"},
      {"../../etc", "%2E.%2F..%2Fetc"},
      {"..", "%2E."},
      {".", "%2E"},
      {"", "%"},
      {"a/b\\c d%", "a%2Fb%5Cc%20d%25"},
      {std::string("n\0l", 3), "n%00l"},
      {"\xff", "%FF"},
      {std::string(200, 'a'), std::string(200, 'a')},
      {std::string(201, 'a'), ""},
      {std::string(67, '/'), ""},
  };
  for (const auto& [tripId, folder] : names) {
    EXPECT_EQ(fcdTripFolderName(tripId), folder) << tripId;
  }

  // Part files keep the engine's five names, each once, and take no other.
  FcdReceivedPacket packet;
  // The second "positions.txt" is a duplicate, and "../positions.txt" and "" are not allowed
  // names, so those entries fall back to part-<index>.
  for (const char* fileName :
       {"init_trip.json", "positions.txt", "../positions.txt", "positions.txt", "", "images.bin"}) {
    packet.parts.push_back({"n", "t", fileName, "d"});
  }
  std::vector<std::string> written;
  for (std::size_t i = 0; i < packet.parts.size(); ++i) {
    written.push_back(standin::fcdPartFileName(packet, i));
  }
  EXPECT_EQ(written, (std::vector<std::string>{"init_trip.json", "positions.txt", "part-2",
                                               "part-3", "part-4", "images.bin"}));
}

void postPositions(const std::string& url) {
  // Sends a multipart post; the second part's "../../positions.txt" file name is not an allowed
  // name, so the service stores it as part-1.
  HttpPost post(true, HttpPost::kMultipart, "abrakadabra");
  const std::string positions = "43.7|7.4|1|0.000|5|0.00|0|0.00\n";
  post.addPart("application/json", "init trip JSON", "init_trip.json", "", 0);
  post.addPart("application/octet-stream", "positions", "../../positions.txt", positions.data(),
               positions.size());
  EXPECT_TRUE(post.send(url));
}

TEST(FcdServiceCommand, WritesEachAcceptedPacketsPartsUnderItsFolder) {
  tessara::HTTP::HttpManager::getInstance().setOnline(true);
  standin::testing::TempFolder temp;
  const std::filesystem::path out = temp.path() / "out";
  ProgramProcess process(FCD_SERVICE_EXECUTABLE, {"--out", out.string()});
  std::smatch match;
  const std::string portLine = process.readLine();
  // The service announces its listening port on its first stdout line and its full URL on the
  // second.
  ASSERT_TRUE(std::regex_match(portLine, match, std::regex(R"(port (\d+)\n)"))) << portLine;
  const std::string serverUrl = "http://127.0.0.1:" + std::string(match[1]) + "/tor";
  EXPECT_EQ(process.readLine(), "fcd-service " + serverUrl + "\n");

  // The engine's encoder leaves '/' as it is.
  const std::string collect = serverUrl + "/fcdCollector/collect/json/1.0/en/?appName=a&tripId=";
  // This trip id carries raw "../" and must still end up as one encoded folder under out.
  postPositions(collect + "../../escaped&chunkId=1001");
  // The percent-encoded trip id is decoded by the service, so the folder is named with the plain
  // ':', '+' and '#'.
  postPositions(collect + "2026-12-17T10%3A00%3A00%2B0100%23ab&chunkId=0");
  // Written before the answer: the engine's success means the parts are there.
  EXPECT_EQ(contents(out / "2026-12-17T10:00:00+0100#ab/0/part-1"),
            "43.7|7.4|1|0.000|5|0.00|0|0.00\n");
  // SIGTERM leads to a normal exit with status 0.
  EXPECT_EQ(process.stopWith(SIGTERM), 0);

  std::vector<std::string> files;
  // Walking the whole temp folder, not just out, shows that no file escaped it.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.path())) {
    if (entry.is_regular_file()) {
      files.push_back(std::filesystem::relative(entry.path(), temp.path()).string());
    }
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{
                       "out/%2E.%2F..%2Fescaped/1001/init_trip.json",
                       "out/%2E.%2F..%2Fescaped/1001/part-1",
                       "out/2026-12-17T10:00:00+0100#ab/0/init_trip.json",
                       "out/2026-12-17T10:00:00+0100#ab/0/part-1",
                   }));
}

TEST(FcdServiceCommand, RefusesMissingOrUnknownArguments) {
  // The argument sets are: nothing, --out without a value, --port without --out, a port above
  // 65535, and an unknown option; each must end with exit status 2.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"--out"},
        std::vector<std::string>{"--port", "1"},
        std::vector<std::string>{"--out", "x", "--port", "70000"},
        std::vector<std::string>{"--out", "x", "--root", "y"}}) {
    ProgramProcess process(FCD_SERVICE_EXECUTABLE, arguments);
    EXPECT_EQ(process.stopWith(0), 2);
  }
}

}  // namespace
