/*
 * Plays one utterance into a WAV file, paced by a clock. add buffers synthesized samples and word
 * ends, then pump writes as far as the clock allows while applying stop, pause and continue
 * requests from the controls; finish pumps out the rest. A request picks a target: the play
 * position at the request's time, or the first word end after it. Writing halts there.
 */
#include "platform/speech/UtterancePlayback.h"

#include <algorithm>
#include <cmath>

#include "platform/speech/EspeakEngine.h"

namespace platform {
namespace {

// How long a wait for the clock lasts before the clock is read again: a stepped clock tells
// no one when it moves.
constexpr double kClockPollSeconds = 0.01;
// How long a paused utterance waits before asking again for a request.
constexpr double kPausedPollSeconds = 0.05;
// Samples written at one go while playing in real time, about 46 ms.
constexpr std::uint64_t kWriteBlock = 1024;

}  // namespace

UtterancePlayback::UtterancePlayback(WavFile& file, PlaybackClock& clock,
                                     PlaybackControls controls)
    : file_(file), clock_(clock), controls_(std::move(controls)), originTime_(clock.now()) {}

bool UtterancePlayback::add(std::span<const std::int16_t> samples,
                            std::span<const std::uint64_t> wordEnds) {
  if (stopped_) {
    return false;
  }
  for (const std::uint64_t end : wordEnds) {
    // Keeps word ends strictly increasing, as the binary search needs; repeated or earlier ends
    // are dropped.
    if (wordEnds_.empty() || end > wordEnds_.back()) {
      wordEnds_.push_back(end);
    }
  }
  // Compacts only when over half the buffer is consumed, so erasing stays cheap per sample.
  if (pendingStart_ > pending_.size() / 2) {
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pendingStart_));
    pendingStart_ = 0;
  }
  pending_.insert(pending_.end(), samples.begin(), samples.end());
  return pump(false);
}

bool UtterancePlayback::addSilence(std::uint64_t count) {
  const std::vector<std::int16_t> silence(static_cast<std::size_t>(count), 0);
  return add(silence, {});
}

bool UtterancePlayback::finish() {
  return pump(true) && !stopped_;
}

std::uint64_t UtterancePlayback::clockLimit(double at) const {
  // An infinite time means no pacing: every received sample may be written.
  if (std::isinf(at)) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  const double elapsed = at - originTime_;
  // Times at or before the origin, and NaN, give the origin sample.
  if (!(elapsed > 0)) {
    return originSample_;
  }
  // The small addition keeps a time that names a sample exactly from rounding down past it.
  return originSample_ + static_cast<std::uint64_t>(elapsed * espeak::kSampleRate + 1e-6);
}

std::uint64_t UtterancePlayback::playPosition(double at) const {
  if (paused_) {
    return written_;
  }
  // Written samples count as played, so the position never falls behind written_.
  const std::uint64_t limit = clockLimit(at);
  // Unpaced, everything received so far has been played.
  return limit == std::numeric_limits<std::uint64_t>::max() ? receivedSamples()
                                                           : std::max(limit, written_);
}

std::optional<std::uint64_t> UtterancePlayback::wordEndAtOrAfter(std::uint64_t position,
                                                                 bool complete) const {
  // The first word end at or after the position. Past the last known end, a complete utterance
  // ends at its last sample, and an incomplete one waits for more samples.
  const auto found = std::lower_bound(wordEnds_.begin(), wordEnds_.end(), position);
  if (found != wordEnds_.end()) {
    return *found;
  }
  if (complete) {
    return receivedSamples();
  }
  return std::nullopt;
}

void UtterancePlayback::apply(TimedPlaybackRequest timed) {
  const PlaybackRequest request = timed.request;
  switch (request) {
    case PlaybackRequest::None:
      return;
    case PlaybackRequest::StopImmediately:
    case PlaybackRequest::StopAtWordEnd:
      target_ = Target::Stop;
      targetReference_ = playPosition(timed.at);
      // A paused utterance is already at a word's end.
      targetPosition_.reset();
      if (request == PlaybackRequest::StopImmediately || paused_) {
        targetPosition_ = targetReference_;
      }
      return;
    case PlaybackRequest::PauseImmediately:
    case PlaybackRequest::PauseAtWordEnd:
      // A pause while paused, or while a stop or pause is pending, is ignored.
      if (paused_ || target_ != Target::None) {
        return;
      }
      target_ = Target::Pause;
      targetReference_ = playPosition(timed.at);
      targetPosition_.reset();
      if (request == PlaybackRequest::PauseImmediately) {
        targetPosition_ = targetReference_;
      }
      return;
    case PlaybackRequest::Continue:
      // Continuing before a pending pause takes effect cancels it unreported; continuing a paused
      // utterance restarts the clock mapping from the written sample at the request's time.
      if (target_ == Target::Pause) {
        target_ = Target::None;
        targetPosition_.reset();
      } else if (paused_) {
        paused_ = false;
        originSample_ = written_;
        originTime_ = timed.at;
        controls_.didContinue();
      }
      return;
  }
}

void UtterancePlayback::write(std::uint64_t end) {
  if (end <= written_) {
    return;
  }
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(end - written_, pendingSize()));
  file_.append(std::span<const std::int16_t>(pending_.data() + pendingStart_, count));
  pendingStart_ += count;
  written_ += count;
}

bool UtterancePlayback::pump(bool complete) {
  for (;;) {
    if (stopped_) {
      return false;
    }
    apply(controls_.takeRequest());
    if (target_ != Target::None && !targetPosition_) {
      targetPosition_ = wordEndAtOrAfter(targetReference_, complete);
    }
    const std::uint64_t received = receivedSamples();
    // Once no more samples come, a target beyond the last sample takes effect at the end.
    if (targetPosition_ && complete) {
      targetPosition_ = std::min(*targetPosition_, received);
    }
    std::uint64_t limit = paused_ ? written_ : std::min(clockLimit(clock_.now()), received);
    if (targetPosition_) {
      limit = std::min(limit, *targetPosition_);
    }
    write(limit);
    // A reached pause reports didPause and loops, so the paused branch then waits for a continue
    // or a stop.
    if (targetPosition_ && written_ >= *targetPosition_) {
      if (target_ == Target::Stop) {
        stopped_ = true;
        return false;
      }
      target_ = Target::None;
      targetPosition_.reset();
      paused_ = true;
      controls_.didPause();
      continue;
    }
    if (paused_) {
      controls_.waitForRequest(kPausedPollSeconds);
      continue;
    }
    if (!complete) {
      // Returns to synthesis when a target waits for samples or the look-ahead is not full;
      // otherwise waits for the clock.
      const bool targetNeedsSamples =
          target_ != Target::None && (!targetPosition_ || *targetPosition_ > received);
      if (targetNeedsSamples || received - written_ < kLookAheadSamples) {
        return true;
      }
    } else if (written_ >= received) {
      return true;
    }
    // Seconds until one more block is due: with origin sample 0 and 2000 samples written, the wait
    // lasts until sample 3024 plays, capped at the poll interval so a stepped clock is read again.
    const double untilNext =
        static_cast<double>(written_ + kWriteBlock - originSample_) / espeak::kSampleRate -
        (clock_.now() - originTime_);
    controls_.waitForRequest(std::clamp(untilNext, 0.0, kClockPollSeconds));
  }
}

}  // namespace platform
