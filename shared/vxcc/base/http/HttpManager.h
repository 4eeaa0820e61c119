#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "shared/vxcc/base/http/HttpRequest.h"

namespace tessara::HTTP {

// The engine's one prioritised queue of asynchronous HTTP requests and the two
// executors that carry them out (the main worker and one request worker). It retries
// failed requests, backs off while the network keeps failing, fails everything queued
// while the engine is offline, and reports activity through callback slot 27.
class HttpManager {
 public:
  static constexpr int kMaxFailureCount = 30;
  // From ten failures on, a retry waits this long for every ten failures.
  static constexpr std::chrono::milliseconds kBackOffStep{1000};
  static constexpr int kPoolTarget = 2;
  static constexpr std::size_t kThreadStackSize = 8 * 1024 * 1024;

  static HttpManager& getInstance();
  ~HttpManager();

  HttpManager(const HttpManager&) = delete;
  HttpManager& operator=(const HttpManager&) = delete;

  // Queues the request (an identical request already queued or running gets its priority
  // raised by one instead). False, with no report, while offline or shutting down.
  bool enqueue(const std::shared_ptr<HttpRequest>& request);
  // Ends every report to `delegate`, which is about to be destroyed: its queued requests
  // leave the queue, its running ones are cancelled and report to nobody, and a report to it
  // that is under way is waited for. Never called from inside one of its own reports.
  void detach(IHttpRequestDelegate* delegate);
  // Stores the flag and raises the redraw flags when it changes.
  void setOnline(bool online);
  bool isOnline() const { return online_.load(); }

  // Ends delegate calls and worker loops for the rest of the process.
  static void shutdown();
  static bool isShutDown();
  static void setSortByPriority(bool sort);
  // Shortens the back-off step; tests only.
  static void setBackOffStepForTesting(std::chrono::milliseconds step);

  // Failures since the last success, at most kMaxFailureCount.
  int failureCount();

  // Taken by clients that change the priority or cancelled flag of a queued request.
  std::mutex& queueMutex() { return queueMutex_; }

  // Activity accounting around every exchange of a request or a post.
  void beginActivity();
  void endActivity(bool ok);

  class HttpWorkerThread {
   public:
    explicit HttpWorkerThread(HttpManager& manager) : manager_(manager) {}
    // Clears `running`, wakes the queue and joins the thread.
    virtual ~HttpWorkerThread();

    HttpWorkerThread(const HttpWorkerThread&) = delete;
    HttpWorkerThread& operator=(const HttpWorkerThread&) = delete;

    // Starts the thread (8 MiB stack) that calls run() until stopped.
    bool start();

   protected:
    // One request cycle.
    virtual void run();
    void stop();

    HttpManager& manager_;
    std::atomic<bool> running_{false};

   private:
    static void* threadEntry(void* self);

    pthread_t thread_{};
    bool started_ = false;
  };

  class HttpMainWorkerThread : public HttpWorkerThread {
   public:
    explicit HttpMainWorkerThread(HttpManager& manager) : HttpWorkerThread(manager) {}
    ~HttpMainWorkerThread() override;

    void setTarget(int target);

   protected:
    // Adjusts the pool when a new size was asked for, else runs one request cycle.
    void run() override;

   private:
    std::mutex poolMutex_;
    std::list<std::unique_ptr<HttpWorkerThread>> workers_;
    int workerCount_ = 1;
    int workerTarget_ = 0;
  };

 private:
  HttpManager();

  bool takeNext(std::shared_ptr<HttpRequest>& request, const std::atomic<bool>& workerRunning);
  void requestCycle(const std::atomic<bool>& workerRunning);
  void finish(const std::shared_ptr<HttpRequest>& request, bool completed);
  void removeActive(const std::shared_ptr<HttpRequest>& request);
  void sortPendingLocked();
  void backOff();
  void report(const std::shared_ptr<HttpRequest>& request, bool completed);

  std::unique_ptr<HttpMainWorkerThread> mainWorker_;
  std::mutex queueMutex_;
  std::condition_variable queueCondition_;
  std::atomic<bool> running_{true};
  std::atomic<bool> online_{false};
  std::list<std::shared_ptr<HttpRequest>> pending_;
  std::list<std::shared_ptr<HttpRequest>> active_;
  // The delegates being reported to, one entry per report under way; under queueMutex_,
  // like every request's delegate once it is queued.
  std::vector<IHttpRequestDelegate*> reporting_;
  std::condition_variable reportEnded_;
  int failureCount_ = 0;
  std::mutex activityMutex_;
  int activityCount_ = 0;
  bool busy_ = false;
  bool reachable_ = true;
};

}  // namespace tessara::HTTP
