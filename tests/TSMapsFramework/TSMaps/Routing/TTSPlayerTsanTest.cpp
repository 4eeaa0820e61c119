#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "TSMapsFramework/TSMaps/Routing/speech/TSTTSPlayer.h"
#include "platform/speech/SpeechOutput.h"
#include "tests/platform/files/ScratchFolder.h"
#include "tests/support/Eventually.h"
#include "tests/support/SpeechReports.h"

namespace {

class PlayerReports : public SpeechReports<TSTTSPlayerDelegate> {
 public:
  bool respondsTo(Method method) const override { return method == Method::WillPlayUtterance; }
  void TTSPlayerWillPlayUtterance(
      TSTTSPlayer& /*player*/, const std::shared_ptr<platform::SpeechUtterance>& u) override {
    record("will play", u);
  }
};

}  // namespace

// Engine threads, the navigation queue and the main queue call the one player at once while
// its settings, delegate and speaking change: every text is told once and spoken or stopped.
TEST(TTSPlayerThreads, CallsFromSeveralThreadsAreSerialised) {
  ScratchFolder folder;
  platform::SpeechOutput::shared().setFolder(folder.path());
  platform::SpeechOutput::shared().setClock(platform::PlaybackClock::unpaced());
  const auto player = TSTTSPlayer::sharedInstance();
  const auto reports = std::make_shared<PlayerReports>();
  player->setDelegate(reports);

  constexpr int kSpeakers = 3;
  constexpr int kTexts = 10;
  std::vector<std::thread> threads;
  for (int speaker = 0; speaker < kSpeakers; ++speaker) {
    threads.emplace_back([&, speaker] {
      for (int i = 0; i < kTexts; ++i) {
        player->playString("Turn left.", speaker);
      }
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; i < kTexts; ++i) {
      player->setTextToSpeechConfig(TSAdvisorTTSSettings::advisorTTSSettings());
      player->setDelegate(reports);
      player->pausePlayingInstructions();
      player->resumePlayingInstructions();
      player->cancelPlayingInstructionsImmediately(i % 2 == 0);
    }
  });
  for (auto& thread : threads) {
    thread.join();
  }
  // Told on the calling threads, so all before the joins end.
  std::size_t told = 0;
  for (const auto& kind : reports->kinds()) {
    told += kind == "will play" ? 1 : 0;
  }
  EXPECT_EQ(told, static_cast<std::size_t>(kSpeakers * kTexts));
  player->cancelPlayingInstructionsImmediately(true);
  EXPECT_TRUE(eventually([&] { return !player->synthesizer()->isSpeaking(); }));
  TSTTSPlayer::releaseSharedInstanceForTesting();
  platform::SpeechOutput::shared().setFolder(std::nullopt);
  platform::SpeechOutput::shared().setClock(nullptr);
}
