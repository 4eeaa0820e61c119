#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// How a run of the built executable ended, with what it printed.
struct Finished {
  int status = -1;
  std::string out;
  std::string err;
};

std::string readFile(const std::filesystem::path& path);

// Runs the built executable with the test's environment, YPK_HOME replaced by `home` (or
// removed when empty) and no display, and its output captured in files of `folder`.
Finished runYonderpicks(const std::vector<std::string>& arguments,
                        const std::filesystem::path& folder, const std::string& home = {});

// A test whose runs write into a folder of their own, named after the test and removed after it.
class YonderpicksRunTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path folder_;
};
