#include <benchmark/benchmark.h>

#include <filesystem>

#include "TSMapsFramework/TSMaps/Routing/speech/TSTTSPlayer.h"
#include "platform/speech/SpeechOutput.h"

namespace {

// The return of playString while the speaking thread is busy: engine threads call it holding
// a callback slot's lock, so it must not wait for synthesis.
void BM_PlayStringReturns(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path() / "ypk-bench-tts-player";
  std::filesystem::create_directories(folder);
  platform::SpeechOutput::shared().setFolder(folder);
  // A clock that never moves keeps the first text playing.
  platform::SpeechOutput::shared().setClock(std::make_shared<platform::SteppedPlaybackClock>());
  const auto player = TSTTSPlayer::sharedInstance();
  for (auto _ : state) {
    player->playString("In three hundred metres, turn right onto Boulevard Albert Premier.", 3);
  }
  player->cancelPlayingInstructionsImmediately(true);
  TSTTSPlayer::releaseSharedInstanceForTesting();
  platform::SpeechOutput::shared().setFolder(std::nullopt);
  platform::SpeechOutput::shared().setClock(nullptr);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PlayStringReturns)->Iterations(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
