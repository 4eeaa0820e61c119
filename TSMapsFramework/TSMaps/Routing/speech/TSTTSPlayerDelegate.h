#pragma once

#include <memory>

#include "platform/speech/SpeechSynthesizerDelegate.h"
#include "platform/speech/SpeechUtterance.h"

class TSTTSPlayer;

// Told by the speech player before each text is spoken. It is also the synthesizer's own
// delegate, so it may hear the synthesizer's reports as well. The report is sent only when
// respondsTo answers true for it.
class TSTTSPlayerDelegate : public platform::SpeechSynthesizerDelegate {
 public:
  enum class Method { WillPlayUtterance };

  virtual bool respondsTo(Method /*method*/) const { return false; }

  // On the thread that asked the player to speak.
  virtual void TTSPlayerWillPlayUtterance(
      TSTTSPlayer& /*player*/, const std::shared_ptr<platform::SpeechUtterance>& /*utterance*/) {}
};
