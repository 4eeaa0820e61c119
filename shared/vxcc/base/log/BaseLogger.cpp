/*
 * Owns the FILE of a position-file logger: open picks reading, writing or appending by mode, and
 * it closes once, either by close or by the destructor.
 */
#include "shared/vxcc/base/log/BaseLogger.h"

#include "shared/vxcc/base/files/FileUtils.h"

BaseLogger::~BaseLogger() {
  if (file_ != nullptr) {
    fclose(file_);
  }
}

bool BaseLogger::open() {
  // A second open keeps the file already open, whatever the mode.
  if (file_ != nullptr) {
    return true;
  }
  switch (mode_) {
    case Read:
      file_ = openRegularFileForReading(path_);
      break;
    case Write:
    case Append:
      file_ = openRegularFileForWriting(path_, mode_ == Append);
      break;
    default:
      return false;
  }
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
