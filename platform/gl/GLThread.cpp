/*
 * Runs one thread that owns an EGL off-screen context and executes queued GL jobs in order. start
 * spawns the thread and blocks on a promise the thread fulfils once it has created the context,
 * made it current and read the driver strings; if that failed, start joins the thread. post, stop
 * and loop share the queue and the stopping flag under mutex_.
 */
#include "platform/gl/GLThread.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <exception>
#include <iostream>
#include <system_error>

namespace platform {

namespace {

std::string glString(GLenum name) {
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  // glGetString can return null, for instance without a current context, so null becomes an empty
  // string.
  return text != nullptr ? text : "";
}

}  // namespace

GLResult<std::unique_ptr<GLThread>> GLThread::start(EGLDisplayRoute route) {
  using Result = GLResult<std::unique_ptr<GLThread>>;
  std::unique_ptr<GLThread> glThread(new GLThread());
  std::promise<GLResult<void>> started;
  auto startedFuture = started.get_future();

  try {
    glThread->thread_ =
        std::thread([self = glThread.get(), route, started = std::move(started)]() mutable {
          self->threadId_ = std::this_thread::get_id();
          auto created = EGLOffscreenContext::create(route);
          if (!created) {
            eglReleaseThread();
            started.set_value(GLResult<void>::failure(created.error()));
            return;
          }
          std::unique_ptr<EGLOffscreenContext> context = std::move(created).value();
          // On failure the context and the thread's EGL state are released before the result is
          // reported, so start's join returns promptly.
          if (auto current = context->makeCurrent(); !current) {
            context.reset();
            eglReleaseThread();
            started.set_value(current);
            return;
          }
          // info_ is written before set_value, so start's wait on the future orders it before any
          // caller reads info().
          self->info_ = {glString(GL_RENDERER), glString(GL_VENDOR), glString(GL_VERSION),
                         glString(GL_SHADING_LANGUAGE_VERSION), context->description()};
          started.set_value(GLResult<void>::success());
          self->loop(std::move(context));
        });
  } catch (const std::system_error& error) {
    return Result::failure(std::string("the GL thread could not be started: ") + error.what());
  }

  auto outcome = startedFuture.get();
  if (!outcome) {
    glThread->thread_.join();
    return Result::failure(outcome.error());
  }
  return Result::success(std::move(glThread));
}

GLThread::~GLThread() {
  stop();
}

bool GLThread::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      return false;
    }
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

void GLThread::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (isCurrentThread()) {
    // From a GL job, a join would wait on its own thread, so only the flag is set; loop then ends
    // once the queue is empty.
    return;
  }
  std::lock_guard joinLock(joinMutex_);
  if (thread_.joinable()) {
    thread_.join();
  }
}

void GLThread::loop(std::unique_ptr<EGLOffscreenContext> context) {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // An empty queue after the wait means stopping_ is set, so every job posted before stop runs
      // first.
      if (jobs_.empty()) {
        break;
      }
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    try {
      job();
    } catch (const std::exception& error) {
      std::cerr << "GL job failed: " << error.what() << '\n';
    } catch (...) {
      std::cerr << "GL job failed with an unknown exception\n";
    }
  }
  context.reset();
  // Mesa keeps per-thread state until the thread says it is done with EGL.
  eglReleaseThread();
}

}  // namespace platform
