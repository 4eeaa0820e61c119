#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

// Loads style texts typed by the tests and reads back the engine log of the load.
class StyleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineLog& log = EngineLog::instance();
    log.setOutputBits(EngineLog::kAppendToFile);
    log.setLevelSwitches(true, true, true);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Core), true);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Styler), true);
    ASSERT_TRUE(log.setLogFolder(scratch / "logs", 0));
  }

  // A collection loaded from `text` at this detail level and display density.
  std::unique_ptr<StyleCollection> load(const std::string& text, uint32_t detail = 0,
                                        int32_t density = 0) {
    auto style = std::make_unique<StyleCollection>();
    style->prepareLoad(0, scratch.path() + "/", scratch / "style.json", detail, density);
    style->loadFromText(text);
    return style;
  }

  std::string stylerLog() { return readWholeFile(scratch / "logs/Styler.appLog"); }
  std::size_t stylerLines(const std::string& text) {
    const std::string log = stylerLog();
    std::size_t count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
      ++count;
    }
    return count;
  }

  ScratchFolder scratch;
};
