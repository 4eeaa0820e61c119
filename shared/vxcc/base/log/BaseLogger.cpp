#include "shared/vxcc/base/log/BaseLogger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file to read back is outside input: only a regular file is read, and the open never
// waits (on a FIFO without writer, say).
FILE* openRegularForReading(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) {
    return nullptr;
  }
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return nullptr;
  }
  FILE* file = fdopen(descriptor, "r");
  if (file == nullptr) {
    ::close(descriptor);
  }
  return file;
}

}  // namespace

BaseLogger::~BaseLogger() {
  if (file_ != nullptr) {
    fclose(file_);
  }
}

bool BaseLogger::open() {
  if (file_ != nullptr) {
    return true;
  }
  const char* openMode = nullptr;
  switch (mode_) {
    case Read:
      file_ = openRegularForReading(path_);
      return file_ != nullptr;
    case Write:
      openMode = "w";
      break;
    case Append:
      openMode = "a";
      break;
    default:
      return false;
  }
  file_ = fopen(path_.c_str(), openMode);
  return file_ != nullptr;
}

bool BaseLogger::close() {
  if (file_ == nullptr) {
    return false;
  }
  fclose(file_);
  file_ = nullptr;
  return true;
}
