/*
 * Runs one background thread that sends usage reports to the mapSession service. The thread sends
 * an appStarted report first. Each following cycle waits for the interval or for kRequestThreshold
 * counted requests, picks the reason, and then goes idle until start() wakes it. countRequest
 * calls start(), so the next answered request triggers the send. Each reason is queued and the
 * whole queue goes into the report query. The queue is cleared only when usageAnswerConfirms
 * accepts the answer. stateLock_ guards the counters and queue; two further mutex and condition
 * pairs carry the interval and wake signals.
 */
#include "shared/vxcc/base/http/usage/UsageReporter.h"

#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/base/http/HttpRequest.h"
#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/base/http/usage/UsageAnswer.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/streams/CappedSink.h"
#include "shared/vxcc/base/streams/MemoryStream.h"
#include "shared/vxcc/base/threads/RunInThread.h"

namespace {

constexpr int kReportRetries = 2;
constexpr std::size_t kAnswerCapacity = 1024;
constexpr int16_t kHttpOk = 200;
constexpr int16_t kHttpUnauthorized = 401;

const char* reasonName(UsageReporter::UsageReason reason) {
  switch (reason) {
    case UsageReporter::kAppStarted:
      return "appStarted";
    case UsageReporter::kCounterReached:
      return "counterReached";
    case UsageReporter::kTimeExpired:
      return "timeExpired";
    default:
      return "";
  }
}

}  // namespace

class UsageReporter::ReportThread : public RunInThread {
 public:
  explicit ReportThread(UsageReporter& reporter) : reporter_(reporter) {}
  // The destructor joins, so the thread never outlives the reporter it points to.
  ~ReportThread() override { join(); }

 protected:
  void run() override { reporter_.run(); }

 private:
  UsageReporter& reporter_;
};

UsageReporter& UsageReporter::instance() {
  // Leaked on purpose; the header gives the reason.
  static UsageReporter* reporter = new UsageReporter();
  return *reporter;
}

UsageReporter::UsageReporter(std::chrono::duration<double> interval) : interval_(interval) {
  std::lock_guard state(stateLock_);
  buildReportPrefixLocked();
}

UsageReporter::~UsageReporter() {
  stop();
}

void UsageReporter::configure(const std::string& baseAddress) {
  std::lock_guard state(stateLock_);
  baseAddress_ = baseAddress;
}

void UsageReporter::setBaseAddress(const std::string& baseAddress) {
  std::lock_guard state(stateLock_);
  baseAddress_ = baseAddress;
  buildReportPrefixLocked();
}

// For example, base "abc" becomes "abc/tor/internal/mapSession/json/1.1/en/?", and an empty base
// becomes "/tor/…".
void UsageReporter::buildReportPrefixLocked() {
  std::string prefix = baseAddress_;
  if (prefix.empty() || prefix.back() != '/') {
    prefix += '/';
  }
  prefix += "tor/internal/mapSession/json/1.1/en/?";
  reportPrefix_ = std::move(prefix);
}

void UsageReporter::countRequest(int16_t httpStatus) {
  // Any other status is ignored: it neither starts the thread nor counts.
  if (httpStatus != kHttpOk && httpStatus != kHttpUnauthorized) {
    return;
  }
  start();
  addRequest();
}

void UsageReporter::start() {
  std::lock_guard state(stateLock_);
  // An idle thread is only woken; a second thread is never made while one runs.
  if (idle_) {
    std::lock_guard wake(wakeLock_);
    wakeSignalled_ = true;
    wakeSignal_.notify_all();
    return;
  }
  if (running_.load()) {
    return;
  }
  running_.store(true);
  thread_ = std::make_unique<ReportThread>(*this);
  if (!thread_->start()) {
    // RunInThread has logged the cause; a later answered request tries again.
    running_.store(false);
    thread_.reset();
    engineLogError(EngineLogModule::HttpManager, "usage reporter thread not started");
  }
}

void UsageReporter::addRequest() {
  std::lock_guard state(stateLock_);
  ++requestCount_;
  // The count keeps rising past the threshold; run subtracts one threshold's worth per report.
  if (requestCount_ >= kRequestThreshold) {
    std::lock_guard interval(intervalLock_);
    intervalSignalled_ = true;
    intervalSignal_.notify_all();
  }
}

void UsageReporter::stop() {
  std::unique_ptr<ReportThread> stopping;
  {
    std::lock_guard state(stateLock_);
    if (!running_.load()) {
      return;
    }
    // running_ is cleared before signalling, so both wait predicates see it whichever wait the
    // thread is in.
    running_.store(false);
    stopping = std::move(thread_);
    {
      std::lock_guard interval(intervalLock_);
      intervalSignalled_ = true;
      intervalSignal_.notify_all();
    }
    std::lock_guard wake(wakeLock_);
    wakeSignalled_ = true;
    wakeSignal_.notify_all();
  }
  // Joined with no lock held: the thread takes stateLock_ on its way out.
  stopping.reset();
}

// For example, queued reasons appStarted and timeExpired append "&reason=appStarted,timeExpired"
// to the request parameters.
std::string UsageReporter::buildQueryLocked() {
  std::string query = ServerSettings::getRequestParameters();
  if (!queuedReasons_.empty()) {
    query += "&reason=";
    for (std::size_t i = 0; i < queuedReasons_.size(); ++i) {
      if (i > 0) {
        query += ',';
      }
      query += reasonName(queuedReasons_[i]);
    }
  }
  return query;
}

void UsageReporter::sendReport() {
  std::string address;
  {
    std::lock_guard state(stateLock_);
    if (pendingReason_ == kNoReason) {
      return;
    }
    // The new reason joins those not yet confirmed; beyond the limit the oldest is dropped.
    queuedReasons_.push_back(pendingReason_);
    if (queuedReasons_.size() > DecodeLimits::kQueuedUsageReasons) {
      queuedReasons_.erase(queuedReasons_.begin());
    }
    pendingReason_ = kNoReason;
    address = reportPrefix_ + buildQueryLocked();
  }
  MemoryStream body(kAnswerCapacity);
  CappedSink capped(body, DecodeLimits::kUsageAnswerBytes);
  tessara::HTTP::HttpRequest request(kReportRetries);
  request.consumer = &capped;
  // A failed request keeps the queue for the next report.
  if (!request.execute(address, "")) {
    return;
  }
  if (usageAnswerConfirms(reinterpret_cast<const char*>(body.start()), body.size())) {
    std::lock_guard state(stateLock_);
    queuedReasons_.clear();
  }
}

void UsageReporter::waitForInterval() {
  std::unique_lock state(stateLock_);
  // When enough requests were already counted, the report goes out without waiting.
  if (requestCount_ >= kRequestThreshold) {
    return;
  }
  std::unique_lock interval(intervalLock_);
  // Cleared while stateLock_ is held, so a request counted after the test above
  // cannot be missed: addRequest needs stateLock_ before it signals.
  intervalSignalled_ = false;
  state.unlock();
  // The wait ends when the interval passes, when addRequest or stop signals, or when running_ is
  // cleared.
  intervalSignal_.wait_for(interval, interval_,
                           [this] { return intervalSignalled_ || !running_.load(); });
}

bool UsageReporter::waitForWake() {
  std::unique_lock wake(wakeLock_);
  wakeSignal_.wait(wake, [this] { return wakeSignalled_ || !running_.load(); });
  return running_.load();
}

void UsageReporter::run() {
  {
    std::lock_guard state(stateLock_);
    pendingReason_ = kAppStarted;
  }
  sendReport();
  while (running_.load()) {
    waitForInterval();
    if (!running_.load()) {
      return;
    }
    {
      std::lock_guard state(stateLock_);
      // For example, a count of 23 becomes 13 with counterReached. The next waitForInterval
      // returns at once, and that report leaves 3. On the time path the count restarts at 0.
      if (requestCount_ >= kRequestThreshold) {
        requestCount_ -= kRequestThreshold;
        pendingReason_ = kCounterReached;
      } else {
        requestCount_ = 0;
        pendingReason_ = kTimeExpired;
      }
      // wakeSignalled_ is cleared and idle_ set under stateLock_ together. A start() that comes
      // after sees idle_ and signals; an earlier start() cannot leave a stale wake.
      std::lock_guard wake(wakeLock_);
      wakeSignalled_ = false;
      idle_ = true;
    }
    if (!waitForWake()) {
      return;
    }
    {
      std::lock_guard state(stateLock_);
      idle_ = false;
    }
    sendReport();
  }
}

std::string UsageReporter::reportPrefix() {
  std::lock_guard state(stateLock_);
  return reportPrefix_;
}

std::vector<UsageReporter::UsageReason> UsageReporter::queuedReasons() {
  std::lock_guard state(stateLock_);
  return queuedReasons_;
}

bool UsageReporter::isIdle() {
  std::lock_guard state(stateLock_);
  return idle_;
}

void stopUsageReporter() {
  UsageReporter::instance().stop();
}
