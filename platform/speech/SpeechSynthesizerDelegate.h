#pragma once

#include <memory>

namespace platform {

class SpeechUtterance;

// What a speech synthesizer tells of its utterances. Every report does nothing unless
// overridden. Reports come on the speaking thread, with no lock of the synthesizer held,
// so a delegate may speak, stop or pause from inside one.
class SpeechSynthesizerDelegate {
 public:
  virtual ~SpeechSynthesizerDelegate() = default;

  virtual void speechSynthesizerDidStart(const std::shared_ptr<SpeechUtterance>& /*utterance*/) {}
  virtual void speechSynthesizerDidFinish(const std::shared_ptr<SpeechUtterance>& /*utterance*/) {}
  virtual void speechSynthesizerDidPause(const std::shared_ptr<SpeechUtterance>& /*utterance*/) {}
  virtual void speechSynthesizerDidContinue(
      const std::shared_ptr<SpeechUtterance>& /*utterance*/) {}
  virtual void speechSynthesizerDidCancel(const std::shared_ptr<SpeechUtterance>& /*utterance*/) {}
};

}  // namespace platform
