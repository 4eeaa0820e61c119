#include <gtest/gtest.h>

#include <deque>
#include <numeric>

#include "platform/speech/UtterancePlayback.h"
#include "platform/speech/WavFile.h"
#include "tests/platform/files/ScratchFolder.h"
#include "tests/support/WavSound.h"

using platform::PlaybackRequest;

namespace {

// A playback whose waits move the stepped clock by the time waited, so that playing takes
// no real time, and whose requests come from a script: each request is handed over once the
// clock has reached its time.
class ScriptedPlayback {
 public:
  struct Step {
    double atSeconds;
    PlaybackRequest request;
  };

  explicit ScriptedPlayback(std::deque<Step> script) : script_(std::move(script)) {
    file_ = platform::WavFile::create(folder_ / "played.wav", 22050);
    playback_ = std::make_unique<platform::UtterancePlayback>(
        *file_, clock_,
        platform::PlaybackControls{[this] { return next(); },
                                   [this](double seconds) { wait(seconds); },
                                   [this] { reports_.push_back("pause"); },
                                   [this] { reports_.push_back("continue"); }});
  }

  // Samples numbered from 1 in blocks of 500, a word ending every 1,000 samples; answers
  // whether playing went on to the end.
  bool play(int samples) {
    for (int at = 0; at < samples; at += 500) {
      std::vector<std::int16_t> block(500);
      std::iota(block.begin(), block.end(), static_cast<std::int16_t>(at + 1));
      const std::vector<std::uint64_t> wordEnds{static_cast<std::uint64_t>(at + 500)};
      if (!playback_->add(block, at % 1000 == 500 ? wordEnds : std::vector<std::uint64_t>{})) {
        return false;
      }
    }
    return playback_->finish();
  }

  std::vector<std::int16_t> played() {
    file_->finish();
    return readWav(folder_ / "played.wav").value_or(WavSound{}).samples;
  }
  const std::vector<std::string>& reports() const { return reports_; }

 private:
  // Time passes, up to the next scripted request at most.
  void wait(double seconds) {
    const double untilNext = script_.empty() ? seconds : script_.front().atSeconds - clock_.now();
    clock_.advance(untilNext > 0 ? std::min(seconds, untilNext) : seconds);
  }

  platform::TimedPlaybackRequest next() {
    if (script_.empty() || clock_.now() < script_.front().atSeconds) {
      return {};
    }
    const PlaybackRequest request = script_.front().request;
    script_.pop_front();
    return {request, clock_.now()};
  }

  ScratchFolder folder_;
  platform::SteppedPlaybackClock clock_;
  std::deque<Step> script_;
  std::unique_ptr<platform::WavFile> file_;
  std::unique_ptr<platform::UtterancePlayback> playback_;
  std::vector<std::string> reports_;
};

std::vector<std::int16_t> numbered(int count) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
  std::iota(samples.begin(), samples.end(), static_cast<std::int16_t>(1));
  return samples;
}

}  // namespace

TEST(UtterancePlayback, StopsAtTheClockOrAtTheNextWordEnd) {
  const struct {
    PlaybackRequest request;
    bool playsToTheEnd;
    std::size_t length;
  } cases[] = {
      {PlaybackRequest::None, true, 6000},
      // 2,500 samples played: at once there, or at the end of the word then playing.
      {PlaybackRequest::StopImmediately, false, 2500},
      {PlaybackRequest::StopAtWordEnd, false, 3000},
  };
  for (const auto& c : cases) {
    ScriptedPlayback playback({{2500.0 / 22050, c.request}});
    EXPECT_EQ(playback.play(6000), c.playsToTheEnd);
    const auto played = playback.played();
    ASSERT_EQ(played.size(), c.length);
    EXPECT_EQ(played, numbered(static_cast<int>(c.length)));
  }
}

TEST(UtterancePlayback, PauseAndContinueLeaveNoGap) {
  for (const PlaybackRequest pause :
       {PlaybackRequest::PauseImmediately, PlaybackRequest::PauseAtWordEnd}) {
    // Paused for 3 s of the clock: the file does not hold them.
    ScriptedPlayback playback({{2500.0 / 22050, pause}, {3.0, PlaybackRequest::Continue}});
    EXPECT_TRUE(playback.play(6000));
    EXPECT_EQ(playback.played(), numbered(6000));
    EXPECT_EQ(playback.reports(), (std::vector<std::string>{"pause", "continue"}));
  }
}

TEST(UtterancePlayback, StopsWhilePausedWhereThePauseBegan) {
  ScriptedPlayback playback({{2500.0 / 22050, PlaybackRequest::PauseAtWordEnd},
                             {1.0, PlaybackRequest::StopAtWordEnd}});
  EXPECT_FALSE(playback.play(6000));
  EXPECT_EQ(playback.played(), numbered(3000));
}

TEST(UtterancePlayback, ContinuingBeforeAPauseTakesEffectCancelsIt) {
  ScriptedPlayback playback({{2500.0 / 22050, PlaybackRequest::PauseAtWordEnd},
                             {2600.0 / 22050, PlaybackRequest::Continue}});
  EXPECT_TRUE(playback.play(6000));
  EXPECT_EQ(playback.played(), numbered(6000));
  EXPECT_TRUE(playback.reports().empty());
}
