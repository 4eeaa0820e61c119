#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace platform::testing {

// What a standard reader makes of a property-list file: Python's plistlib
// loads it and prints it again with its own writer. Fails the test when
// plistlib refuses the file.
inline std::string plistlibRewrite(const std::filesystem::path& path) {
  const std::string command =
      "python3 -c 'import plistlib, sys; "
      "sys.stdout.buffer.write(plistlib.dumps(plistlib.load(open(sys.argv[1], \"rb\")), "
      "sort_keys=True))' '" +
      path.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run python3";
    return {};
  }
  std::string output;
  char buffer[4096];
  for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    output.append(buffer, count);
  }
  EXPECT_EQ(::pclose(pipe), 0) << "plistlib refused " << path;
  return output;
}

}  // namespace platform::testing
