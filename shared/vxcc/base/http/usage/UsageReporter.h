#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Tells the route server's "mapSession" service how much the engine is used: one
// report when the thread starts, then one whenever ten online requests have been
// answered or the interval has passed, each sent at the next sign of a working
// network. Reasons the service did not confirm go again with the next report; past
// DecodeLimits::kQueuedUsageReasons the oldest is dropped, so the report address stays
// short however long the service keeps silent. An answer longer than
// DecodeLimits::kUsageAnswerBytes is a failed report.
class UsageReporter {
 public:
  enum UsageReason : int32_t {
    kNoReason = 0,
    kAppStarted = 1,
    kCounterReached = 2,
    kTimeExpired = 3,
  };

  static constexpr int kRequestThreshold = 10;
  static constexpr std::chrono::minutes kDefaultInterval{10};

  // The engine's reporter: created on first use and never destroyed, so exit-time
  // code never meets it half torn down.
  static UsageReporter& instance();

  // A reporter of its own, for tests that cannot wait out the real interval.
  explicit UsageReporter(std::chrono::duration<double> interval = kDefaultInterval);
  ~UsageReporter();

  UsageReporter(const UsageReporter&) = delete;
  UsageReporter& operator=(const UsageReporter&) = delete;

  // Stores the service's base address; the report prefix is rebuilt only by setBaseAddress.
  void configure(const std::string& baseAddress);
  void setBaseAddress(const std::string& baseAddress);

  // Only answers 200 and 401 count: they start the thread (or wake it) and are counted.
  void countRequest(int16_t httpStatus);
  // Starts the thread, or wakes it when it waits for a sign of a working network.
  void start();
  // Stops and joins the thread; returns at once when it does not run.
  void stop();

  std::string reportPrefix();
  std::vector<UsageReason> queuedReasons();
  bool isIdle();
  bool isRunning() const { return running_.load(); }

 private:
  class ReportThread;

  void addRequest();
  void buildReportPrefixLocked();
  std::string buildQueryLocked();
  void sendReport();
  void run();
  // Waits for the interval to pass, the count to fill up or stop.
  void waitForInterval();
  // Waits for start() or stop(); false when the thread must end.
  bool waitForWake();

  std::mutex stateLock_;
  std::mutex intervalLock_;
  std::condition_variable intervalSignal_;
  bool intervalSignalled_ = false;  // under intervalLock_
  std::mutex wakeLock_;
  std::condition_variable wakeSignal_;
  bool wakeSignalled_ = false;  // under wakeLock_

  // Under stateLock_.
  bool idle_ = false;
  std::unique_ptr<ReportThread> thread_;
  int requestCount_ = 0;
  std::chrono::duration<double> interval_;
  std::string baseAddress_;
  std::string reportPrefix_;
  UsageReason pendingReason_ = kNoReason;
  std::vector<UsageReason> queuedReasons_;

  std::atomic<bool> running_{false};
};

// Stops the engine's reporter; part of finalisation.
void stopUsageReporter();
