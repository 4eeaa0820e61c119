#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "shared/vxcc/style/gl/ShaderSetup.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

// A surfaceless GL thread with the bundle's shader programs, and a scratch folder whose "logs"
// take the engine log. Tests release what they made on the GL thread in releaseOnGLThread.
class ShaderProgramsGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    captureEngineLog(logFolder());
    gl = startGLThread();
    ASSERT_NE(gl, nullptr);
    ASSERT_TRUE(gl->run([] {
                    ShaderSetup shaders{bundleShaderFolder()};
                    return ShaderLibrary::instance().init(shaders);
                  }).value() != 0);
  }

  void TearDown() override {
    if (gl != nullptr) {
      ASSERT_TRUE(gl->run([this] {
                      releaseOnGLThread();
                      ShaderLibrary::instance().reset();
                    }).ok());
    }
  }

  virtual void releaseOnGLThread() {}

  std::string logFolder() const { return scratch / "logs"; }

  // Runs a job on the GL thread and waits for it.
  template <typename Job>
  void onGL(Job&& job) {
    auto done = gl->run(std::forward<Job>(job));
    ASSERT_TRUE(done.ok()) << done.error();
  }

  ScratchFolder scratch;
  std::unique_ptr<platform::GLThread> gl;
};
