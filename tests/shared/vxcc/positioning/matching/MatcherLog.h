#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "shared/vxcc/base/log/EngineLog.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

// The engine log's matcher module written into a scratch folder from `start` until `stop` (or
// the end of the object), for checks that count the lines matching wrote.
class MatcherLog {
 public:
  MatcherLog() = default;
  MatcherLog(const MatcherLog&) = delete;
  MatcherLog& operator=(const MatcherLog&) = delete;
  ~MatcherLog() { stop(); }

  // False when the log cannot be written into the folder.
  bool start() {
    EngineLog& log = EngineLog::instance();
    log.setOutputBits(EngineLog::kAppendToFile);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::MapMatcher), true);
    return log.setLogFolder(folder_.path(), 0);
  }
  // An idle matcher worker logs each step: stop before counting after a replay.
  void stop() {
    EngineLog::instance().setModuleEnabled(static_cast<int32_t>(EngineLogModule::MapMatcher),
                                           false);
  }
  // What was written so far.
  std::string text() const { return readWholeFile(folder_ / "MapMatcher.appLog"); }
  // How often the line was written so far.
  std::size_t count(const std::string& line) const {
    const std::string text = this->text();
    std::size_t count = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
      ++count;
    }
    return count;
  }
  // A folder for other scratch files of the check.
  const ScratchFolder& folder() const { return folder_; }

 private:
  ScratchFolder folder_;
};
