/*
 * Speaks a fixed paragraph in each of three locales through SpeechSynthesizer, with the shared
 * SpeechOutput writing to a scratch folder. It measures process CPU time around each
 * speak-and-wait and reads the audio length from the size of the written file. A delegate counts
 * finished utterances, and a condition variable lets the benchmark thread block until each one
 * ends. A second benchmark times WavFile writing ten seconds of samples.
 */
#include <benchmark/benchmark.h>

#include <time.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/speech/SpeechOutput.h"
#include "platform/speech/SpeechSynthesizer.h"
#include "platform/speech/WavFile.h"

namespace {

// A locale for choosing the voice, paired with UTF-8 text to speak.
struct Paragraph {
  const char* locale;
  const char* text;
};

// Indexed by DenseRange(0, 2): 0 is en-US, 1 is de-DE, 2 is ru-RU. The last text is spelled as
// escaped UTF-8 bytes.
const Paragraph kParagraphs[] = {
    {"en-US",
     "In three hundred metres, turn right onto Boulevard Albert Premier. Then keep left and "
     "follow the road along the harbour until you reach the tunnel under the palace."},
    {"de-DE",
     "In dreihundert Metern rechts abbiegen auf den Boulevard Albert Premier. Danach links "
     "halten und der Strasse am Hafen folgen, bis Sie den Tunnel unter dem Palast erreichen."},
    {"ru-RU",
     "\xd0\xa7\xd0\xb5\xd1\x80\xd0\xb5\xd0\xb7 \xd1\x82\xd1\x80\xd0\xb8\xd1\x81\xd1\x82\xd0\xb0 "
     "\xd0\xbc\xd0\xb5\xd1\x82\xd1\x80\xd0\xbe\xd0\xb2 \xd0\xbf\xd0\xbe\xd0\xb2\xd0\xb5\xd1\x80"
     "\xd0\xbd\xd0\xb8\xd1\x82\xd0\xb5 \xd0\xbd\xd0\xb0\xd0\xbf\xd1\x80\xd0\xb0\xd0\xb2\xd0\xbe. "
     "\xd0\x97\xd0\xb0\xd1\x82\xd0\xb5\xd0\xbc \xd0\xb4\xd0\xb5\xd1\x80\xd0\xb6\xd0\xb8\xd1\x82"
     "\xd0\xb5\xd1\x81\xd1\x8c \xd0\xbb\xd0\xb5\xd0\xb2\xd0\xb5\xd0\xb5."},
};

// CLOCK_PROCESS_CPUTIME_ID counts CPU time on every thread of the process, so synthesis done on
// other threads is included.
double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Waits for each utterance's end.
class Finishes : public platform::SpeechSynthesizerDelegate {
 public:
  // May run on another thread, so the count changes under the mutex and notify_all wakes waitFor.
  void speechSynthesizerDidFinish(const std::shared_ptr<platform::SpeechUtterance>&) override {
    std::lock_guard lock(mutex_);
    ++finished_;
    changed_.notify_all();
  }
  // Waits until the running total reaches count. The total is cumulative, so the caller passes the
  // number spoken so far.
  void waitFor(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return finished_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int finished_ = 0;
};

// Both benchmarks use this one folder, which is created if missing.
std::filesystem::path scratchFolder() {
  const auto folder = std::filesystem::temp_directory_path() / "ypk-bench-speech";
  std::filesystem::create_directories(folder);
  return folder;
}

// Seconds of sound synthesised and written per second of the process's processor time.
void BM_SynthesisSpeed(benchmark::State& state) {
  const Paragraph& paragraph = kParagraphs[state.range(0)];
  const auto folder = scratchFolder();
  platform::SpeechOutput::shared().setFolder(folder, "bench-");
  platform::SpeechOutput::shared().setClock(platform::PlaybackClock::unpaced());
  platform::SpeechSynthesizer synthesizer;
  auto finishes = std::make_shared<Finishes>();
  synthesizer.setDelegate(finishes);
  double audioSeconds = 0;
  double cpuSeconds = 0;
  int spoken = 0;
  for (auto _ : state) {
    auto utterance = std::make_shared<platform::SpeechUtterance>(paragraph.text);
    utterance->setVoice(platform::SpeechVoice::withLanguage(paragraph.locale).value());
    const double cpuBefore = processCpuSeconds();
    synthesizer.speak(utterance);
    // spoken grows by one per iteration, matching the cumulative count in Finishes.
    finishes->waitFor(++spoken);
    cpuSeconds += processCpuSeconds() - cpuBefore;
    // Subtracts the 44-byte WAV header, then divides by 2 bytes per sample at 22050 samples per
    // second. For example, a 441,044-byte file gives 10 s.
    audioSeconds += static_cast<double>(std::filesystem::file_size(*utterance->outputFile()) - 44) /
                    (2.0 * 22050);
  }
  state.SetLabel(paragraph.locale);
  // A value above 1 means more seconds of sound were produced than CPU seconds were spent.
  state.counters["audio_s_per_cpu_s"] = audioSeconds / cpuSeconds;
  // The shared output is pointed away from the folder before the folder is removed.
  platform::SpeechOutput::shared().setFolder(std::nullopt);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SynthesisSpeed)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Writing ten seconds of samples into a WAV file.
void BM_WavWrite(benchmark::State& state) {
  const auto path = scratchFolder() / "bench.wav";
  // 10 × 22050 = 220,500 samples, all with the value 1000.
  const std::vector<std::int16_t> samples(10 * 22050, 1000);
  for (auto _ : state) {
    // Each iteration creates the file again at the same path.
    auto file = platform::WavFile::create(path, 22050);
    file->append(samples);
    benchmark::DoNotOptimize(file->finish());
  }
  // 2 bytes per sample gives 441,000 bytes per iteration.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * samples.size() * 2));
  std::filesystem::remove_all(path.parent_path());
}
BENCHMARK(BM_WavWrite)->Unit(benchmark::kMillisecond);

}  // namespace
