#include <gtest/gtest.h>
#include <signal.h>

#include <regex>

#include "tests/tools/standin/http_fetch.h"
#include "tests/tools/standin/program_process.h"
#include "tests/tools/standin/temp_folder.h"

namespace {

using standin::testing::ProgramProcess;

TEST(StandinCommand, ServesFolderOnReportedPortUntilTerminated) {
  standin::testing::TempFolder temp;
  temp.write("cities.json", "[{\"id\":1}]");
  for (const int signal : {SIGTERM, SIGINT}) {
    // Port 0 leaves the choice to the program; the actual port is read from its first output line.
    ProgramProcess process(STANDIN_EXECUTABLE, {"--root", temp.path().string(), "--port", "0"});
    const std::string line = process.readLine();
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, std::regex(R"(listening 127\.0\.0\.1:(\d+)\n)")))
        << line;
    const auto fetched =
        standin::testing::fetch("http://127.0.0.1:" + match[1].str() + "/cities.json");
    EXPECT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.body, "[{\"id\":1}]");
    EXPECT_EQ(process.stopWith(signal), 0);
  }
}

TEST(StandinCommand, RejectsBadArguments) {
  // Cases: no root; no root with a port; a missing value; a port above 65535; a negative port; an
  // unknown option.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--port", "0"},
      {"--root"},
      {"--root", "/tmp", "--port", "70000"},
      {"--root", "/tmp", "--port", "-1"},
      {"--root", "/tmp", "--bind", "0.0.0.0"},
  };
  for (const auto& arguments : cases) {
    ProgramProcess process(STANDIN_EXECUTABLE, arguments);
    // Nothing is printed before it exits.
    EXPECT_EQ(process.readLine(), "");
    // Signal 0 only checks the process; the exit status is what it chose itself.
    EXPECT_EQ(process.exitStatus(), 2);
  }
  // A root that does not exist is not a usage error and exits with 1, not 2.
  ProgramProcess missingRoot(STANDIN_EXECUTABLE, {"--root", "/nonexistent/standin/root"});
  EXPECT_EQ(missingRoot.exitStatus(), 1);
}

}  // namespace
