#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "platform/speech/PlaybackClock.h"
#include "platform/speech/WavFile.h"

namespace platform {

// What a playing utterance is asked to do by its synthesizer.
enum class PlaybackRequest {
  None,
  StopImmediately,
  StopAtWordEnd,
  PauseImmediately,
  PauseAtWordEnd,
  Continue
};

// A request with the playback clock's time when it was made: stopping or pausing "at once"
// means where playing was then, however late the speaking thread gets to it.
struct TimedPlaybackRequest {
  PlaybackRequest request = PlaybackRequest::None;
  double at = 0;
};

// How a playing utterance reaches its synthesizer: the next request, a wait that a request
// ends early, and the reports of a pause taking effect and of continuing.
struct PlaybackControls {
  std::function<TimedPlaybackRequest()> takeRequest;
  std::function<void(double seconds)> waitForRequest;
  std::function<void()> didPause;
  std::function<void()> didContinue;
};

// Plays one utterance into its file at the clock's pace. Samples come in as synthesis makes
// them; the playback keeps at most a few seconds ahead of the play position, so a long text
// costs memory by the look-ahead, not by its length. Positions count samples from the start
// of the file (the silence before the text included).
class UtterancePlayback {
 public:
  UtterancePlayback(WavFile& file, PlaybackClock& clock, PlaybackControls controls);

  // Samples and the ends of words among them (positions from the start of the file). False
  // once the utterance is stopped: synthesis should end.
  bool add(std::span<const std::int16_t> samples, std::span<const std::uint64_t> wordEnds);
  bool addSilence(std::uint64_t count);
  // No more samples come: plays out what is left, unless stopped. Answers whether the
  // utterance played to its end.
  bool finish();

  std::uint64_t receivedSamples() const { return written_ + pendingSize(); }

  // Samples synthesis may run ahead of the play position.
  static constexpr std::uint64_t kLookAheadSamples = 2 * 22050;

 private:
  enum class Target { None, Stop, Pause };

  // Plays what the clock and the requests allow; false once stopped.
  bool pump(bool complete);
  void apply(TimedPlaybackRequest request);
  std::uint64_t playPosition(double at) const;
  std::uint64_t clockLimit(double at) const;
  std::optional<std::uint64_t> wordEndAtOrAfter(std::uint64_t position, bool complete) const;
  void write(std::uint64_t end);
  std::uint64_t pendingSize() const { return pending_.size() - pendingStart_; }

  WavFile& file_;
  PlaybackClock& clock_;
  PlaybackControls controls_;
  std::vector<std::int16_t> pending_;
  std::size_t pendingStart_ = 0;
  std::vector<std::uint64_t> wordEnds_;
  std::uint64_t written_ = 0;
  // The clock's time at which sample originSample_ plays.
  double originTime_;
  std::uint64_t originSample_ = 0;
  bool paused_ = false;
  bool stopped_ = false;
  Target target_ = Target::None;
  // Where the target takes effect; a word-end target waits for the word's end to be known.
  std::optional<std::uint64_t> targetPosition_;
  std::uint64_t targetReference_ = 0;
};

}  // namespace platform
