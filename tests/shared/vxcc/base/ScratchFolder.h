/*
 * Test helpers for file work. ScratchFolder makes a unique directory under the system temporary
 * directory with mkdtemp and removes it, with everything in it, when it goes out of scope. A test
 * builds file names inside it with operator/ and uses the free functions on them. These functions
 * read and write whole files in binary, make repeatable position-dependent bytes and split text
 * into lines.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it
// (links are not followed) when the test ends.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ypk-base-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so pattern ends up holding the real name. If the call
    // fails, path_ stays empty.
    if (mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
    }
  }
  ~ScratchFolder() {
    // The error_code overload lets a failed removal pass silently instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Deterministic bytes that differ from position to position, so shifted copies show.
inline std::string patternBytes(size_t size, unsigned seed = 7) {
  std::string bytes(size, '\0');
  uint32_t state = seed;
  for (char& byte : bytes) {
    // A linear congruential step. The top byte of the state is taken because the low bits of such
    // a generator repeat with short periods. The same seed always gives the same bytes.
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

inline std::vector<std::string> splitLinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // A trailing '\n' adds no empty last line, and empty text gives no lines. Text that is only "\n"
  // gives one empty line, and a '\r' before a '\n' stays in its line.
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}
