/*
 * Runs the mapdata service executable as a child process. Given a root folder, it prints its port
 * and then its map-server URL, serves the folder's files over HTTP and exits with 0 on SIGTERM.
 * Missing or unknown arguments make it exit with 2, and a root folder that does not exist makes it
 * exit with 1.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/tools/standin/http_fetch.h"
#include "tests/tools/standin/program_process.h"
#include "tests/tools/standin/temp_folder.h"

namespace {

using standin::testing::ProgramProcess;

TEST(MapDataServiceCommand, PrintsItsPortAndServesTheTreeUntilTerminated) {
  standin::testing::TempFolder temp;
  temp.write("v1/version.txt", "20150413 23000\n");
  ProgramProcess process(MAPDATA_SERVICE_EXECUTABLE, {"--root", temp.path().string()});
  std::smatch match;
  const std::string portLine = process.readLine();
  // The port is taken from the first line and reused to build the expected URL and the fetch.
  ASSERT_TRUE(std::regex_match(portLine, match, std::regex(R"(port (\d+)\n)"))) << portLine;
  const std::string port = match[1];
  EXPECT_EQ(process.readLine(),
            "map-server http://127.0.0.1:" + port + "/vxemaps/versioned/full/\n");
  EXPECT_EQ(
      standin::testing::fetch("http://127.0.0.1:" + port + "/vxemaps/versioned/full/v1/version.txt")
          .body,
      "20150413 23000\n");
  EXPECT_EQ(process.stopWith(SIGTERM), 0);
}

TEST(MapDataServiceCommand, RefusesMissingOrUnknownArguments) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"--root"},
        std::vector<std::string>{"--port", "1"}, std::vector<std::string>{"--prefix", "/x/"}}) {
    ProgramProcess process(MAPDATA_SERVICE_EXECUTABLE, arguments);
    EXPECT_EQ(process.stopWith(0), 2);
  }
  ProgramProcess missing(MAPDATA_SERVICE_EXECUTABLE, {"--root", "/nonexistent/folder"});
  EXPECT_EQ(missing.stopWith(0), 1);
}

}  // namespace
