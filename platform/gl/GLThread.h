#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/gl/EGLOffscreenContext.h"
#include "platform/gl/GLResult.h"

namespace platform {

// What the driver says about the context, read once on the GL thread.
struct GLContextInfo {
  std::string renderer;
  std::string vendor;
  std::string version;
  std::string shadingLanguageVersion;
  std::string display;  // which EGL display and surface the context runs on
};

// The one thread that owns the off-screen context. GL calls are only valid where the context is
// current, so every GL job goes through this thread and runs there in the order it was given.
class GLThread {
 public:
  static GLResult<std::unique_ptr<GLThread>> start(
      EGLDisplayRoute route = EGLDisplayRoute::SurfacelessFirst);

  // Stops the thread as stop() does. Must not run inside a GL job.
  ~GLThread();

  GLThread(const GLThread&) = delete;
  GLThread& operator=(const GLThread&) = delete;

  const GLContextInfo& info() const { return info_; }

  // Queues a job and returns at once; false once the thread is stopping. An exception thrown by
  // a posted job is reported on standard error and does not stop the thread.
  bool post(std::function<void()> job);

  // Runs a job on the GL thread and hands back its result, or the exception it threw. From a GL
  // job it runs at once, as waiting for the queue there would never end.
  template <typename Job>
  auto run(Job&& job) -> GLResult<std::invoke_result_t<Job&>>;

  // Runs the jobs already queued, refuses new ones, destroys the context on the GL thread and
  // joins it. Called from a GL job it only asks the thread to stop after that job.
  void stop();

  bool isCurrentThread() const { return std::this_thread::get_id() == threadId_; }

 private:
  GLThread() = default;

  void loop(std::unique_ptr<EGLOffscreenContext> context);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;

  std::mutex joinMutex_;
  std::thread thread_;
  std::thread::id threadId_;
  GLContextInfo info_;
};

template <typename Job>
auto GLThread::run(Job&& job) -> GLResult<std::invoke_result_t<Job&>> {
  using Value = std::invoke_result_t<Job&>;
  using Result = GLResult<Value>;
  static_assert(!std::is_reference_v<Value>, "GL jobs return values, not references");

  if (isCurrentThread()) {
    if constexpr (std::is_void_v<Value>) {
      job();
      return Result::success();
    } else {
      return Result::success(job());
    }
  }

  auto task = std::make_shared<std::packaged_task<Value()>>(std::forward<Job>(job));
  auto future = task->get_future();
  if (!post([task] { (*task)(); })) {
    return Result::failure("the GL thread has stopped");
  }
  if constexpr (std::is_void_v<Value>) {
    future.get();
    return Result::success();
  } else {
    return Result::success(future.get());
  }
}

}  // namespace platform
