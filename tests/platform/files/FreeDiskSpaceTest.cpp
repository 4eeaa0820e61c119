/*
 * Checks that free space comes from the file system, is zero for a missing path, and is answered
 * by an injected function until nullptr resets it.
 */
#include "platform/files/FreeDiskSpace.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(FreeDiskSpace, AsksTheFileSystemUnlessATestAnswers) {
  EXPECT_GT(freeDiskSpace(std::filesystem::temp_directory_path()), 0u);
  EXPECT_EQ(freeDiskSpace("/no/such/folder/anywhere"), 0u);
  setFreeDiskSpaceForTesting([](const std::filesystem::path& path) {
    return path == "/probe" ? 1234u : 0u;
  });
  EXPECT_EQ(freeDiskSpace("/probe"), 1234u);
  setFreeDiskSpaceForTesting(nullptr);
  EXPECT_EQ(freeDiskSpace("/no/such/folder/anywhere"), 0u);
}

}  // namespace
}  // namespace platform
