/*
 * Writes the kit's log lines to a file through one serial queue. createNewLogFile opens the file
 * and the line formatter under the state mutex. logMessage checks that a file is open, counts the
 * line, then queues a task that stamps, formats and writes it under the same mutex. tsLog formats
 * printf-style text before handing it on. Queued tasks share State with the logger, and the
 * descriptor closes when the last holder lets go.
 */
#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "platform/appfolders/AppFolders.h"
#include "platform/clock/WallClock.h"
#include "platform/dates/DateFormatter.h"
#include "platform/runloop/SerialQueue.h"

namespace {

constexpr const char* kLogFolderName = "TSMapsLogs";
// Names go to the minute, so two calls within one minute reopen the same file and append to it.
constexpr const char* kFileNamePattern = "dd-MM-yyyy HH_mm";
constexpr const char* kLineTimePattern = "dd-MM-yyyy HH:mm:ss";
// Patterns are read the same way whatever the user's locale.
constexpr const char* kPatternLocale = "en_US_POSIX";

platform::Date currentDate() {
  // Floored to whole seconds, matching the seconds-only line pattern.
  return std::chrono::floor<std::chrono::seconds>(platform::WallClock::now());
}

// Loops because write may take only part of the bytes. A signal interruption (EINTR) is retried;
// any other error stops with false.
bool writeWhole(int descriptor, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t result = ::write(descriptor, bytes.data() + written, bytes.size() - written);
    if (result < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    written += static_cast<std::size_t>(result);
  }
  return true;
}

}  // namespace

// What the writing queue shares with the logger; the queue's tasks hold it, so a task
// still queued never outlives what it writes to.
struct TSLogger::State {
  std::mutex mutex;
  // Both under `mutex`; -1 when no file is open.
  int descriptor = -1;
  std::unique_ptr<platform::DateFormatter> lineFormatter;
  std::shared_ptr<platform::SerialQueue> queue = platform::SerialQueue::create("TSLogger");
  std::atomic<std::size_t> queued{0};
  std::atomic<std::size_t> peakQueued{0};

  // The caller must hold mutex.
  void closeLocked() {
    if (descriptor >= 0) {
      ::close(descriptor);
      descriptor = -1;
    }
  }

  // Runs when the last owner drops State: the logger or the last queued task.
  ~State() {
    std::lock_guard lock(mutex);
    closeLocked();
  }
};

TSLogger& TSLogger::sharedInstance() {
  static TSLogger logger;
  return logger;
}

TSLogger::TSLogger() : state_(std::make_shared<State>()) {}

TSLogger::~TSLogger() = default;

void TSLogger::setEnabled(bool enabled) {
  enabled_.store(enabled, std::memory_order_relaxed);
}

// The old file and formatter are dropped first, so if open fails no file stays open and logMessage
// drops lines.
void TSLogger::createNewLogFile() {
  if (!isEnabled()) {
    return;
  }
  std::lock_guard lock(state_->mutex);
  state_->closeLocked();
  state_->lineFormatter.reset();
  const platform::DateFormatter nameFormatter(kFileNamePattern, kPatternLocale);
  const std::filesystem::path folder =
      platform::AppFolders::standard().documents() / kLogFolderName;
  std::error_code error;
  // A failure here is not reported separately; it shows up as open failing.
  std::filesystem::create_directories(folder, error);
  const std::filesystem::path file = folder / (nameFormatter.format(currentDate()) + ".log");
  // Owner-only permissions. O_APPEND keeps earlier lines when the same minute's file is reopened.
  const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    return;
  }
  state_->descriptor = descriptor;
  // Created only after a successful open; the write task checks both.
  state_->lineFormatter =
      std::make_unique<platform::DateFormatter>(kLineTimePattern, kPatternLocale);
}

void TSLogger::logMessage(std::string_view message, long level) {
  if (!isEnabled()) {
    return;
  }
  {
    // Checked up front to skip queueing when no file is open. The task checks again because the
    // file may close meanwhile.
    std::lock_guard lock(state_->mutex);
    if (state_->descriptor < 0) {
      return;
    }
  }
  const std::size_t waiting = state_->queued.fetch_add(1) + 1;
  std::size_t peak = state_->peakQueued.load();
  // On failure compare_exchange_weak reloads peak. The loop ends once the stored peak is at least
  // waiting, e.g. waiting 3 over peak 2 stores 3.
  while (waiting > peak && !state_->peakQueued.compare_exchange_weak(peak, waiting)) {
  }
  // The message is copied into a string, since the view may not outlive the call, and State is
  // held by the task.
  state_->queue->async([state = state_, text = std::string(message), level] {
    // The timestamp is taken when the task runs, so it is the write time, not the queue time.
    const platform::Date now = currentDate();
    std::lock_guard lock(state->mutex);
    if (state->descriptor >= 0 && state->lineFormatter != nullptr) {
      std::string line = "[" + stringIdentifierForLogLevel(level) + "][" +
                         state->lineFormatter->format(now) + "] ";
      line += text;
      line += '\n';
      writeWhole(state->descriptor, line);
    }
    state->queued.fetch_sub(1);
  });
}

std::string TSLogger::stringIdentifierForLogLevel(long level) {
  switch (level) {
    case TSLogLevelError:
      return "ERROR";
    case TSLogLevelWarning:
      return "WARNING";
    case TSLogLevelDebug:
      return "DEBUG";
    default:
      // Other levels give an empty text, so the line starts "[][".
      return "";
  }
}

void TSLogger::waitForQueuedLines() {
  // An empty task on the serial queue runs only after every earlier task.
  state_->queue->sync([] {});
}

std::size_t TSLogger::peakQueueLength() const {
  return state_->peakQueued.load();
}

void tsLog(long level, const char* format, ...) {
  TSLogger& logger = TSLogger::sharedInstance();
  // Checked before formatting so a disabled logger costs no formatting.
  if (!logger.isEnabled()) {
    return;
  }
  va_list args;
  va_start(args, format);
  va_list measure;
  // vsnprintf consumes the argument list, so the length is measured on a copy.
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length >= 0) {
    std::string message(static_cast<std::size_t>(length), '\0');
    // The size is one larger to fit the terminating null. For example, "id %d" with 42 measures 5
    // and writes 6 bytes.
    std::vsnprintf(message.data(), message.size() + 1, format, args);
    logger.logMessage(message, level);
  }
  va_end(args);
}
