#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// Levels of the kit's log lines; any other value prints an empty level text.
enum TSLogLevel : int {
  TSLogLevelError = 0,
  TSLogLevelWarning = 1,
  TSLogLevelDebug = 2,
};

// The kit's diagnostic log: lines "[LEVEL][dd-MM-yyyy HH:mm:ss] message" appended to
// "Documents/TSMapsLogs/<dd-MM-yyyy HH_mm>.log". Logging starts switched off and the
// kit never switches it on: the host application calls setEnabled(true) and then
// createNewLogFile(). Lines are written by one serial queue of the logger, so they never
// interleave and the lines of one thread keep their order. Safe from any thread.
class TSLogger {
 public:
  static TSLogger& sharedInstance();

  TSLogger();
  ~TSLogger();
  TSLogger(const TSLogger&) = delete;
  TSLogger& operator=(const TSLogger&) = delete;

  bool isEnabled() const { return enabled_.load(std::memory_order_relaxed); }
  void setEnabled(bool enabled);

  // While logging is on: closes any open file and opens (creating it and its folder
  // when missing) the file named after the current minute, appending to it.
  void createNewLogFile();

  // While logging is on and a file is open, queues the line and returns at once. The
  // message is written as it stands, never read as a format.
  void logMessage(std::string_view message, long level);

  static std::string stringIdentifierForLogLevel(long level);

  // Returns once every line queued before the call is in the file.
  void waitForQueuedLines();
  // The most lines that were ever waiting to be written at once.
  std::size_t peakQueueLength() const;

 private:
  struct State;

  std::atomic<bool> enabled_{false};
  std::shared_ptr<State> state_;
};

// Writes a line through the shared logger, formatting it only when logging is on. The
// format is always a literal; outside texts go in as "%s" arguments.
void tsLog(long level, const char* format, ...) __attribute__((format(printf, 2, 3)));
