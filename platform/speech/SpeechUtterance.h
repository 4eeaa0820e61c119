#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/speech/SpeechVoice.h"

namespace platform {

// A text to speak with its voice and parameters. The synthesizer reads the parameters
// when the utterance is handed to it; later changes do not affect that speaking.
class SpeechUtterance {
 public:
  explicit SpeechUtterance(std::string text) : speechString_(std::move(text)) {}

  const std::string& speechString() const { return speechString_; }

  const SpeechVoice& voice() const { return voice_; }
  void setVoice(SpeechVoice voice) { voice_ = std::move(voice); }
  // The speaking rate on the scale where 0.07 is the synthesizer's normal speed.
  float rate() const { return rate_; }
  void setRate(float rate) { rate_ = rate; }
  float pitchMultiplier() const { return pitchMultiplier_; }
  void setPitchMultiplier(float multiplier) { pitchMultiplier_ = multiplier; }
  float volume() const { return volume_; }
  void setVolume(float volume) { volume_ = volume; }
  // Silence before and after the text, in seconds.
  double preUtteranceDelay() const { return preUtteranceDelay_; }
  void setPreUtteranceDelay(double seconds) { preUtteranceDelay_ = seconds; }
  double postUtteranceDelay() const { return postUtteranceDelay_; }
  void setPostUtteranceDelay(double seconds) { postUtteranceDelay_ = seconds; }

  // The sound file the utterance was played into, once its playing has begun.
  std::optional<std::filesystem::path> outputFile() const;
  void setOutputFile(std::filesystem::path file);

 private:
  std::string speechString_;
  SpeechVoice voice_;
  float rate_ = 0.07f;
  float pitchMultiplier_ = 1.0f;
  float volume_ = 1.0f;
  double preUtteranceDelay_ = 0.0;
  double postUtteranceDelay_ = 0.0;
  // The speaking thread sets the file while others may read it.
  mutable std::mutex outputFileMutex_;
  std::optional<std::filesystem::path> outputFile_;
};

}  // namespace platform
