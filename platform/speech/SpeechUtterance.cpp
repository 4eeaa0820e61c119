/*
 * Reads and sets the output file under its own mutex; the getter returns a copy, never a reference
 * into the guarded field.
 */
#include "platform/speech/SpeechUtterance.h"

namespace platform {

std::optional<std::filesystem::path> SpeechUtterance::outputFile() const {
  std::lock_guard lock(outputFileMutex_);
  return outputFile_;
}

void SpeechUtterance::setOutputFile(std::filesystem::path file) {
  std::lock_guard lock(outputFileMutex_);
  outputFile_ = std::move(file);
}

}  // namespace platform
