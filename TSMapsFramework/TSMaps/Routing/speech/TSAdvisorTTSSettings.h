#pragma once

#include <memory>

// How the speech player speaks: rate, pitch, loudness (0 silences the player) and the
// pauses before and after each text, in seconds.
class TSAdvisorTTSSettings {
 public:
  static std::shared_ptr<TSAdvisorTTSSettings> advisorTTSSettings();
  // Rate 0.17 on system version 7, 0.07 otherwise; pitch and volume 1; no pauses.
  TSAdvisorTTSSettings();

  float rate() const { return rate_; }
  void setRate(float rate) { rate_ = rate; }
  float pitchMultiplier() const { return pitchMultiplier_; }
  void setPitchMultiplier(float multiplier) { pitchMultiplier_ = multiplier; }
  float volume() const { return volume_; }
  void setVolume(float volume) { volume_ = volume; }
  double preUtteranceDelay() const { return preUtteranceDelay_; }
  void setPreUtteranceDelay(double seconds) { preUtteranceDelay_ = seconds; }
  double postUtteranceDelay() const { return postUtteranceDelay_; }
  void setPostUtteranceDelay(double seconds) { postUtteranceDelay_ = seconds; }

 private:
  float rate_;
  float pitchMultiplier_ = 1.0f;
  float volume_ = 1.0f;
  double preUtteranceDelay_ = 0.0;
  double postUtteranceDelay_ = 0.0;
};
