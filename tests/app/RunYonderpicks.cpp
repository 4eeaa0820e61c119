/*
 * Spawns the built demo executable as a child with a filtered copy of this process's environment
 * and its standard output and error sent to two files in `folder`. It waits for the child to end
 * and returns its exit status with both files' contents. YonderpicksRunTest gives each test such a
 * folder: it is named by suite, process id and test name, emptied in SetUp and removed in
 * TearDown.
 */
#include "tests/app/RunYonderpicks.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

Finished runYonderpicks(const std::vector<std::string>& arguments,
                        const std::filesystem::path& folder, const std::string& home) {
  std::vector<std::string> environment;
  // Every inherited variable passes through except YPK_HOME and the two display variables; 9, 8
  // and 16 are the lengths of those names with their "=".
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // Runs see no display: the window tests start their own.
    if (std::strncmp(*entry, "YPK_HOME=", 9) != 0 && std::strncmp(*entry, "DISPLAY=", 8) != 0 &&
        std::strncmp(*entry, "WAYLAND_DISPLAY=", 16) != 0) {
      environment.emplace_back(*entry);
    }
  }
  // An empty `home` leaves the child with no YPK_HOME at all, not an empty one.
  if (!home.empty()) {
    environment.push_back("YPK_HOME=" + home);
  }
  std::vector<char*> environmentPointers;
  for (auto& entry : environment) {
    // These pointers stay valid only because `environment` is not resized after this loop; the
    // array must end with a null pointer.
    environmentPointers.push_back(entry.data());
  }
  environmentPointers.push_back(nullptr);

  // The executable path is both argv[0] and the program posix_spawn starts, so no PATH search is
  // involved.
  std::vector<std::string> argumentTexts = {YPK_DEMO_EXECUTABLE};
  argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argumentPointers;
  for (auto& argument : argumentTexts) {
    argumentPointers.push_back(argument.data());
  }
  argumentPointers.push_back(nullptr);

  const auto outPath = folder / "stdout.txt";
  const auto errPath = folder / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both files are truncated on each run, so a second run in the same folder replaces the first
  // run's output.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t child = 0;
  Finished finished;
  const int spawned = posix_spawn(&child, argumentPointers[0], &actions, nullptr,
                                  argumentPointers.data(), environmentPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  // A failed spawn leaves status at -1, `out` empty and the system's message in `err`.
  if (spawned != 0) {
    finished.err = std::strerror(spawned);
    return finished;
  }
  int status = 0;
  // A wait interrupted by a signal is retried rather than treated as the child's end.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal reports -1, not the signal number.
  finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  finished.out = readFile(outPath);
  finished.err = readFile(errPath);
  return finished;
}

void YonderpicksRunTest::SetUp() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // The process id in the name keeps concurrent test processes apart; removing first clears what
  // an earlier run of the same name left.
  folder_ = std::filesystem::temp_directory_path() /
            ("yonderpicks-" + std::string(test->test_suite_name()) + "-" +
             std::to_string(::getpid()) + "-" + test->name());
  std::filesystem::remove_all(folder_);
  std::filesystem::create_directories(folder_);
}

void YonderpicksRunTest::TearDown() {
  std::filesystem::remove_all(folder_);
}
