#pragma once

#include <atomic>

namespace platform {

// The device's audio as the application sees it. No other application plays sound here, so
// the answer is false until a test says otherwise.
class AudioSession {
 public:
  static AudioSession& shared();

  bool isOtherAudioPlaying() const { return otherAudioPlaying_.load(); }
  void setOtherAudioPlaying(bool playing) { otherAudioPlaying_.store(playing); }

 private:
  std::atomic<bool> otherAudioPlaying_{false};
};

}  // namespace platform
