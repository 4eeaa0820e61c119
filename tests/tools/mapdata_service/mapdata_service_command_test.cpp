#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/tools/standin/http_fetch.h"
#include "tests/tools/standin/temp_folder.h"

extern char** environ;

namespace {

// Runs mapdata-service with its standard output on a pipe; kills it if the test ends
// early.
class ServiceProcess {
 public:
  explicit ServiceProcess(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), MAPDATA_SERVICE_EXECUTABLE);
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
      throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    output_ = fdopen(pipeEnds[0], "r");
    if (spawned != 0 || output_ == nullptr) {
      throw std::runtime_error("cannot start mapdata-service");
    }
  }

  ~ServiceProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    fclose(output_);
  }

  std::string readLine() {
    char line[512];
    return fgets(line, sizeof line, output_) != nullptr ? std::string(line) : std::string();
  }

  // The exit status after `signal` (0: none sent), or -1 when it did not exit normally.
  int stopWith(int signal) {
    if (signal != 0) {
      kill(pid_, signal);
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
};

TEST(MapDataServiceCommand, PrintsItsPortAndServesTheTreeUntilTerminated) {
  standin::testing::TempFolder temp;
  temp.write("v1/version.txt", "20150413 23000\n");
  ServiceProcess process({"--root", temp.path().string()});
  std::smatch match;
  const std::string portLine = process.readLine();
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
    ServiceProcess process(arguments);
    EXPECT_EQ(process.stopWith(0), 2);
  }
  ServiceProcess missing({"--root", "/nonexistent/folder"});
  EXPECT_EQ(missing.stopWith(0), 1);
}

}  // namespace
