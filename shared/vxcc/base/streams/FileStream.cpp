/*
 * Wraps a stdio FILE as a byte sink. open closes any earlier file and, when fopen fails, creates
 * the parent folders and tries once more. consume writes through fwrite, and close reports whether
 * the buffered bytes reached the file. The destructor also closes, so a caller that must know
 * about a failed flush has to call close itself before that.
 */
#include "shared/vxcc/base/streams/FileStream.h"

#include <utility>

#include "shared/vxcc/base/files/FileUtils.h"

FileStream::FileStream(const char* path, const char* mode) {
  open(path, mode);
}

FileStream::~FileStream() {
  close();
}

bool FileStream::close() {
  if (file_ == nullptr) {
    return true;
  }
  // fclose writes what is still buffered: its failure means lost bytes.
  const bool closed = fclose(file_) == 0;
  file_ = nullptr;
  return closed;
}

bool FileStream::consume(const void* data, size_t length) {
  // An empty write succeeds even when no file is open.
  if (length == 0) {
    return true;
  }
  if (file_ == nullptr) {
    return false;
  }
  return fwrite(data, 1, length, file_) == length;
}

bool FileStream::open(const char* path, const char* mode) {
  close();
  if (path == nullptr || mode == nullptr || *path == '\0' || *mode == '\0') {
    return false;
  }
  file_ = fopen(path, mode);
  if (file_ == nullptr) {
    const std::string text = path;
    const std::string parent = parentDirectory(text);
    if (parent != text) {
      makeFolders(parent);
    }
    file_ = fopen(path, mode);
  }
  return file_ != nullptr;
}

bool FileStream::makeFolders(std::string path) {
  return makeDirRecursive(path);
}
