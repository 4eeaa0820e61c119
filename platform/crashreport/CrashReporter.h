#pragma once

#include <atomic>

namespace platform {

// The crash reporter. Reports are the host's business; the application only starts it.
class CrashReporter {
 public:
  static CrashReporter& shared();

  // Starting again does nothing.
  void start() { started_.store(true); }
  bool isStarted() const { return started_.load(); }

 private:
  std::atomic<bool> started_{false};
};

}  // namespace platform
