#pragma once

#include <memory>
#include <mutex>
#include <string_view>

namespace platform {
class DateFormatter;
}

// Opens one log file per road-sign recognition run, "<dd-MM-yyyy HH_mm>.log" under
// "Library/RoadSignDetectionLogs", named after the current minute. What a run would write is
// not defined: messages are dropped. Safe from any thread.
class TSRoadSignRecognitionLogger {
 public:
  static TSRoadSignRecognitionLogger& sharedInstance();

  TSRoadSignRecognitionLogger();
  ~TSRoadSignRecognitionLogger();
  TSRoadSignRecognitionLogger(const TSRoadSignRecognitionLogger&) = delete;
  TSRoadSignRecognitionLogger& operator=(const TSRoadSignRecognitionLogger&) = delete;

  // Closes the open file, then opens the current minute's file for writing from its
  // beginning, creating it (and its folder) empty when missing; an existing file is kept.
  void createNewLogFile();
  void logMessage(std::string_view message);
  // Closes the open file, if any, and forgets it.
  void closeFile();

  // The open file's descriptor, or -1.
  int fileHandle() const;

 private:
  void closeLocked();

  mutable std::mutex mutex_;
  int fileHandle_ = -1;
  std::unique_ptr<platform::DateFormatter> dateFormatter_;
};
