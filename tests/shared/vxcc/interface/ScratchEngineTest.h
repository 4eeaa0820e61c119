#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

// An engine over an empty scratch data folder and an empty style, whose map server nobody
// listens on: for the flat interface's functions that need a started engine but no map.
// Tests change `parameters` before start().
class ScratchEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parameters.dataPaths[0] = scratch / "data";
    parameters.mapServerUrl = "http://127.0.0.1:9/vxemaps/versioned/full/";
    parameters.styleFolderPath = scratch.path();
    parameters.styleFilePath = scratch / "style.json";
    writeWholeFile(scratch / "style.json", "{}");
  }
  void TearDown() override { VX_Finalize(); }

  void start() { ASSERT_TRUE(VX_Initialize(parameters)); }

  ScratchFolder scratch;
  VXInitParameters parameters;
};

// The same engine writing the flat interface's "VX_API" lines into a log folder of its own.
class ApiLoggedEngineTest : public ScratchEngineTest {
 protected:
  void SetUp() override {
    ScratchEngineTest::SetUp();
    EngineLog& log = EngineLog::instance();
    log.setOutputBits(EngineLog::kAppendToFile);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::VX_API), true);
    ASSERT_TRUE(log.setLogFolder(logs.path(), 0));
  }
  std::string apiLog() const { return readWholeFile(logs / "VX_API.appLog"); }

  ScratchFolder logs;
};
