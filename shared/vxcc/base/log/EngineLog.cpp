/*
 * Writes engine log lines per module to standard output, to a per-module file
 * "<folder><name>.appLog", or to both. engineLog and engineLogError go through logLine, which
 * checks the global active flag, the level switches (except for VX_API) and the module's enable
 * flag. It then formats the text and hands it to EngineLog::write. write runs under the mutex and
 * opens each module's file lazily in append mode. Module numbers 1 to kModuleCount have atomic
 * enable flags read without the lock; other numbers use the map entry under the mutex.
 */
#include "shared/vxcc/base/log/EngineLog.h"

#include <pthread.h>

#include <cstdarg>
#include <ctime>
#include <new>

#include "shared/vxcc/base/files/FileUtils.h"

std::atomic<bool> engineLogActive{true};

namespace {

// Entry i names module number i+1.
constexpr const char* kModuleNames[EngineLog::kModuleCount] = {
    "Core",
    "Router",
    "RouteTester",
    "Styler",
    "MapRenderer",
    "DriveHull",
    "HeatMaps",
    "MapMatcher",
    "HttpManager",
    "Advisor",
    "MapAccess",
    "MapSearch",
    "FcdMatcher",
    "Android",
    "TileServer",
    "TrafficServer",
    "TrafficServerSync",
    "TrafficManager",
    "Fcd",
    "TrackManager",
    "VX_API",
};

bool isRowNumber(int32_t module) {
  return module >= 1 && module <= EngineLog::kModuleCount;
}

void logLine(EngineLogModule module, bool isError, const char* format, va_list args) {
  if (!engineLogActive.load(std::memory_order_relaxed)) {
    return;
  }
  EngineLog& log = EngineLog::instance();
  // The flat interface's own lines log its calls whatever the level switches say.
  if (module != EngineLogModule::VX_API &&
      !(isError ? log.wantsErrorLine() : log.wantsOrdinaryLine())) {
    return;
  }
  const auto number = static_cast<int32_t>(module);
  if (!engineLogActive.load(std::memory_order_relaxed) || !log.isModuleEnabled(number)) {
    return;
  }
  va_list measure;
  va_copy(measure, args);
  // The first pass on a copy only measures, so args is still unread for the real pass. A zero or
  // negative length drops the line.
  const int length = vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) {
    return;
  }
  try {
    std::string message(static_cast<size_t>(length), '\0');
    // Size+1 lets vsnprintf write its NUL into the string's terminator slot.
    vsnprintf(message.data(), message.size() + 1, format, args);
    log.write(isError ? "ERROR\t" : "\t", message.c_str(), number);
  } catch (const std::bad_alloc&) {
    // The log never fails its caller; a line that cannot be formatted is dropped.
  }
}

}  // namespace

EngineLog& EngineLog::instance() {
  // Deliberately never destroyed: exit-time destructors of the engine still log.
  static EngineLog* const log = new EngineLog();
  return *log;
}

EngineLog::EngineLog() {
  // By default the first two switches are on and the third off; every row module starts disabled.
  levelSwitches_[0] = true;
  levelSwitches_[1] = true;
  levelSwitches_[2] = false;
  for (auto& enabled : rowEnabled_) {
    enabled = false;
  }
  for (int32_t number = 1; number <= kModuleCount; ++number) {
    modules_[number].name = kModuleNames[number - 1];
  }
}

// The map creates a missing entry; closed files therefore stay in the map.
EngineLog::ModuleEntry& EngineLog::entryLocked(int32_t module) {
  // A number without a row gets a disabled entry with an empty name.
  return modules_[module];
}

bool EngineLog::isModuleEnabled(int32_t module) {
  // With no output bit set, nothing can be written, so every module counts as off.
  if (outputBits_.load(std::memory_order_relaxed) == 0) {
    return false;
  }
  if (isRowNumber(module)) {
    return rowEnabled_[module].load(std::memory_order_relaxed);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return entryLocked(module).enabled;
}

void EngineLog::write(const char* prefix, const char* message, int32_t module) {
  if (prefix == nullptr) {
    prefix = "";
  }
  if (message == nullptr) {
    message = "";
  }
  const auto thread = static_cast<unsigned long>(pthread_self());
  // The "YYYY-MM-DD HH:MM:SS" text needs 20 bytes; it stays empty when localtime_r fails.
  char timeText[24] = "";
  const time_t now = time(nullptr);
  struct tm local {};
  if (localtime_r(&now, &local) != nullptr) {
    strftime(timeText, sizeof timeText, "%Y-%m-%d %H:%M:%S", &local);
  }

  std::lock_guard<std::mutex> lock(mutex_);
  ModuleEntry& entry = entryLocked(module);
  const uint32_t bits = outputBits_.load(std::memory_order_relaxed);
  if ((bits & kEchoToStdout) != 0) {
    // Standard output gets only the message, without thread, prefix or time.
    printf("%s\n", message);
    fflush(stdout);
  }
  if ((bits & kAppendToFile) == 0 || folder_.empty()) {
    return;
  }
  if (entry.file == nullptr) {
    // A failed open prints a notice and leaves file null, so the next line tries again.
    const std::string path = folder_ + entry.name + ".appLog";
    entry.file = fopen(path.c_str(), "a+");
    if (entry.file == nullptr) {
      printf("ERROR, cannot log to the file, please define log path\n");
      fflush(stdout);
      return;
    }
  }
  // Flushed per line: the log is never closed at exit, and a crash keeps every line.
  fprintf(entry.file, "t%lu\t%s\t%s\t%s\n", thread, prefix, timeText, message);
  fflush(entry.file);
}

// Only a file this process holds open is removed; a file left by an earlier run stays.
void EngineLog::closeAndRemoveLocked(ModuleEntry& entry) {
  if (entry.file == nullptr) {
    return;
  }
  fclose(entry.file);
  entry.file = nullptr;
  // stdio's remove: nothing that could log again runs under the log's mutex.
  const std::string path = folder_ + entry.name + ".appLog";
  remove(path.c_str());
}

void EngineLog::deleteLogFilesLocked(int32_t module) {
  if (folder_.empty()) {
    return;
  }
  if (module == kAllModules) {
    for (auto& [number, entry] : modules_) {
      closeAndRemoveLocked(entry);
    }
    return;
  }
  closeAndRemoveLocked(entryLocked(module));
}

void EngineLog::deleteLogFiles(int32_t module) {
  std::lock_guard<std::mutex> lock(mutex_);
  deleteLogFilesLocked(module);
}

bool EngineLog::setLogFolder(const char* folder, int mode) {
  if (folder == nullptr || *folder == '\0') {
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Mode 1 only sets a folder when none is set. The test runs again below because the mutex is
    // released around makeDirRecursive.
    if (mode == 1 && !folder_.empty()) {
      return false;
    }
  }
  std::string stored = folder;
  // For example, "logs" is stored as "logs/".
  if (stored.back() != '/') {
    stored += '/';
  }
  // Created before taking the mutex: folder creation may itself log.
  makeDirRecursive(stored);

  std::lock_guard<std::mutex> lock(mutex_);
  if (mode == 1 && !folder_.empty()) {
    return false;
  }
  // Files of the old folder are removed and the folder switched in one step, so no line
  // can reopen a file in the old folder in between.
  deleteLogFilesLocked(kAllModules);
  folder_ = std::move(stored);
  return true;
}

std::string EngineLog::logFolder() {
  std::lock_guard<std::mutex> lock(mutex_);
  return folder_;
}

void EngineLog::setOutputBits(uint32_t bits) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Bits other than the two output bits are dropped.
  outputBits_.store(bits & (kEchoToStdout | kAppendToFile), std::memory_order_relaxed);
}

void EngineLog::setModuleEnabled(int32_t module, bool enabled) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Both stores are needed: the map entry serves write and non-row numbers, while the atomic
  // serves lock-free reads for row numbers.
  entryLocked(module).enabled = enabled;
  if (isRowNumber(module)) {
    rowEnabled_[module].store(enabled, std::memory_order_relaxed);
  }
}

void EngineLog::setLevelSwitches(bool first, bool second, bool third) {
  // These are atomics only, with no mutex taken.
  levelSwitches_[0].store(first, std::memory_order_relaxed);
  levelSwitches_[1].store(second, std::memory_order_relaxed);
  levelSwitches_[2].store(third, std::memory_order_relaxed);
}

void engineLog(EngineLogModule module, const char* format, ...) {
  va_list args;
  va_start(args, format);
  logLine(module, false, format, args);
  va_end(args);
}

void engineLogError(EngineLogModule module, const char* format, ...) {
  va_list args;
  va_start(args, format);
  logLine(module, true, format, args);
  va_end(args);
}
