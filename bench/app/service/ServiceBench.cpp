/*
 * Measures four service paths against a local standin::Server: parsing a large article answer,
 * unpacking a zip archive, downloading a batch of images, and downloading one large image. Most
 * benchmarks build an Environment with a temporary root, user defaults, a DataManager over the
 * guide bundle, settings aimed at the server, and a YPKAPI. They then register server rules and,
 * in each iteration, start an asynchronous call and pump MainLoop until its callback sets a flag.
 * Rates and peak RSS are reported as counters, and the loop bound in the constructor must be the
 * one the benchmark thread pumps.
 */
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zip.h>
#include <csignal>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/core/DataManager.h"
#include "app/service/ApplicationSettings.h"
#include "app/service/ArchiveUnpacker.h"
#include "app/service/YPKAPI.h"
#include "platform/json/JsonValue.h"
#include "platform/runloop/MainLoop.h"
#include "tools/standin/server.h"

namespace fs = std::filesystem;

namespace {

// A stream that failed to open reads as end of input at once, so a missing file gives an empty
// string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes. It is a process-wide
// high-water mark that never falls, so a later benchmark in the same process inherits an earlier
// one's peak.
double peakRssMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A container and store over the generated guide, with the service settings pointing
// at a stand-in on loopback.
struct Environment {
  // The pid in the root's name keeps parallel runs in separate folders, and the loop is bound
  // first so the runUntil calls made later pump this thread.
  Environment() {
    platform::MainLoop::bindToCurrentThread();
    root = fs::temp_directory_path() / ("ypk-service-bench-" + std::to_string(getpid()));
    fs::create_directories(root);
    defaults = std::make_unique<platform::UserDefaults>(root / "defaults.plist");
    store = std::make_unique<DataManager>(platform::AppFolders(root / "container"),
                                          platform::Bundle(YPK_GUIDE_DIR), *defaults);
    ApplicationSettings settings;
    // The guide root gets a trailing slash and the upload base does not, and the settings are
    // installed before YPKAPI is made.
    settings.guideServiceRoot = server.baseUrl() + "/";
    settings.uploadServiceBase = server.baseUrl();
    ApplicationSettings::install(settings);
    api = std::make_unique<YPKAPI>(*store, client);
  }
  // YPKAPI holds a reference to *store, so it is released before the store, and both are released
  // before their folder is deleted.
  ~Environment() {
    api.reset();
    store.reset();
    fs::remove_all(root);
  }
  fs::path root;
  standin::Server server;
  std::unique_ptr<platform::UserDefaults> defaults;
  std::unique_ptr<DataManager> store;
  platform::HttpClient client;
  std::unique_ptr<YPKAPI> api;
};

// The Monaco records repeated with new ids up to `count`.
std::string articleList(std::size_t count) {
  // Records cycle through the guide's list by i % size, with ids starting at 100000 so none
  // repeat, for example i = 1999 gives id 101999.
  const auto parsed =
      platform::parseJson(readFile(fs::path(YPK_GUIDE_DIR) / "guides/1/articles.json"));
  const auto& monaco = *parsed->get<platform::PlistArray>();
  platform::PlistArray records;
  for (std::size_t i = 0; i < count; ++i) {
    auto record = *monaco[i % monaco.size()].get<platform::PlistDictionary>();
    record["id"] = static_cast<std::int64_t>(100000 + i);
    records.emplace_back(std::move(record));
  }
  return *platform::serializeJson(platform::PlistValue(std::move(records)));
}

// Every POST to getarticles.json gets the same 2000-record body, and each iteration waits up to 60
// s. A nullopt list adds 0, so failed parses show as a lower records/s, which kIsRate divides by
// the elapsed real time.
void BM_ArticleAnswer(benchmark::State& state) {
  Environment environment;
  const std::string body = articleList(2000);
  auto rule = standin::Rule::text(body);
  rule.headers.emplace_back("Content-Type", "application/json");
  environment.server.on("POST", "/app/getarticles.json").always(rule);
  std::size_t records = 0;
  for (auto _ : state) {
    bool done = false;
    environment.api->downloadArticlesForCity("1", [&](std::optional<platform::PlistArray> list) {
      records += list ? list->size() : 0;
      done = true;
    });
    platform::MainLoop::runUntil([&] { return done; }, std::chrono::seconds(60));
  }
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
  state.counters["answer_MB"] = static_cast<double>(body.size()) / 1e6;
  state.counters["peak_rss_MB"] = peakRssMegabytes();
}
BENCHMARK(BM_ArticleAnswer)->Unit(benchmark::kMillisecond)->UseRealTime();

// The archive is built once, outside the timed loop: 2000 deflated copies of a 10000-byte page.
void BM_ArchiveUnpacking(benchmark::State& state) {
  const fs::path root =
      fs::temp_directory_path() / ("ypk-unpack-bench-" + std::to_string(getpid()));
  fs::create_directories(root / "city");
  const fs::path archive = root / "html.zip";
  zipFile zip = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
  std::string page(10000, '\0');
  for (std::size_t i = 0; i < page.size(); ++i) {
    // Each byte is the 25-character pattern plus (i / 997) % 3, so the text shifts every 997
    // bytes. For example, i = 1000 gives '<' + 1, which is '='.
    page[i] = static_cast<char>("<p>Monaco guide page</p>\n"[i % 25] + (i / 997) % 3);
  }
  for (int i = 0; i < 2000; ++i) {
    zip_fileinfo info{};
    const std::string name = "monacohtml/picker" + std::to_string(i) + ".html";
    zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                          Z_DEFAULT_COMPRESSION, 0);
    zipWriteInFileInZip(zip, page.data(), static_cast<unsigned>(page.size()));
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
  // 2000 × 10000 = 20 MB unpacked per iteration, which MB/s scales by the iteration count.
  const double unpackedBytes = 2000.0 * static_cast<double>(page.size());
  for (auto _ : state) {
    // A truthy return is treated as failure, and the limits come from a default-constructed
    // ApplicationSettings.
    if (unpackArchive(archive, root / "city", ApplicationSettings{}.archiveLimits)) {
      state.SkipWithError("unpack failed");
      break;
    }
  }
  state.counters["MB/s"] = benchmark::Counter(
      unpackedBytes * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
  state.counters["archive_MB"] = static_cast<double>(fs::file_size(archive)) / 1e6;
  state.counters["peak_rss_MB"] = peakRssMegabytes();
  fs::remove_all(root);
}
BENCHMARK(BM_ArchiveUnpacking)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every GET under /Monaco/iphone/ is answered with `size` bytes of 'j' labelled as a JPEG.
void serveImages(standin::Server& server, std::size_t size) {
  auto rule = standin::Rule::text(std::string(size, 'j'));
  rule.headers.emplace_back("Content-Type", "image/jpeg");
  server.on("GET", "/Monaco/iphone/*").always(rule);
}

// Images of `size` bytes, `count` per batch, one at a time from a stand-in at `base`
// (the environment's own server when empty).
void imageBatch(benchmark::State& state, std::size_t count, std::size_t size,
                std::string base = {}) {
  // When base is empty the images come from this environment's own server. Otherwise no rule is
  // registered here, and the caller's server must answer.
  Environment environment;
  if (base.empty()) {
    serveImages(environment.server, size);
    base = environment.server.baseUrl();
  }
  platform::PlistArray records;
  for (std::size_t i = 0; i < count; ++i) {
    platform::PlistDictionary record;
    record["image_url"] = base + "/Monaco/iphone/" + std::to_string(i) + ".jpg";
    record["imagelocation"] = std::to_string(i) + ".jpg";
    records.emplace_back(std::move(record));
  }
  // The store must hold city "1", because the result is dereferenced without a check.
  const CityRecord monaco = *environment.store->cityWithId("1");
  for (auto _ : state) {
    bool done = false;
    // The completion count passed to the callback is ignored, and only the end of the batch is
    // awaited, for up to 600 s.
    environment.store->downloadImagesForSpots(records, monaco, [&](std::size_t) { done = true; });
    platform::MainLoop::runUntil([&] { return done; }, std::chrono::seconds(600));
  }
  // For BM_ImageBatch, 500 × 2 iterations = 1000 images, and 1000 × 60000 / 1e6 = 60 MB over the
  // run.
  const double images = static_cast<double>(count * state.iterations());
  state.counters["images/s"] = benchmark::Counter(images, benchmark::Counter::kIsRate);
  state.counters["MB/s"] =
      benchmark::Counter(images * static_cast<double>(size) / 1e6, benchmark::Counter::kIsRate);
  state.counters["peak_rss_MB"] = peakRssMegabytes();
}

void BM_ImageBatch(benchmark::State& state) {
  imageBatch(state, 500, 60000);
}
BENCHMARK(BM_ImageBatch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// One 64 MB image: the peak memory shows whether the body is streamed. The stand-in
// runs in a child process, forked before this process starts any thread, so that its
// copy of the body does not count; run this benchmark alone (--benchmark_filter).
void BM_LargeImage(benchmark::State& state) {
  // 64 << 20 = 67108864 bytes.
  constexpr std::size_t kSize = 64u << 20;
  int ports[2];
  if (pipe(ports) != 0) {
    state.SkipWithError("no pipe");
    return;
  }
  // The child serves the body, sends its port through the pipe, and then sleeps in pause() until
  // signalled. _exit leaves the child without running the parent's exit handlers.
  const pid_t child = fork();
  if (child == 0) {
    standin::Server server;
    serveImages(server, kSize);
    const std::uint16_t port = server.port();
    if (write(ports[1], &port, sizeof port) != sizeof port) {
      _exit(1);
    }
    pause();
    _exit(0);
  }
  // The read blocks until the child has written its port. A failed fork or a short read skips the
  // benchmark.
  std::uint16_t port = 0;
  if (child < 0 || read(ports[0], &port, sizeof port) != sizeof port) {
    state.SkipWithError("no stand-in process");
    return;
  }
  // The peak is read before the download so it can be compared with peak_rss_MB.
  const double before = peakRssMegabytes();
  imageBatch(state, 1, kSize, "http://127.0.0.1:" + std::to_string(port));
  state.counters["peak_rss_before_MB"] = before;
  // SIGTERM ends the paused child, and waitpid reaps it before the pipe is closed.
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  close(ports[0]);
  close(ports[1]);
}
BENCHMARK(BM_LargeImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
