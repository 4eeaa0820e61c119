#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

// Modules a log line is filed under; each has its own file "<name>.appLog".
enum class EngineLogModule : int32_t {
  Core = 1,
  Router = 2,
  RouteTester = 3,
  Styler = 4,
  MapRenderer = 5,
  DriveHull = 6,
  HeatMaps = 7,
  MapMatcher = 8,
  HttpManager = 9,
  Advisor = 10,
  MapAccess = 11,
  MapSearch = 12,
  FcdMatcher = 13,
  Android = 14,
  TileServer = 15,
  TrafficServer = 16,
  TrafficServerSync = 17,
  TrafficManager = 18,
  Fcd = 19,
  TrackManager = 20,
  VX_API = 21,
};

// True from start until the engine is finalised; once cleared, nothing is logged again.
// Every call site reads it first, without any lock.
extern std::atomic<bool> engineLogActive;

// The process-wide diagnostic log. Created on first use and never destroyed, so that
// code running from exit-time destructors can still log safely.
class EngineLog {
 public:
  static constexpr uint32_t kEchoToStdout = 1u << 0;
  static constexpr uint32_t kAppendToFile = 1u << 1;
  static constexpr int32_t kModuleCount = 21;
  // Only deleteLogFiles reads module 0, as "every module".
  static constexpr int32_t kAllModules = 0;

  static EngineLog& instance();

  EngineLog(const EngineLog&) = delete;
  EngineLog& operator=(const EngineLog&) = delete;

  // True when an output bit is set and the module is enabled.
  bool isModuleEnabled(int32_t module);
  // Writes one line; prefix is "\t" for an ordinary line and "ERROR\t" for an error line.
  void write(const char* prefix, const char* message, int32_t module);
  // Mode 1 keeps a folder that is already set. A new folder closes and deletes the files
  // this process opened in the old one. The folder is created when missing.
  bool setLogFolder(const char* folder, int mode);
  bool setLogFolder(const std::string& folder, int mode) {
    return setLogFolder(folder.c_str(), mode);
  }
  // Closes and removes the files this process opened for the module (0: for every module).
  void deleteLogFiles(int32_t module);
  std::string logFolder();

  // Switching on is left to tests and debugging code: nothing in the system calls these,
  // so the log stays silent in normal operation.
  void setOutputBits(uint32_t bits);
  void setModuleEnabled(int32_t module, bool enabled);
  void setLevelSwitches(bool first, bool second, bool third);

  // Guard reads for call sites: lock-free.
  bool wantsOrdinaryLine() const { return levelSwitches_[1].load(std::memory_order_relaxed); }
  bool wantsErrorLine() const {
    return levelSwitches_[0].load(std::memory_order_relaxed) ||
           levelSwitches_[1].load(std::memory_order_relaxed) ||
           levelSwitches_[2].load(std::memory_order_relaxed);
  }

 private:
  struct ModuleEntry {
    bool enabled = false;
    FILE* file = nullptr;
    std::string name;
  };

  EngineLog();
  ModuleEntry& entryLocked(int32_t module);
  void closeAndRemoveLocked(ModuleEntry& entry);
  void deleteLogFilesLocked(int32_t module);

  // Written under the mutex, read lock-free by the guard.
  std::atomic<uint32_t> outputBits_{0};
  std::string folder_;
  std::mutex mutex_;
  std::array<std::atomic<bool>, 3> levelSwitches_;
  std::map<int32_t, ModuleEntry> modules_;
  // Mirror of the rows' enabled flags, so a disabled module costs no lock.
  std::array<std::atomic<bool>, kModuleCount + 1> rowEnabled_;
};

// Call-site helpers: guard, format and write one line. The format is always a literal;
// outside text goes in as an argument ("%s"), never as the format.
void engineLog(EngineLogModule module, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void engineLogError(EngineLogModule module, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
