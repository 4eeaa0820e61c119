#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace platform::testing {

// The whole content of a file, to check that a failure left it as it was.
inline std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace platform::testing
