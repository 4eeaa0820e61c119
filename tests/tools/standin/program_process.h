#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace standin::testing {

// A stand-in program run with its standard output on a pipe; killed if the test ends
// early.
class ProgramProcess {
 public:
  ProgramProcess(const std::string& executable, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), executable);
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
      throw std::runtime_error("cannot start " + executable);
    }
  }
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  ~ProgramProcess() {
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

  int exitStatus() { return stopWith(0); }

 private:
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
};

// The program's path on PATH, or empty.
inline std::string findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return {};
}

struct ProgramOutput {
  std::string text;
  int exitStatus = -1;
};

// Runs a program found on PATH to its end and gathers what it printed.
inline ProgramOutput runProgram(const std::string& name, std::vector<std::string> arguments) {
  ProgramProcess process(findProgram(name), std::move(arguments));
  ProgramOutput output;
  for (std::string line = process.readLine(); !line.empty(); line = process.readLine()) {
    output.text += line;
  }
  output.exitStatus = process.exitStatus();
  return output;
}

// The same for a program that must succeed: what it printed.
inline std::string runSucceeding(const std::string& name, std::vector<std::string> arguments) {
  const ProgramOutput output = runProgram(name, std::move(arguments));
  EXPECT_EQ(output.exitStatus, 0) << name;
  return output.text;
}

}  // namespace standin::testing
