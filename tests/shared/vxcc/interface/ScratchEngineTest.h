#pragma once

#include <gtest/gtest.h>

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
