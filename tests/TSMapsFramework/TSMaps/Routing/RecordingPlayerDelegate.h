/*
 * A speech player delegate that answers only for the will-play method. There it stores each
 * utterance's text under a mutex, and spoken returns a copy of the texts in call order.
 */
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TSMapsFramework/TSMaps/Routing/speech/TSTTSPlayer.h"
#include "TSMapsFramework/TSMaps/Routing/speech/TSTTSPlayerDelegate.h"

// What the speech player was asked to speak.
class RecordingPlayerDelegate : public TSTTSPlayerDelegate {
 public:
  bool respondsTo(Method method) const override { return method == Method::WillPlayUtterance; }
  void TTSPlayerWillPlayUtterance(
      TSTTSPlayer&, const std::shared_ptr<platform::SpeechUtterance>& utterance) override {
    std::lock_guard lock(mutex_);
    spoken_.push_back(utterance->speechString());
  }
  std::vector<std::string> spoken() const {
    std::lock_guard lock(mutex_);
    return spoken_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> spoken_;
};
