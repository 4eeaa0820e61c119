#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "platform/appfolders/AppFolders.h"
#include "shared/vxcc/base/log/EngineLog.h"

// The logs a test of the kit reads to follow what the kit and its engine did: the kit's own
// log in the application's documents, and the engine's API log, which names every call of
// the flat interface in order.
namespace kit_logs {

// Switches both logs on, the engine's written into `engineLogFolder` (made when missing).
inline void switchOn(const std::filesystem::path& engineLogFolder) {
  EngineLog& log = EngineLog::instance();
  log.setOutputBits(EngineLog::kAppendToFile);
  log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::VX_API), true);
  std::filesystem::create_directories(engineLogFolder);
  log.setLogFolder(engineLogFolder.string(), 0);
  TSLogger::sharedInstance().setEnabled(true);
  TSLogger::sharedInstance().createNewLogFile();
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every line the kit has logged, once its queued lines are written.
inline std::string kitLog() {
  TSLogger::sharedInstance().waitForQueuedLines();
  std::string text;
  const auto folder = platform::AppFolders::standard().documents() / "TSMapsLogs";
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    text += readFile(entry.path());
  }
  return text;
}

// The engine's API log file in its folder.
inline std::filesystem::path apiLogFile(const std::filesystem::path& engineLogFolder) {
  return engineLogFolder / "VX_API.appLog";
}

}  // namespace kit_logs
