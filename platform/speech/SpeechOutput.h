#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/speech/PlaybackClock.h"

namespace platform {

// Where played speech goes: one WAV file per utterance (16-bit mono samples), named by a
// prefix and a running number from 01 ("utterance-01.wav"), in a folder the host sets.
// Without a folder speech is dropped, as on a device without sound.
class SpeechOutput {
 public:
  static SpeechOutput& shared();

  // Sets the folder and the file names' prefix, and numbers the files from 01 again. No
  // folder drops speech.
  void setFolder(std::optional<std::filesystem::path> folder,
                 std::string filePrefix = "utterance-");

  std::shared_ptr<PlaybackClock> clock() const;
  // Real time until set.
  void setClock(std::shared_ptr<PlaybackClock> clock);

  // The file the next utterance is played into, or none without a folder.
  std::optional<std::filesystem::path> takeNextFile();
  // Whether the failure to write into the current folder should still be logged: true once
  // per folder set.
  bool takeFailureToLog();

 private:
  mutable std::mutex mutex_;
  std::optional<std::filesystem::path> folder_;
  std::string filePrefix_;
  int nextNumber_ = 1;
  bool failureLogged_ = false;
  std::shared_ptr<PlaybackClock> clock_ = PlaybackClock::realTime();
};

}  // namespace platform
