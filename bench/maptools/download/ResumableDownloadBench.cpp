// A 256 MiB file from the loopback stand-in into the library folder through a resumable
// download whose progress goes through a serial queue (as a grouped download's does) to
// the main queue, against the client's plain download of the same file. Peak memory must
// stay flat, and a resume at half way must fetch none of the bytes already held.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "bench/BenchFolder.h"
#include "bench/PairedRatio.h"
#include "platform/appfolders/AppFolders.h"
#include "platform/http/HttpClient.h"
#include "platform/http/ResumableDownload.h"
#include "platform/runloop/Dispatch.h"
#include "platform/runloop/MainLoop.h"
#include "platform/runloop/SerialQueue.h"
#include "tools/standin/server.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// 256 << 20 = 268435456 bytes.
constexpr std::size_t kFileBytes = std::size_t{256} << 20;

long peakRssKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The application's folders and the served file, made once for the process.
struct Environment {
  // The served file is written once and shared as the server's root folder. The main loop is bound
  // on the thread that first calls environment().
  Environment() : folder("resumable-download") {
    ::setenv("YPK_HOME", (folder.path() / "home").c_str(), 1);
    BenchFolder::writeFile(folder.path() / "served" / "large.tsm", kFileBytes);
    server = std::make_unique<standin::Server>(standin::Options{.root = folder.path() / "served"});
    platform::MainLoop::bindToCurrentThread();
  }
  std::string address() const { return server->baseUrl() + "/large.tsm"; }
  // The library folder follows YPK_HOME, which was set to the home subfolder.
  fs::path library() const { return platform::AppFolders::standard().library(); }

  BenchFolder folder;
  std::unique_ptr<standin::Server> server;
};

Environment& environment() {
  static Environment instance;
  return instance;
}

// These fields are written only by blocks posted to the main queue, so runUntil on the main thread
// reads them directly. succeeded is set together with ended, and lastRequestBytes is the byte
// count of the latest progress event.
struct Counted {
  std::uint64_t progressEvents = 0;
  std::int64_t lastRequestBytes = 0;
  bool succeeded = false;
  bool ended = false;
};

// Starts a resumable download of the file whose progress reaches the main queue through
// a serial queue; `onProgress` runs on the main queue with each event.
std::shared_ptr<platform::ResumableDownload> startDownload(
    platform::HttpClient& client, Counted& counted,
    std::function<void(const platform::ResumableProgress&)> onProgress = {}) {
  // Progress and completion both go to one serial queue, and each handler re-posts to the main
  // queue. `counted` is captured by reference, so it must outlive every block posted for this
  // download.
  Environment& env = environment();
  platform::HttpRequest request;
  request.url = env.address();
  auto download = platform::ResumableDownload::create(client, request, env.library());
  const auto relay = platform::SerialQueue::create("bench.grouped");
  download->setProgressQueue(relay);
  download->setCompletionQueue(relay);
  download->setProgressHandler([&counted, onProgress](const platform::ResumableProgress& progress) {
    platform::mainQueue().async([&counted, onProgress, progress] {
      ++counted.progressEvents;
      counted.lastRequestBytes = progress.requestBytesReceived;
      if (onProgress) {
        onProgress(progress);
      }
    });
  });
  download->setCompletionHandlers(
      [&counted](const std::string&) {
        platform::mainQueue().async([&counted] { counted.succeeded = counted.ended = true; });
      },
      [&counted](const platform::HttpError&) {
        platform::mainQueue().async([&counted] { counted.ended = true; });
      });
  download->start();
  return download;
}

void BM_ResumableDownloadAgainstPlainDownload(benchmark::State& state) {
  Environment& env = environment();
  platform::HttpClient client;
  std::uint64_t events = 0;
  double oursSeconds = 0;
  // Removing the earlier file makes each run a full download rather than a resume. Only this
  // lambda's time feeds the event rate.
  auto ours = [&] {
    fs::remove(env.library() / "large.tsm");
    Counted counted;
    const auto start = std::chrono::steady_clock::now();
    const auto download = startDownload(client, counted);
    platform::MainLoop::runUntil([&] { return counted.ended; }, 5min);
    oursSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    events += counted.progressEvents;
    return counted.succeeded && fs::file_size(env.library() / "large.tsm") == kFileBytes;
  };
  // The plain download writes outside the library folder, so it never collides with the resumable
  // one's file.
  auto plain = [&] {
    bool done = false;
    bool ok = false;
    platform::HttpRequest request;
    request.url = env.address();
    client.download(request, env.folder.path() / "plain.tsm",
                    [&](const platform::HttpResponse&, const std::optional<platform::HttpError>& e) {
                      ok = !e;
                      done = true;
                    });
    platform::MainLoop::runUntil([&] { return done; }, 5min);
    return ok;
  };
  const long rssBefore = peakRssKilobytes();
  // UseManualTime makes the reported time come from what measurePair sets for each iteration, not
  // from the loop's wall time.
  measurePair(state, ours, plain);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
  // This is progress events per second of the resumable downloads alone.
  state.counters["progress_events_per_s"] = static_cast<double>(events) / oursSeconds;
  state.counters["peak_rss_growth_MB"] =
      static_cast<double>(peakRssKilobytes() - rssBefore) / 1024.0;
}
BENCHMARK(BM_ResumableDownloadAgainstPlainDownload)
    ->Iterations(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Paused once half the file is held, then resumed: the bytes fetched twice.
void BM_ResumeAtHalfWay(benchmark::State& state) {
  Environment& env = environment();
  platform::HttpClient client;
  std::int64_t refetched = 0;
  for (auto _ : state) {
    fs::remove(env.library() / "large.tsm");
    Counted first;
    std::shared_ptr<platform::ResumableDownload> download;
    bool paused = false;
    // `download` is declared first so the handler can capture it by reference and pause it once
    // half the file is held.
    download = startDownload(client, first, [&](const platform::ResumableProgress& progress) {
      if (!paused && progress.fileBytesHeld >= static_cast<std::int64_t>(kFileBytes / 2)) {
        paused = true;
        download->pause();
      }
    });
    // The wait also ends if the download finishes before a half-way event is seen.
    platform::MainLoop::runUntil([&] { return paused || first.ended; }, 5min);
    const auto held = static_cast<std::int64_t>(fs::file_size(download->partialFilePath()));
    Counted second;
    // The second download of the same address into the same library folder picks up the partial
    // file.
    const auto resumed = startDownload(client, second);
    platform::MainLoop::runUntil([&] { return second.ended; }, 5min);
    if (!second.succeeded) {
      state.SkipWithError("the resumed download failed");
      break;
    }
    // refetched = held + bytes of the second request − file size. For example, 134217728 held plus
    // 134217728 fetched gives 0, while a restart from zero gives `held`. Only the last iteration's
    // value is reported.
    refetched = held + second.lastRequestBytes - static_cast<std::int64_t>(kFileBytes);
  }
  state.counters["refetched_bytes"] = static_cast<double>(refetched);
}
BENCHMARK(BM_ResumeAtHalfWay)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
