/*
 * Keeps the process-wide output settings under one mutex: the folder and prefix for utterance
 * files, the running file number, the once-per-folder failure flag and the playback clock.
 * setFolder resets the numbering and the failure flag, and takeNextFile then hands out one
 * numbered path per call.
 */
#include "platform/speech/SpeechOutput.h"

#include <cstdio>

namespace platform {

SpeechOutput& SpeechOutput::shared() {
  // Never destroyed: the speaking thread may still ask for it while the process exits.
  static auto* output = new SpeechOutput();
  return *output;
}

void SpeechOutput::setFolder(std::optional<std::filesystem::path> folder,
                             std::string filePrefix) {
  std::lock_guard lock(mutex_);
  folder_ = std::move(folder);
  filePrefix_ = std::move(filePrefix);
  nextNumber_ = 1;
  failureLogged_ = false;
}

std::shared_ptr<PlaybackClock> SpeechOutput::clock() const {
  std::lock_guard lock(mutex_);
  return clock_;
}

void SpeechOutput::setClock(std::shared_ptr<PlaybackClock> clock) {
  std::lock_guard lock(mutex_);
  // A null clock restores real time instead of being stored.
  clock_ = clock ? std::move(clock) : PlaybackClock::realTime();
}

std::optional<std::filesystem::path> SpeechOutput::takeNextFile() {
  std::lock_guard lock(mutex_);
  if (!folder_) {
    return std::nullopt;
  }
  char number[16];
  // At least two digits, so the files run 01, 02, 03; past 99 the number grows wider (100) and
  // does not wrap.
  std::snprintf(number, sizeof number, "%02d", nextNumber_++);
  return *folder_ / (filePrefix_ + number + ".wav");
}

bool SpeechOutput::takeFailureToLog() {
  std::lock_guard lock(mutex_);
  const bool first = !failureLogged_;
  failureLogged_ = true;
  return first;
}

}  // namespace platform
