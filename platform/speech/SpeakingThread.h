#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/speech/EspeakEngine.h"
#include "platform/speech/SpeechSynthesizerDelegate.h"
#include "platform/speech/SpeechUtterance.h"
#include "platform/speech/UtterancePlayback.h"

namespace platform {

// One synthesizer's side of the speaking thread. Guarded by the thread's mutex.
class SpeechChannel {
 public:
  std::weak_ptr<SpeechSynthesizerDelegate> delegate;
  std::size_t queued = 0;
  bool playing = false;
  bool paused = false;
  bool closed = false;
  // The clock of the utterance being played, which stamps the requests made meanwhile.
  std::shared_ptr<PlaybackClock> clock;
  std::vector<TimedPlaybackRequest> requests;
};

// An utterance as it was when handed over: its text made safe and its parameters in the
// synthesizer's terms.
struct SpeechJob {
  std::shared_ptr<SpeechChannel> channel;
  std::shared_ptr<SpeechUtterance> utterance;
  std::string text;
  espeak::VoiceParameters voice;
  std::uint64_t silenceBefore = 0;
  std::uint64_t silenceAfter = 0;
};

// The one thread that renders every synthesizer's utterances, in the order they came. It
// lives as long as the process, so that synthesizers destroyed while the process exits
// still find it.
class SpeakingThread {
 public:
  static SpeakingThread& shared();

  void enqueue(SpeechJob job);
  // Drops the channel's queued utterances and stops its playing one. False when it had none.
  bool stop(const std::shared_ptr<SpeechChannel>& channel, PlaybackRequest request);
  // Passes a pause or continue to the channel's playing utterance. False when the request
  // finds nothing to act on.
  bool request(const std::shared_ptr<SpeechChannel>& channel, PlaybackRequest request);
  void close(const std::shared_ptr<SpeechChannel>& channel);
  bool isSpeaking(const std::shared_ptr<SpeechChannel>& channel) const;
  bool isPaused(const std::shared_ptr<SpeechChannel>& channel) const;
  std::weak_ptr<SpeechSynthesizerDelegate> delegate(
      const std::shared_ptr<SpeechChannel>& channel) const;
  void setDelegate(const std::shared_ptr<SpeechChannel>& channel,
                   std::weak_ptr<SpeechSynthesizerDelegate> delegate);

 private:
  SpeakingThread();
  void run();
  void play(const SpeechJob& job);
  TimedPlaybackRequest takeRequest(SpeechChannel& channel);
  // Under the mutex.
  static void pushRequest(SpeechChannel& channel, PlaybackRequest request);
  void tell(const SpeechJob& job,
            void (SpeechSynthesizerDelegate::*report)(const std::shared_ptr<SpeechUtterance>&));

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<SpeechJob> jobs_;
};

}  // namespace platform
