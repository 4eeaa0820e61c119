#pragma once

#include <memory>

#include "platform/speech/SpeechSynthesizerDelegate.h"
#include "platform/speech/SpeechUtterance.h"

namespace platform {

class SpeechChannel;

// Where stopping and pausing take effect: at once, or at the end of the word being played.
enum class SpeechBoundary { Immediate, Word };

// Speaks utterances in the order they are handed over, one after another, into the speech
// output (SpeechOutput). No call waits for synthesis: the texts of every synthesizer are
// rendered on one speaking thread.
class SpeechSynthesizer {
 public:
  SpeechSynthesizer();
  // Drops what is queued and stops the utterance being played, telling nobody.
  ~SpeechSynthesizer();
  SpeechSynthesizer(const SpeechSynthesizer&) = delete;
  SpeechSynthesizer& operator=(const SpeechSynthesizer&) = delete;

  std::weak_ptr<SpeechSynthesizerDelegate> delegate() const;
  void setDelegate(std::weak_ptr<SpeechSynthesizerDelegate> delegate);

  // Queues the utterance and returns at once.
  void speak(std::shared_ptr<SpeechUtterance> utterance);
  // Drops the queued utterances and stops the one being played (a paused one too). False
  // when nothing was speaking.
  bool stopSpeakingAtBoundary(SpeechBoundary boundary);
  // False when nothing is being played.
  bool pauseSpeakingAtBoundary(SpeechBoundary boundary);
  // Continues a paused utterance where it stopped. False when nothing is paused.
  bool continueSpeaking();

  // Whether an utterance is queued, being played or paused.
  bool isSpeaking() const;
  bool isPaused() const;

 private:
  std::shared_ptr<SpeechChannel> channel_;
};

}  // namespace platform
