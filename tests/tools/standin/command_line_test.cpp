#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <regex>

#include "tests/tools/standin/http_fetch.h"
#include "tests/tools/standin/temp_folder.h"

extern char** environ;

namespace {

// The standin program, run with its standard output on a pipe.
class StandinProcess {
 public:
  explicit StandinProcess(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), STANDIN_EXECUTABLE);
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
      throw std::runtime_error("cannot start standin");
    }
  }

  ~StandinProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    fclose(output_);
  }

  std::string readLine() {
    char line[256];
    return fgets(line, sizeof line, output_) != nullptr ? std::string(line) : std::string();
  }

  // The exit status after `signal`, or -1 when it did not exit normally.
  int stopWith(int signal) {
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  int exitStatus() { return stopWith(0); }

 private:
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
};

TEST(StandinCommand, ServesFolderOnReportedPortUntilTerminated) {
  standin::testing::TempFolder temp;
  temp.write("cities.json", "[{\"id\":1}]");
  for (const int signal : {SIGTERM, SIGINT}) {
    StandinProcess process({"--root", temp.path().string(), "--port", "0"});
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
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--port", "0"},
      {"--root"},
      {"--root", "/tmp", "--port", "70000"},
      {"--root", "/tmp", "--port", "-1"},
      {"--root", "/tmp", "--bind", "0.0.0.0"},
  };
  for (const auto& arguments : cases) {
    StandinProcess process(arguments);
    EXPECT_EQ(process.readLine(), "");
    // Signal 0 only checks the process; the exit status is what it chose itself.
    EXPECT_EQ(process.exitStatus(), 2);
  }
  StandinProcess missingRoot({"--root", "/nonexistent/standin/root"});
  EXPECT_EQ(missingRoot.exitStatus(), 1);
}

}  // namespace
