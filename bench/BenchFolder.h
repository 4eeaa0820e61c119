/*
 * Gives a benchmark a private temporary folder, named from the given name and the process id,
 * emptied on construction and removed on destruction, plus a writer of compressible files; copying
 * is disabled so one object owns the deletion.
 */
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

// A scratch folder of the benchmark process, removed at the end.
class BenchFolder {
 public:
  explicit BenchFolder(const std::string& name)
      : root_(std::filesystem::temp_directory_path() /
              ("ypk-" + name + "-bench-" + std::to_string(::getpid()))) {
    // Clears anything an earlier process with the same id left behind.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  ~BenchFolder() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(root_, ignored);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;

  const std::filesystem::path& path() const { return root_; }

  // A file of `size` bytes that compress somewhat, as map data does.
  static void writeFile(const std::filesystem::path& file, std::size_t size) {
    std::filesystem::create_directories(file.parent_path());
    std::FILE* out = std::fopen(file.c_str(), "wb");
    std::string block(1 << 16, '\0');
    std::uint32_t state = 2166136261u;
    for (std::size_t i = 0; i < block.size(); ++i) {
      state = (state ^ static_cast<std::uint32_t>(i)) * 16777619u;
      // Each byte keeps six bits, so only 64 values occur and the 64 KiB block compresses.
      block[i] = static_cast<char>((state >> 24) & 0x3f);
    }
    for (std::size_t written = 0; written < size; written += block.size()) {
      // The last write is cut to what is left: size 100000 writes 65536, then 34464 bytes.
      std::fwrite(block.data(), 1, std::min(block.size(), size - written), out);
    }
    std::fclose(out);
  }

 private:
  std::filesystem::path root_;
};
