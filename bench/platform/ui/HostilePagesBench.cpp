// The hostile pages of the web view's tests (a table of 200 rows spanning a million
// columns, unmatched end tags and implicitly nested rt elements nesting tens of thousands
// deep, 20,000 style rules over 50,000 elements, twenty addresses of one 8192 x 4096 JPEG)
// opened as an article screen opens them, with the view's own time budgets: read, judged,
// laid out at 320 points and drawn. "Opened again" takes the remembered verdict. Run one
// page per process (--benchmark_filter) for its peak memory, which the counter peak_rss_MB
// gives (the process's highest resident size).

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "bench/platform/ui/BenchSupport.h"
#include "platform/ui/toolkit/Rendering.h"
#include "platform/ui/web/PreparedPages.h"
#include "platform/ui/web/WebURL.h"
#include "platform/ui/web/WebView.h"
#include "tests/platform/ui/web/HostilePages.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

const fs::path& pictureFolder() {
  static const fs::path folder = [] {
    fs::path made = fs::temp_directory_path() / ("ypk-hostile-bench-" + std::to_string(::getpid()));
    fs::create_directories(made);
    testing::writeHostilePictures(made);
    return made;
  }();
  return folder;
}

void open(const std::string& html) {
  auto web = std::make_shared<WebView>(Rect{{0, 0}, {320, 480}});
  web->setSandbox(WebSandbox({pictureFolder()}));
  web->loadHTMLString(html, fileURLOfPath(pictureFolder()) + "/");
  bench::pump();
  web->layoutIfNeeded();
  benchmark::DoNotOptimize(renderView(*web, 1));
  benchmark::DoNotOptimize(web->pageReport());
}

void reportPeak(benchmark::State& state, const testing::HostilePage& page) {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.SetLabel(page.name);
}

void BM_HostilePageOpened(benchmark::State& state) {
  bench::bindMainThread();
  const auto page = testing::hostilePages().at(static_cast<std::size_t>(state.range(0)));
  pictureFolder();
  for (auto _ : state) {
    PreparedPages::shared().clear();
    open(page.html);
  }
  reportPeak(state, page);
}
BENCHMARK(BM_HostilePageOpened)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_HostilePageOpenedAgain(benchmark::State& state) {
  bench::bindMainThread();
  const auto page = testing::hostilePages().at(static_cast<std::size_t>(state.range(0)));
  PreparedPages::shared().clear();
  open(page.html);
  for (auto _ : state) {
    open(page.html);
  }
  reportPeak(state, page);
}
BENCHMARK(BM_HostilePageOpenedAgain)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform
