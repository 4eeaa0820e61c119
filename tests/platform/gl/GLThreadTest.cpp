/*
 * Tests a thread that owns an EGL context for GLES 2. start builds the context along one of two
 * display routes. post queues a job without waiting, and run queues a job and waits for its value
 * or its exception. The tests check that the context is current only on that thread, that jobs
 * never overlap and keep each poster's order, and that a run nested inside a job does not
 * deadlock. They also check that stop drains queued jobs and then refuses new ones, and that a
 * failure to make a context comes with text.
 */
#include "platform/gl/GLThread.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

namespace platform {
namespace {

std::unique_ptr<GLThread> startGLThread(EGLDisplayRoute route = EGLDisplayRoute::SurfacelessFirst) {
  auto started = GLThread::start(route);
  // A machine without a usable context is a failure: CI always has Mesa's surfaceless platform.
  EXPECT_TRUE(started.ok()) << started.error();
  // A failed start yields null, which each test stops on before touching the thread.
  return started.ok() ? std::move(started).value() : nullptr;
}

TEST(GLThread, OwnsAnES2ContextThatIsCurrentOnlyOnItsThread) {
  auto glThread = startGLThread();
  ASSERT_NE(glThread, nullptr);
  EXPECT_NE(glThread->info().version.find("OpenGL ES"), std::string::npos)
      << glThread->info().version;
  EXPECT_FALSE(glThread->info().renderer.empty());
  // The display description names the route taken; the default route is the surfaceless one.
  EXPECT_NE(glThread->info().display.find("surfaceless"), std::string::npos);

  auto currentThere = glThread->run([] { return eglGetCurrentContext() != EGL_NO_CONTEXT; });
  ASSERT_TRUE(currentThere.ok()) << currentThere.error();
  EXPECT_TRUE(currentThere.value());
  // The test's own thread has no current context.
  EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
  EXPECT_FALSE(glThread->isCurrentThread());
  EXPECT_TRUE(glThread->run([&] { return glThread->isCurrentThread(); }).value());
}

TEST(GLThread, RunsJobsOneAtATimeInEachPostersOrder) {
  auto glThread = startGLThread();
  ASSERT_NE(glThread, nullptr);
  constexpr int kPosters = 4;
  constexpr int kJobsEach = 250;
  // ran needs no lock because every job runs on the one GL thread, and the test reads it back
  // through run rather than directly.
  std::vector<std::pair<int, int>> ran;  // touched only on the GL thread
  // Each job raises running on entry; a fetch_add that sees anything but zero means two jobs
  // overlapped.
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};

  std::vector<std::thread> posters;
  for (int poster = 0; poster < kPosters; ++poster) {
    // poster is captured by value because the loop variable changes while the threads run.
    posters.emplace_back([&, poster] {
      for (int job = 0; job < kJobsEach; ++job) {
        EXPECT_TRUE(glThread->post([&, poster, job] {
          if (running.fetch_add(1) != 0) {
            overlapped = true;
          }
          ran.emplace_back(poster, job);
          running.fetch_sub(1);
        }));
      }
    });
  }
  for (auto& poster : posters) {
    poster.join();
  }
  // All posters have joined, so this run is queued after all 1000 posted jobs.
  auto ranJobs = glThread->run([&] { return ran; });
  ASSERT_TRUE(ranJobs.ok());
  ASSERT_EQ(ranJobs.value().size(), static_cast<std::size_t>(kPosters * kJobsEach));
  std::map<int, int> nextJob;
  for (const auto& [poster, job] : ranJobs.value()) {
    // nextJob[poster] starts at 0 and must rise by one per job, so each poster's jobs ran in
    // posting order, though posters may interleave.
    EXPECT_EQ(job, nextJob[poster]++) << "poster " << poster;
  }
  EXPECT_FALSE(overlapped);
}

TEST(GLThread, RunHandsBackResultsAndExceptionsAndNestsWithoutDeadlock) {
  auto glThread = startGLThread();
  ASSERT_NE(glThread, nullptr);
  EXPECT_EQ(glThread->run([] { return 42; }).value(), 42);
  EXPECT_TRUE(glThread->run([] {}).ok());
  // An exception thrown in a run job comes back as a throw on the caller's thread, not as an error
  // result.
  EXPECT_THROW(glThread->run([]() -> int { throw std::runtime_error("job failed"); }),
               std::runtime_error);

  // The inner run is issued from the GL thread while the outer job is still running; 7 plus 1
  // gives 8.
  auto nested = glThread->run([&] { return glThread->run([] { return 7; }).value() + 1; });
  ASSERT_TRUE(nested.ok());
  EXPECT_EQ(nested.value(), 8);
}

TEST(GLThread, KeepsRunningAfterAPostedJobThrows) {
  auto glThread = startGLThread();
  ASSERT_NE(glThread, nullptr);
  // post returns true once the job is queued, and its throw must not end the thread.
  ASSERT_TRUE(glThread->post([] { throw std::runtime_error("posted job failed"); }));
  EXPECT_EQ(glThread->run([] { return 1; }).value(), 1);
}

TEST(GLThread, StopRunsQueuedJobsThenRefusesNewOnes) {
  auto glThread = startGLThread();
  ASSERT_NE(glThread, nullptr);
  std::atomic<int> ran{0};
  for (int job = 0; job < 100; ++job) {
    ASSERT_TRUE(glThread->post([&] { ++ran; }));
  }
  glThread->stop();
  // stop returns only after the 100 queued jobs have run.
  EXPECT_EQ(ran.load(), 100);
  EXPECT_FALSE(glThread->post([] {}));
  auto refused = glThread->run([] { return 1; });
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "the GL thread has stopped");
  glThread->stop();  // a second stop is harmless
}

TEST(GLThread, StopRequestedFromAJobTakesEffectAfterThatJob) {
  auto glThread = startGLThread();
  ASSERT_NE(glThread, nullptr);
  // The job that calls stop still finishes and its run succeeds; only later work is refused.
  ASSERT_TRUE(glThread->run([&] { glThread->stop(); }).ok());
  EXPECT_FALSE(glThread->post([] {}));
}

TEST(GLThread, TwoThreadsShareTheDisplayAndOneStoppingLeavesTheOtherWorking) {
  auto first = startGLThread();
  auto second = startGLThread();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Destroying the first thread must leave the display that the second thread shares usable.
  first.reset();
  auto cleared = second->run([] {
    // A surfaceless context has no default framebuffer to clear.
    GLuint texture = 0;
    GLuint framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // A 4x4 RGBA texture with no initial data serves as the colour buffer to clear.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The error is read before the deletes, so it reflects the clear.
    const GLenum error = glGetError();
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
    return error;
  });
  ASSERT_TRUE(cleared.ok());
  EXPECT_EQ(cleared.value(), static_cast<GLenum>(GL_NO_ERROR));
  auto displayAlive =
      second->run([] { return eglQueryString(eglGetCurrentDisplay(), EGL_VENDOR) != nullptr; });
  EXPECT_TRUE(displayAlive.value());
}

TEST(GLThread, FallsBackToAPbufferOnTheDefaultDisplay) {
  // Without a window system the default display of Mesa needs to be told its platform.
  ::setenv("EGL_PLATFORM", "surfaceless", 1);
  auto glThread = startGLThread(EGLDisplayRoute::DefaultDisplayPbuffer);
  ASSERT_NE(glThread, nullptr);
  // On this route a draw surface is current, unlike the surfaceless route.
  EXPECT_NE(glThread->info().display.find("pbuffer"), std::string::npos)
      << glThread->info().display;
  EXPECT_TRUE(
      glThread->run([] { return eglGetCurrentSurface(EGL_DRAW) != EGL_NO_SURFACE; }).value());
}

TEST(GLThread, ReportsWhyNoContextCouldBeMade) {
  // A window-system display that is not there: the default display cannot be initialised.
  ::setenv("EGL_PLATFORM", "x11", 1);
  ::setenv("DISPLAY", ":4242", 1);
  auto started = GLThread::start(EGLDisplayRoute::DefaultDisplayPbuffer);
  ASSERT_FALSE(started.ok());
  // The text names the default display, which tells the reader which step failed.
  EXPECT_NE(started.error().find("default display"), std::string::npos) << started.error();
}

}  // namespace
}  // namespace platform
