/*
 * Turns a capped read into true or false: only a readable file within kMaxConfigurationFileBytes
 * succeeds, and of the failures only an oversized file writes a log line.
 */
#include "shared/vxcc/advice/config/ConfigurationText.h"

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/streams/ReadWholeFile.h"

bool readConfigurationText(const std::string& path, std::string& text) {
  switch (readRegularFileCapped(path, kMaxConfigurationFileBytes, text)) {
    case CappedReadResult::kRead:
      return true;
    case CappedReadResult::kTooLarge:
      engineLogError(EngineLogModule::Advisor, "%s is larger than %zu bytes, taken as missing",
                     path.c_str(), kMaxConfigurationFileBytes);
      return false;
    case CappedReadResult::kMissing:
      break;
  }
  return false;
}
