#pragma once

#include <string>

#include "shared/vxcc/base/log/EngineLog.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

// The Router module's log lines written to a scratch folder for the test to read.
class RouterLogFolder {
 public:
  RouterLogFolder() {
    EngineLog& log = EngineLog::instance();
    log.setOutputBits(EngineLog::kAppendToFile);
    log.setLevelSwitches(true, true, true);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Router), true);
    log.setLogFolder(folder_.path(), 0);
  }
  std::string text() const { return readWholeFile(folder_ / "Router.appLog"); }

 private:
  ScratchFolder folder_;
};
