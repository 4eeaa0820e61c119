#include "shared/vxcc/base/log/BaseLogger.h"

#include "shared/vxcc/base/files/FileUtils.h"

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
      file_ = openRegularFileForReading(path_);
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
