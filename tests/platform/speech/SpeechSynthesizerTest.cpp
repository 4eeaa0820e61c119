/*
 * Checks that SpeechSynthesizer turns utterances into 22,050 Hz mono 16-bit WAV files in a scratch
 * folder, and that rate, volume and delays change the measured sound. It also checks that stop and
 * pause land where a stepped playback clock says playing reached, and that odd text, wild
 * parameters, long queues and a missing folder are handled. SetUp points the shared SpeechOutput
 * at the folder with an unpaced clock, so speech takes no real time; timing tests install a
 * SteppedPlaybackClock and advance it by hand. Delegate reports are collected by kind, and tests
 * wait on counts of those kinds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/speech/SpeechOutput.h"
#include "platform/speech/SpeechSynthesizer.h"
#include "tests/platform/files/ScratchFolder.h"
#include "tests/support/Eventually.h"
#include "tests/support/SpeechReports.h"
#include "tests/support/WavSound.h"

using platform::SpeechBoundary;
using platform::SpeechUtterance;

namespace {

constexpr const char* kSentence = "Turn left onto Boulevard Albert Premier, then continue.";
constexpr const char* kLongText =
    "In two hundred metres turn right onto the Avenue de la Costa, then keep left at the fork "
    "and follow the road along the harbour until you reach the tunnel under the palace.";
// What a word-end stop may run past the clock: a long word of the texts above.
constexpr double kLongestWordSeconds = 1.0;
// The play position's granularity while playing in real time.
constexpr double kBufferSeconds = 1024.0 / 22050;

using Reports = SpeechReports<platform::SpeechSynthesizerDelegate>;

class SpeechSynthesizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SpeechOutput::shared().setFolder(folder_.path());
    platform::SpeechOutput::shared().setClock(platform::PlaybackClock::unpaced());
    synthesizer_.setDelegate(reports_);
  }
  void TearDown() override {
    // Stops any speech still running and waits for it, then detaches the shared output from this
    // test's folder and clock.
    synthesizer_.stopSpeakingAtBoundary(SpeechBoundary::Immediate);
    EXPECT_TRUE(eventually([&] { return !synthesizer_.isSpeaking(); }));
    platform::SpeechOutput::shared().setFolder(std::nullopt);
    platform::SpeechOutput::shared().setClock(nullptr);
  }

  static std::shared_ptr<SpeechUtterance> utterance(const std::string& text) {
    auto made = std::make_shared<SpeechUtterance>(text);
    made->setVoice(platform::SpeechVoice::withLanguage("en-US").value());
    return made;
  }

  // Speaks the utterance to its end and reads its file.
  WavSound spoken(const std::shared_ptr<SpeechUtterance>& said) {
    // Waiting for the current count plus one keeps a finish from an earlier utterance from
    // satisfying the wait.
    const std::size_t finished = countOf("finish") + 1;
    synthesizer_.speak(said);
    EXPECT_TRUE(reports_->waitFor("finish", finished));
    const auto file = said->outputFile();
    // A missing or unreadable file gives an empty WavSound, which measures zero seconds.
    return file ? readWav(*file).value_or(WavSound{}) : WavSound{};
  }

  std::size_t countOf(const std::string& kind) const {
    std::size_t count = 0;
    for (const auto& k : reports_->kinds()) {
      count += k == kind ? 1 : 0;
    }
    return count;
  }

  std::size_t filesInFolder() const {
    return static_cast<std::size_t>(std::distance(
        std::filesystem::directory_iterator(folder_.path()), std::filesystem::directory_iterator()));
  }

  ScratchFolder folder_;
  std::shared_ptr<Reports> reports_ = std::make_shared<Reports>();
  platform::SpeechSynthesizer synthesizer_;
};

}  // namespace

TEST_F(SpeechSynthesizerTest, ASentenceBecomesOneWavFileOfSpeech) {
  const auto said = utterance(kSentence);
  const WavSound sound = spoken(said);
  // The first file written into the folder is named utterance-01.wav.
  EXPECT_EQ(said->outputFile(), folder_.path() / "utterance-01.wav");
  EXPECT_EQ(filesInFolder(), 1u);
  EXPECT_EQ(sound.sampleRate, 22050);
  EXPECT_EQ(sound.channels, 1);
  EXPECT_EQ(sound.bitsPerSample, 16);
  EXPECT_GT(sound.seconds(), 1.0);
  EXPECT_LT(sound.seconds(), 6.0);
  EXPECT_GT(sound.rms(), 500.0);
  const std::string soxi = soxiDescription(*said->outputFile());
  // The description starts with rate, channels and bits, then the length in seconds, which must
  // match the parsed length within 1 ms.
  EXPECT_EQ(soxi.substr(0, 11), "22050 1 16 ") << soxi;
  EXPECT_NEAR(std::stod(soxi.substr(11)), sound.seconds(), 0.001) << soxi;
  EXPECT_EQ(reports_->kinds(), (std::vector<std::string>{"start", "finish"}));
}

TEST_F(SpeechSynthesizerTest, RateVolumeAndDelaysShapeTheSound) {
  const WavSound normal = spoken(utterance(kSentence));

  auto faster = utterance(kSentence);
  faster->setRate(0.14f);
  const double lengthRatio = spoken(faster).seconds() / normal.seconds();
  // The faster utterance must last between 0.4 and 0.7 of the normal length.
  EXPECT_GT(lengthRatio, 0.4);
  EXPECT_LT(lengthRatio, 0.7);

  auto softer = utterance(kSentence);
  softer->setVolume(0.5f);
  const double rmsRatio = spoken(softer).rms() / normal.rms();
  // Half volume must give between 0.35 and 0.65 of the normal RMS.
  EXPECT_GT(rmsRatio, 0.35);
  EXPECT_LT(rmsRatio, 0.65);

  auto delayed = utterance(kSentence);
  delayed->setPreUtteranceDelay(0.5);
  delayed->setPostUtteranceDelay(0.25);
  const WavSound withDelays = spoken(delayed);
  EXPECT_GE(withDelays.leadingSilenceSeconds(), 0.5);
  // The two delays add 0.5 + 0.25 = 0.75 s to the normal length, give or take 0.1 s.
  EXPECT_NEAR(withDelays.seconds(), normal.seconds() + 0.75, 0.1);
}

TEST_F(SpeechSynthesizerTest, StopsAndPausesWhereTheClockHasPlayed) {
  // Measured with the unpaced clock before the stepped clock is installed, as the length a paused
  // run must match.
  const double fullLength = spoken(utterance(kLongText)).seconds();
  auto clock = std::make_shared<platform::SteppedPlaybackClock>();
  platform::SpeechOutput::shared().setClock(clock);

  // Each case: the stop at 1.0 s of playing, and how far past it the file may end.
  const struct {
    SpeechBoundary boundary;
    double atLeast;
    double atMost;
  } stops[] = {{SpeechBoundary::Immediate, 1.0 - kBufferSeconds, 1.0 + kBufferSeconds},
               {SpeechBoundary::Word, 1.0, 1.0 + kLongestWordSeconds}};
  for (const auto& stop : stops) {
    const auto said = utterance(kLongText);
    const std::size_t started = countOf("start") + 1;
    synthesizer_.speak(said);
    // Waiting for start before advancing makes the 1.0 s count as playing time.
    ASSERT_TRUE(reports_->waitFor("start", started));
    clock->advance(1.0);
    EXPECT_TRUE(synthesizer_.stopSpeakingAtBoundary(stop.boundary));
    // A word-end stop plays on to the word's end at the clock's pace.
    clock->advance(kLongestWordSeconds);
    ASSERT_TRUE(eventually([&] { return !synthesizer_.isSpeaking(); }));
    const double length = readWav(*said->outputFile()).value_or(WavSound{}).seconds();
    EXPECT_GE(length, stop.atLeast);
    EXPECT_LE(length, stop.atMost);
  }
  // Both stops, immediate and word-end, are reported as cancel.
  EXPECT_EQ(countOf("cancel"), 2u);

  const auto paused = utterance(kLongText);
  // Counted before speaking: the start may be reported before speak() returns.
  const std::size_t pausedStarted = countOf("start") + 1;
  synthesizer_.speak(paused);
  ASSERT_TRUE(reports_->waitFor("start", pausedStarted));
  clock->advance(1.0);
  EXPECT_TRUE(synthesizer_.pauseSpeakingAtBoundary(SpeechBoundary::Word));
  clock->advance(kLongestWordSeconds);
  ASSERT_TRUE(reports_->waitFor("pause"));
  EXPECT_TRUE(synthesizer_.isPaused());
  // Time passing while paused is not played.
  clock->advance(5.0);
  EXPECT_TRUE(synthesizer_.continueSpeaking());
  clock->advance(fullLength + 5.0);
  // Two finishes: this one and the one from measuring fullLength.
  ASSERT_TRUE(reports_->waitFor("finish", 2));
  // The 5 s spent paused is not in the file, so the length stays within 2% of the full length.
  EXPECT_NEAR(readWav(*paused->outputFile()).value_or(WavSound{}).seconds(), fullLength,
              0.02 * fullLength);
}

TEST_F(SpeechSynthesizerTest, HostileTextsAndParametersAreSpokenSafely) {
  // An empty text writes no file.
  const auto empty = utterance("");
  spoken(empty);
  EXPECT_FALSE(empty->outputFile());
  EXPECT_EQ(filesInFolder(), 0u);

  // Ill-formed UTF-8 and markup are spoken as plain text.
  for (const std::string& text :
       {std::string("Rue \xff\xfe de la Costa"), std::string("<audio src=\"x.wav\"/> left"),
        std::string("[[h@'loU]] <speak>right</speak>"), std::string("left\0right", 10)}) {
    EXPECT_GT(spoken(utterance(text)).seconds(), 0.2) << text;
  }

  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN, negative and huge values are applied to every parameter together.
  for (const float value : {nan, -1.0f, 1e9f}) {
    auto said = utterance("Left.");
    said->setRate(value);
    said->setPitchMultiplier(value);
    said->setVolume(value);
    said->setPreUtteranceDelay(value);
    said->setPostUtteranceDelay(value);
    const WavSound sound = spoken(said);
    ASSERT_TRUE(said->outputFile()) << value;
    // Delays are at most 10 s each.
    EXPECT_LE(sound.seconds(), 25.0) << value;
  }
}

TEST_F(SpeechSynthesizerTest, LongQueuesAndTextsStopWithoutWaitingForSynthesis) {
  auto clock = std::make_shared<platform::SteppedPlaybackClock>();
  platform::SpeechOutput::shared().setClock(clock);
  // 64 KB of words: its speaking waits on the clock, never the caller.
  std::string longText;
  // Adds the seven-byte word until the text reaches 64 KiB.
  while (longText.size() < 64 * 1024) {
    longText += "avenue ";
  }
  synthesizer_.speak(utterance(longText));
  for (int i = 0; i < 1000; ++i) {
    synthesizer_.speak(utterance(kSentence));
  }
  ASSERT_TRUE(reports_->waitFor("start"));
  EXPECT_TRUE(synthesizer_.stopSpeakingAtBoundary(SpeechBoundary::Immediate));
  ASSERT_TRUE(eventually([&] { return !synthesizer_.isSpeaking(); }));
  // Only the long utterance started; the 1000 queued behind it are dropped with no report of their
  // own.
  EXPECT_EQ(reports_->kinds(), (std::vector<std::string>{"start", "cancel"}));
  // Only the long utterance wrote a file.
  EXPECT_EQ(filesInFolder(), 1u);
  // With nothing speaking, a second stop returns false.
  EXPECT_FALSE(synthesizer_.stopSpeakingAtBoundary(SpeechBoundary::Immediate));
}

TEST_F(SpeechSynthesizerTest, SpeechIntoARemovedFolderIsDroppedAndLoggedOnce) {
  std::filesystem::remove_all(folder_.path());
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) {
    const auto said = utterance(kSentence);
    spoken(said);
    EXPECT_FALSE(said->outputFile());
  }
  const std::string log = testing::internal::GetCapturedStderr();
  // Three failed utterances produce a single log line, naming the first file name.
  EXPECT_EQ(log, "Speech: cannot write " + (folder_.path() / "utterance-01.wav").string() +
                     "; speech is dropped\n");
  // Recreated so the folder exists again after the test.
  std::filesystem::create_directories(folder_.path());
}
