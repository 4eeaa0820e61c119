#pragma once

#include <cstdio>
#include <string>

#include "shared/vxcc/base/streams/ConsumeInterface.h"

// A sink writing to a stdio file; opening for writing creates the missing parent folders.
class FileStream : public ConsumeInterface {
 public:
  FileStream() = default;
  // Takes over an open file and closes it when destroyed.
  explicit FileStream(FILE* file) : file_(file) {}
  FileStream(const char* path, const char* mode);
  ~FileStream() override;

  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // Closes the file when open; false when buffered bytes could not be written.
  bool close() override;
  bool reserve(uint32_t) override { return true; }
  bool consume(const void* data, size_t length) override;

  // Closes any open file, then opens path in the stdio mode; when that fails, creates the
  // parent folder and tries once more. True when a file is open afterwards.
  bool open(const char* path, const char* mode);
  FILE* file() const { return file_; }

  // Creates the folder and its missing parents; true when the folder exists afterwards.
  static bool makeFolders(std::string path);

 private:
  FILE* file_ = nullptr;
};
