#pragma once

#include <cstdint>
#include <memory>

#include "shared/vxcc/base/streams/FileStream.h"
#include "shared/vxcc/base/streams/MemoryStream.h"

// Opens a file for reading either loaded whole into memory or kept open. Callers read
// from memory()'s cursor or with fread on file()->file(). The memory of a large load is
// handed on to the next large load once the reader closes (see the source).
class FileOrMemoryReader {
 public:
  FileOrMemoryReader() = default;
  FileOrMemoryReader(const char* path, bool keepFile) { open(path, keepFile); }
  ~FileOrMemoryReader();
  FileOrMemoryReader(const FileOrMemoryReader&) = delete;
  FileOrMemoryReader& operator=(const FileOrMemoryReader&) = delete;

  // Drops what was open, then opens path. A missing file prints "File <path> not found !! "
  // on standard error. A file that is not regular, cannot be read whole or does not fit in
  // memory leaves the reader empty. True when something is open afterwards.
  bool open(const char* path, bool keepFile);
  // Absolute offset from the start of the file or memory.
  void seek(uint64_t offset);
  uint64_t tell() const;
  void close();

  MemoryStream* memory() const { return memory_.get(); }
  FileStream* file() const { return file_.get(); }

 private:
  std::unique_ptr<MemoryStream> memory_;
  std::unique_ptr<FileStream> file_;
};
