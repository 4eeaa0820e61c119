/*
 * Starts the traffic service program as a child process over a temporary tree and checks what it
 * prints at startup, one tile it serves, and its exit codes. The first line gives the port. The
 * next two lines give the flow and incident URLs built on that port.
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

TEST(TrafficServiceCommand, PrintsItsAddressesAndServesTheTreeUntilTerminated) {
  standin::testing::TempFolder temp;
  temp.write("a/timestamp", "100\n");
  temp.write("a/VxIncidents/20/7", "answer bytes");
  ProgramProcess process(TRAFFIC_SERVICE_EXECUTABLE, {"--root", temp.path().string()});
  std::smatch match;
  const std::string portLine = process.readLine();
  // The port is not fixed, so it is parsed from the first line and used to build every later URL.
  ASSERT_TRUE(std::regex_match(portLine, match, std::regex(R"(port (\d+)\n)"))) << portLine;
  const std::string base = "http://127.0.0.1:" + std::string(match[1]);
  EXPECT_EQ(process.readLine(), "traffic-service " + base + "/Traffic/2.0/VxTraffic/\n");
  EXPECT_EQ(process.readLine(), "incidents-server " + base + "/Traffic/2.0/VxIncidents/\n");
  // This request is answered from the file a/VxIncidents/20/7 written above.
  EXPECT_EQ(standin::testing::fetch(base + "/Traffic/2.0/VxIncidents/20/7/0/0/").body,
            "answer bytes");
  // Terminating with SIGTERM must end the service with status 0.
  EXPECT_EQ(process.stopWith(SIGTERM), 0);
}

TEST(TrafficServiceCommand, RefusesMissingOrUnknownArgumentsAndAMissingTree) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"--root"},
        std::vector<std::string>{"--port", "1"}}) {
    ProgramProcess process(TRAFFIC_SERVICE_EXECUTABLE, arguments);
    // Empty arguments, --root with no value, and the unknown --port option must each exit with 2.
    EXPECT_EQ(process.stopWith(0), 2);
  }
  ProgramProcess missing(TRAFFIC_SERVICE_EXECUTABLE, {"--root", "/nonexistent/folder"});
  // A --root folder that does not exist must exit with 1.
  EXPECT_EQ(missing.stopWith(0), 1);
}

}  // namespace
