#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shared/vxcc/style/gl/GLCapabilities.h"
#include "shared/vxcc/style/gl/ShaderLibrary.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"
#include "tests/shared/vxcc/style/gl/GLTestSupport.h"

// A GL thread, the engine log filed into a scratch folder, and a shader library of the test's
// own over a driver stand-in. Every GL call goes through onGL.
class ShaderLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logFolder = scratch / "logs";
    captureEngineLog(logFolder);
    gl = startGLThread();
    ASSERT_NE(gl, nullptr);
  }

  void TearDown() override {
    if (gl != nullptr) {
      onGL([this] {
        library.reset();
        capabilities.reset();
      });
    }
  }

  template <typename Job>
  void onGL(Job&& job) {
    auto done = gl->run(std::forward<Job>(job));
    ASSERT_TRUE(done.ok()) << done.error();
  }

  // On the GL thread: makes the capabilities and library on first use, then runs init.
  int initLibrary(const std::string& folder, uint8_t reload = 0) {
    if (library == nullptr) {
      capabilities = std::make_unique<GLCapabilities>(driver);
      library = std::make_unique<ShaderLibrary>(*capabilities);
    }
    setup.folder = folder;
    setup.reload = reload;
    return library->init(setup);
  }

  std::vector<std::string> logMessages() const { return rendererLogMessages(logFolder); }
  std::vector<std::string> logErrors() const { return rendererLogErrors(logFolder); }

  ScratchFolder scratch;
  std::string logFolder;
  DriverStandIn driver;
  ShaderSetup setup;
  std::unique_ptr<GLCapabilities> capabilities;
  std::unique_ptr<ShaderLibrary> library;
  std::unique_ptr<platform::GLThread> gl;
};
