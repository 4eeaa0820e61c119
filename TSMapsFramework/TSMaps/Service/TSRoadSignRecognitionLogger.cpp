/*
 * Guards one log file descriptor with a mutex: creating closes any open file and opens one named
 * after the current minute, closing drops it, and the destructor closes what is left. closeLocked
 * expects its caller to already hold the mutex, so every public path locks before calling it.
 */
#include "TSMapsFramework/TSMaps/Service/TSRoadSignRecognitionLogger.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/appfolders/AppFolders.h"
#include "platform/clock/WallClock.h"
#include "platform/dates/DateFormatter.h"

namespace {

constexpr const char* kLogFolderName = "RoadSignDetectionLogs";
constexpr const char* kFileNamePattern = "dd-MM-yyyy HH_mm";
// The pattern is read the same way whatever the user's locale.
constexpr const char* kPatternLocale = "en_US_POSIX";

}  // namespace

TSRoadSignRecognitionLogger& TSRoadSignRecognitionLogger::sharedInstance() {
  // Allocated once and never deleted, so the shared logger's destructor never runs.
  static TSRoadSignRecognitionLogger* logger = new TSRoadSignRecognitionLogger;
  return *logger;
}

TSRoadSignRecognitionLogger::TSRoadSignRecognitionLogger()
    : dateFormatter_(std::make_unique<platform::DateFormatter>(kFileNamePattern, kPatternLocale)) {}

TSRoadSignRecognitionLogger::~TSRoadSignRecognitionLogger() {
  std::lock_guard lock(mutex_);
  closeLocked();
}

void TSRoadSignRecognitionLogger::createNewLogFile() {
  std::lock_guard lock(mutex_);
  closeLocked();
  const std::string name =
      dateFormatter_->format(std::chrono::floor<std::chrono::seconds>(platform::WallClock::now()));
  const std::filesystem::path folder = platform::AppFolders::standard().library() / kLogFolderName;
  std::error_code error;
  // The error_code form keeps a failure here from throwing; if the folder is still missing, the
  // open below fails and the handle stays -1.
  std::filesystem::create_directories(folder, error);
  const std::filesystem::path file = folder / (name + ".log");
  // Mode 0600 gives a newly created file read and write for its owner only, and O_CLOEXEC keeps
  // the descriptor from passing to child processes.
  fileHandle_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
}

void TSRoadSignRecognitionLogger::logMessage(std::string_view /*message*/) {}

void TSRoadSignRecognitionLogger::closeFile() {
  std::lock_guard lock(mutex_);
  closeLocked();
}

int TSRoadSignRecognitionLogger::fileHandle() const {
  std::lock_guard lock(mutex_);
  return fileHandle_;
}

void TSRoadSignRecognitionLogger::closeLocked() {
  if (fileHandle_ >= 0) {
    ::close(fileHandle_);
  }
  fileHandle_ = -1;
}
