/*
 * Checks the shared text-to-speech player, whose speech the shared speech output writes as WAV
 * files into a scratch folder, timed by an unpaced or stepped clock. The fixture points the output
 * at that folder and clock before attaching PlayerReports as the delegate. TearDown cancels
 * speech, waits until the synthesizer is silent, releases the shared instance, and resets the
 * folder, clock, other-audio flag and system version, so the next test starts from the same state.
 * PlayerReports answers only the will-play method and records it with its asking thread. The other
 * kinds listed by kinds() come through SpeechReports.
 */
#include <gtest/gtest.h>

#include <thread>

#include "TSMapsFramework/TSMaps/Routing/speech/TSTTSPlayer.h"
#include "platform/speech/AudioSession.h"
#include "platform/speech/SpeechOutput.h"
#include "platform/ui/Device.h"
#include "tests/platform/files/ScratchFolder.h"
#include "tests/support/Eventually.h"
#include "tests/support/SpeechReports.h"
#include "tests/support/WavSound.h"

namespace {

// Long enough that the spoken WAV lasts between one and six seconds, as the first test checks.
constexpr const char* kEightWords = "Turn left onto Boulevard Albert Premier, then continue.";

// Hears the synthesizer's reports and, before each text, the utterance and the thread it
// was asked on.
class PlayerReports : public SpeechReports<TSTTSPlayerDelegate> {
 public:
  bool respondsTo(Method method) const override { return method == Method::WillPlayUtterance; }
  void TTSPlayerWillPlayUtterance(
      TSTTSPlayer& /*player*/, const std::shared_ptr<platform::SpeechUtterance>& u) override {
    // Overwritten on each call, so it holds the thread of the latest one.
    askedOn = std::this_thread::get_id();
    record("will play", u);
  }
  std::thread::id askedOn;
};

class TTSPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SpeechOutput::shared().setFolder(folder_.path());
    platform::SpeechOutput::shared().setClock(platform::PlaybackClock::unpaced());
    player_->setDelegate(reports_);
  }
  void TearDown() override {
    player_->cancelPlayingInstructionsImmediately(true);
    EXPECT_TRUE(eventually([&] { return !player_->synthesizer()->isSpeaking(); }));
    TSTTSPlayer::releaseSharedInstanceForTesting();
    platform::SpeechOutput::shared().setFolder(std::nullopt);
    platform::SpeechOutput::shared().setClock(nullptr);
    platform::AudioSession::shared().setOtherAudioPlaying(false);
    platform::Device::current().setSystemVersion("8.0");
  }

  // Counts the entries in the scratch folder, where each spoken text leaves its WAV file.
  std::size_t filesInFolder() const {
    return static_cast<std::size_t>(std::distance(
        std::filesystem::directory_iterator(folder_.path()), std::filesystem::directory_iterator()));
  }

  ScratchFolder folder_;
  // The shared instance taken here is released in TearDown, so the next test's fixture asks for it
  // afresh.
  std::shared_ptr<TSTTSPlayer> player_ = TSTTSPlayer::sharedInstance();
  std::shared_ptr<PlayerReports> reports_ = std::make_shared<PlayerReports>();
};

}  // namespace

TEST_F(TTSPlayerTest, PlayStringSpeaksTheSentenceIntoOneWavFile) {
  EXPECT_EQ(TSTTSPlayer::sharedInstance(), player_);
  EXPECT_EQ(player_->ttsDelegate().lock(), reports_);
  player_->playString(kEightWords, 3);
  // With the unpaced clock the whole sequence runs without the test stepping time. The will-play
  // question is asked on this thread before the start and finish reports.
  ASSERT_TRUE(reports_->waitFor("finish"));
  EXPECT_EQ(reports_->kinds(), (std::vector<std::string>{"will play", "start", "finish"}));
  EXPECT_EQ(reports_->askedOn, std::this_thread::get_id());
  const auto said = reports_->reports().front().utterance;
  EXPECT_EQ(said->speechString(), kEightWords);
  EXPECT_EQ(said->voice().language(), "en-US");
  EXPECT_FLOAT_EQ(said->rate(), 0.07f);

  ASSERT_EQ(filesInFolder(), 1u);
  // value_or gives an empty sound when the file can't be read, so the field checks fail rather
  // than the test stopping on an empty optional.
  const WavSound sound = readWav(said->outputFile().value()).value_or(WavSound{});
  EXPECT_EQ(sound.sampleRate, 22050);
  EXPECT_EQ(sound.channels, 1);
  EXPECT_EQ(sound.bitsPerSample, 16);
  EXPECT_GT(sound.seconds(), 1.0);
  EXPECT_LT(sound.seconds(), 6.0);
  EXPECT_GT(sound.rms(), 500.0);
  // The sox description must begin with the same rate, channel count and bit depth that were read
  // from the header.
  EXPECT_EQ(soxiDescription(*said->outputFile()).substr(0, 11), "22050 1 16 ");
}

TEST_F(TTSPlayerTest, VolumeZeroOrNoSettingsSpeakNothingAndTellNobody) {
  player_->textToSpeechConfig()->setVolume(0);
  player_->playString(kEightWords, 3);
  // Volume zero, and then no settings at all, each make playString do nothing: no speech, no
  // report and no file.
  player_->setTextToSpeechConfig(nullptr);
  player_->playString(kEightWords, 3);
  EXPECT_FALSE(player_->synthesizer()->isSpeaking());
  EXPECT_TRUE(reports_->kinds().empty());
  EXPECT_EQ(filesInFolder(), 0u);
}

TEST_F(TTSPlayerTest, UtterancesTakeTheSettingsWithTheRateOfTheSystemVersion) {
  const auto config = player_->textToSpeechConfig();
  config->setRate(0.1f);
  config->setPitchMultiplier(1.5f);
  config->setVolume(0.5f);
  config->setPreUtteranceDelay(0.25);
  config->setPostUtteranceDelay(0.75);
  const struct {
    const char* systemVersion;
    float rate;
  } cases[] = {{"7.0", 0.1f}, {"8.4", 0.1f}, {"9.0", 0.6f}, {"12.1", 0.6f}};
  for (const auto& c : cases) {
    platform::Device::current().setSystemVersion(c.systemVersion);
    const auto u =
        player_->updateUtteranceFromConfig(std::make_shared<platform::SpeechUtterance>("x"));
    EXPECT_FLOAT_EQ(u->rate(), c.rate) << c.systemVersion;
    EXPECT_FLOAT_EQ(u->pitchMultiplier(), 1.5f);
    EXPECT_FLOAT_EQ(u->volume(), 0.5f);
    EXPECT_EQ(u->preUtteranceDelay(), 0.25);
    EXPECT_EQ(u->postUtteranceDelay(), 0.75);
  }
  player_->setTextToSpeechConfig(nullptr);
  // With no settings, the utterance gets a rate of 0.001.
  EXPECT_FLOAT_EQ(
      player_->updateUtteranceFromConfig(std::make_shared<platform::SpeechUtterance>("x"))->rate(),
      0.001f);
}

TEST_F(TTSPlayerTest, OtherAudioOnVersion8RenewsTheSynthesizerWithTheDelegate) {
  platform::AudioSession::shared().setOtherAudioPlaying(true);
  const struct {
    const char* systemVersion;
    bool renewed;
  } cases[] = {{"9.0", false}, {"7.0", false}, {"8.0", true}};
  for (const auto& c : cases) {
    platform::Device::current().setSystemVersion(c.systemVersion);
    const auto before = player_->synthesizer();
    player_->updateUtteranceFromConfig(std::make_shared<platform::SpeechUtterance>("x"));
    EXPECT_EQ(player_->synthesizer() != before, c.renewed) << c.systemVersion;
    EXPECT_EQ(player_->synthesizer()->delegate().lock(), reports_);
  }
  // The renewed synthesizer speaks and reports to the delegate.
  player_->playString(kEightWords, 1);
  EXPECT_TRUE(reports_->waitFor("finish"));
}

TEST_F(TTSPlayerTest, PlayingNeverWaitsForSynthesisAndObeysStopPauseAndResume) {
  auto clock = std::make_shared<platform::SteppedPlaybackClock>();
  platform::SpeechOutput::shared().setClock(clock);
  // The clock holds the speech back: each call still returns at once.
  for (int i = 0; i < 3; ++i) {
    player_->playString(kEightWords, 12);
  }
  ASSERT_TRUE(reports_->waitFor("start"));
  // Time is stepped around the pause request so that the pause can take effect and be reported.
  clock->advance(0.5);
  player_->pausePlayingInstructions();
  clock->advance(1.0);
  ASSERT_TRUE(reports_->waitFor("pause"));
  player_->resumePlayingInstructions();
  ASSERT_TRUE(reports_->waitFor("continue"));
  player_->cancelPlayingInstructionsImmediately(false);
  // Stepping ten seconds after the cancel lets the cancel be reported. Only one file remains,
  // although three texts were queued.
  clock->advance(10.0);
  ASSERT_TRUE(reports_->waitFor("cancel"));
  EXPECT_TRUE(eventually([&] { return !player_->synthesizer()->isSpeaking(); }));
  // The 12 passed to playString gives a ru-RU voice, just as 3 gave en-US in the first test.
  EXPECT_EQ(reports_->reports().front().utterance->voice().language(), "ru-RU");
  EXPECT_EQ(filesInFolder(), 1u);
}
