// A whole Monaco install by the headless driver against both stand-ins on loopback, from
// a fresh home each run, against a bare fetch of the same files with libcurl on one
// handle and the two archives unpacked with minizip. Ours is the driver's own time from
// the start of the run to its end (launch and catalog excluded), read from its summary.
// Also: a run killed at 90 % of the map file's body, then resumed, against a fresh one.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/json/JsonValue.h"
#include "tools/guideservice/GuideService.h"
#include "tools/mapdata_service/MapDataService.h"

// Passed to posix_spawn so the child inherits this process's environment, including YPK_HOME as
// set just before the spawn.
extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Version prefix of the map service's URLs, which also mirror its copied tree on disk (the resume
// bench finds the map file's size there).
constexpr const char* kVersionPath = "v1/20150413/";
// Matches the map file's request under any version; it is used to script the stall and to count
// GETs.
constexpr const char* kMapFileGlob = "v1/*/package/monaco.tsm";

// A missing file yields an empty string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// nth_element puts the element at size / 2 in place, so an even count gives the upper middle: {1,
// 2, 3, 4} gives 3. An empty set gives 0.
double median(std::vector<double> values) {
  if (values.empty()) {
    return 0;
  }
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// Both stand-ins, serving the generated guide and a copy of the compiled map tree.
struct StandIns {
  StandIns() {
    root = fs::temp_directory_path() / ("ypk-install-bench-" + std::to_string(getpid()));
    fs::create_directories(root);
    fs::copy(fs::path(YPK_DATA_DIR) / "mapservice", root / "mapservice",
             fs::copy_options::recursive);
    maps = std::make_unique<standin::MapDataService>(root / "mapservice");
    maps->start();
    guide = std::make_unique<standin::GuideService>(fs::path(YPK_DATA_DIR) / "guide");
  }
  ~StandIns() {
    guide.reset();
    maps.reset();
    fs::remove_all(root);
  }

  fs::path root;
  std::unique_ptr<standin::MapDataService> maps;
  std::unique_ptr<standin::GuideService> guide;
};

// status stays -1 when the spawn fails or the child does not exit normally. runSeconds and stages
// are filled only from the summary of a run that exited 0.
struct DriverRun {
  int status = -1;
  double runSeconds = 0;
  std::vector<std::pair<std::string, double>> stages;
  double peakRssMegabytes = 0;
};

// Runs `yonderpicks --headless install monaco` in `home`. `whileRunning`, when given,
// gets the child's id and may kill it.
DriverRun runDriver(StandIns& standIns, const fs::path& home,
                    const std::function<void(pid_t)>& whileRunning = nullptr) {
  const fs::path summary = home / "summary.json";
  std::vector<std::string> arguments{YPK_EXECUTABLE,
                                     "--headless",
                                     "install",
                                     "monaco",
                                     "--guide",
                                     standIns.guide->guideRoot(),
                                     "--upload",
                                     standIns.guide->uploadBase(),
                                     "--media",
                                     standIns.guide->mediaBase(),
                                     "--map-host",
                                     "127.0.0.1:" + std::to_string(standIns.maps->port()),
                                     "--summary",
                                     summary.string()};
  // The pointers refer into arguments' strings, which must stay alive until the spawn.
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  fs::create_directories(home);
  ::setenv("YPK_HOME", home.c_str(), 1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only stdout is silenced; stderr stays attached.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  DriverRun run;
  if (spawned != 0) {
    return run;
  }
  // Called before the wait, so the callback can act on the child while it still runs.
  if (whileRunning) {
    whileRunning(pid);
  }
  int status = 0;
  rusage usage{};
  // wait4 also collects the child's resource usage, which gives its peak RSS.
  wait4(pid, &status, 0, &usage);
  // A child ended by a signal, as after the kill, reports -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peakRssMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
  const auto json = platform::parseJson(readFile(summary));
  const auto* root = json ? json->get<platform::PlistDictionary>() : nullptr;
  if (root == nullptr || run.status != 0) {
    return run;
  }
  if (const auto* total = root->at("totalSeconds").get<double>()) {
    run.runSeconds = *total;
  }
  // Stages are kept in the dictionary's order, and non-numeric values are skipped.
  if (const auto* stages = root->at("stageSeconds").get<platform::PlistDictionary>()) {
    for (const auto& [stage, seconds] : *stages) {
      if (const auto* value = seconds.get<double>()) {
        run.stages.emplace_back(stage, *value);
      }
    }
  }
  return run;
}

// The same files as an install, fetched one after the other on one libcurl handle.
class BareFetch {
 public:
  // One easy handle serves every fetch; curl_easy_reset keeps its open connections, so later
  // requests can reuse them.
  BareFetch() : curl_(curl_easy_init()) {}
  ~BareFetch() { curl_easy_cleanup(curl_); }
  BareFetch(const BareFetch&) = delete;
  BareFetch& operator=(const BareFetch&) = delete;

  // GET, or POST when `form` is given; the body goes to `file` when given.
  std::optional<std::string> fetch(const std::string& url,
                                   const std::optional<std::string>& form = std::nullopt) {
    std::string body;
    // Clears the previous request's options, such as POST fields, before setting this one's.
    curl_easy_reset(curl_);
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &BareFetch::append);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body);
    curl_slist* headers = nullptr;
    if (form) {
      headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
      curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, form->c_str());
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(form->size()));
    }
    const CURLcode result = curl_easy_perform(curl_);
    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    // Transport errors and any status other than 200 give no body, and bytes counts only
    // successful bodies.
    if (result != CURLE_OK || status != 200) {
      return std::nullopt;
    }
    bytes += body.size();
    return body;
  }

  std::size_t bytes = 0;

 private:
  // libcurl write callback. Returning size * count reports every byte as taken; any other value
  // would abort the transfer.
  static std::size_t append(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
  }

  CURL* curl_;
};

// Unpacks every file entry of the archive under `folder`.
bool unzipAll(const fs::path& archive, const fs::path& folder) {
  unzFile zip = unzOpen64(archive.c_str());
  if (zip == nullptr) {
    return false;
  }
  // The loop continues while ok holds. Directory entries (a name ending in '/') are skipped, and
  // the end of the list ends it with ok unchanged.
  bool ok = unzGoToFirstFile(zip) == UNZ_OK;
  std::vector<char> buffer(1 << 16);
  while (ok) {
    char name[1024];
    unz_file_info64 info{};
    ok = unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK;
    const std::string entry = name;
    if (ok && !entry.empty() && entry.back() != '/') {
      const fs::path target = folder / entry;
      fs::create_directories(target.parent_path());
      std::ofstream out(target, std::ios::binary);
      ok = unzOpenCurrentFile(zip) == UNZ_OK;
      // unzReadCurrentFile returns 0 at the entry's end and a negative value on error, which
      // clears ok.
      for (int read = 0; ok && (read = unzReadCurrentFile(zip, buffer.data(),
                                                          static_cast<unsigned>(buffer.size()))) != 0;) {
        ok = read > 0;
        if (ok) {
          out.write(buffer.data(), read);
        }
      }
      unzCloseCurrentFile(zip);
    }
    const int next = unzGoToNextFile(zip);
    if (next == UNZ_END_OF_LIST_OF_FILE) {
      break;
    }
    // Any next-entry result other than the end of the list or UNZ_OK stops the loop with failure.
    ok = ok && next == UNZ_OK;
  }
  unzClose(zip);
  return ok;
}

// Returns the first matching request in the server's record, so in later runs the bare fetch
// replays the first run's form.
std::optional<std::string> bodyOfPost(const standin::Server& server, const std::string& path) {
  for (const auto& request : server.requests()) {
    if (request.method == "POST" && request.path == path) {
      return request.body;
    }
  }
  return std::nullopt;
}

// The bare fetch of what the driver's install fetched; false when a request failed.
bool fetchLikeAnInstall(StandIns& standIns, const std::string& articlesForm,
                        const std::string& archiveForm, const fs::path& folder, std::size_t& bytes) {
  // The order is the articles POST, then each record's image_url, then the three map package
  // files, then the archive POST, and finally writing and unpacking both archives. Any failed
  // request returns false at once.
  fs::create_directories(folder);
  BareFetch fetch;
  const std::string api = standIns.guide->apiBase();
  const auto articles = fetch.fetch(api + "getarticles.json", articlesForm);
  if (!articles) {
    return false;
  }
  const auto records = platform::parseJson(*articles);
  const auto* list = records ? records->get<platform::PlistArray>() : nullptr;
  for (const auto& value : list ? *list : platform::PlistArray{}) {
    const auto* record = value.get<platform::PlistDictionary>();
    // A default iterator when the value is not a dictionary; the condition below checks record
    // before using it.
    const auto url = record ? record->find("image_url") : platform::PlistDictionary::const_iterator{};
    if (record != nullptr && url != record->end() && url->second.get<std::string>() != nullptr &&
        !fetch.fetch(*url->second.get<std::string>())) {
      return false;
    }
  }
  const std::string package = standIns.maps->mapServerUrl() + kVersionPath + "package/";
  std::optional<std::string> names;
  for (const char* file : {"textures/monaco.txg", "monaco.tsm", "nb_files/monaco.zip"}) {
    const auto body = fetch.fetch(package + file);
    if (!body) {
      return false;
    }
    // The zip among the package files is kept to be unpacked as the names archive.
    if (std::string(file).ends_with(".zip")) {
      names = body;
    }
  }
  const auto pages = fetch.fetch(api + "getimages.json", archiveForm);
  if (!pages || !names) {
    return false;
  }
  std::ofstream(folder / "html.zip", std::ios::binary) << *pages;
  std::ofstream(folder / "names.zip", std::ios::binary) << *names;
  // Overwritten on each run with that run's successful body bytes.
  bytes = fetch.bytes;
  return unzipAll(folder / "html.zip", folder / "html") &&
         unzipAll(folder / "names.zip", folder / "names");
}

// Each iteration runs the driver in a fresh home, then replays the forms it posted in a bare fetch
// into a fresh folder. The iteration time is the driver's own totalSeconds, and the bare time is
// measured here by wall clock.
void BM_InstallAgainstBareFetch(benchmark::State& state) {
  StandIns standIns;
  std::vector<double> ours;
  std::vector<double> reference;
  std::vector<double> ratios;
  std::vector<std::vector<std::pair<std::string, double>>> stages;
  double peakRss = 0;
  std::size_t bytes = 0;
  int run = 0;
  for (auto _ : state) {
    const DriverRun driver = runDriver(standIns, standIns.root / ("home" + std::to_string(run)));
    const auto articlesForm = bodyOfPost(standIns.guide->guide(), "/app/getarticles.json");
    const auto archiveForm = bodyOfPost(standIns.guide->guide(), "/app/getimages.json");
    if (driver.status != 0 || !articlesForm || !archiveForm) {
      state.SkipWithError("the driver's install did not complete");
      break;
    }
    const auto started = std::chrono::steady_clock::now();
    if (!fetchLikeAnInstall(standIns, *articlesForm, *archiveForm,
                            standIns.root / ("bare" + std::to_string(run)), bytes)) {
      state.SkipWithError("the bare fetch failed");
      break;
    }
    const double bare =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.SetIterationTime(driver.runSeconds);
    ours.push_back(driver.runSeconds);
    reference.push_back(bare);
    // The floor avoids dividing by zero when the bare fetch takes no measurable time.
    ratios.push_back(driver.runSeconds / std::max(bare, 1e-9));
    stages.push_back(driver.stages);
    peakRss = std::max(peakRss, driver.peakRssMegabytes);
    ++run;
  }
  if (ours.empty()) {
    return;
  }
  state.counters["ours_median_s"] = median(ours);
  state.counters["bare_median_s"] = median(reference);
  state.counters["ratio"] = median(ratios);
  state.counters["bytes_fetched_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["driver_peak_rss_MB"] = peakRss;
  // Each stage's share of the run, as the median over the runs.
  for (const auto& [stage, seconds] : stages.front()) {
    std::vector<double> shares;
    for (std::size_t i = 0; i < stages.size(); ++i) {
      for (const auto& [name, value] : stages[i]) {
        if (name == stage) {
          shares.push_back(value / std::max(ours[i], 1e-9));
        }
      }
    }
    state.counters["share_" + stage] = median(shares);
  }
}
BENCHMARK(BM_InstallAgainstBareFetch)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ResumeAfterAKillInTheMapFile(benchmark::State& state) {
  StandIns standIns;
  const std::size_t mapSize =
      fs::file_size(standIns.root / "mapservice" / kVersionPath / "package" / "monaco.tsm");
  // For a 10,000,000-byte map file the stall comes after 9,000,000 bytes.
  const auto stallAt = static_cast<std::size_t>(static_cast<double>(mapSize) * 0.9);
  std::vector<double> resumed;
  std::vector<double> fresh;
  std::size_t resumedFrom = 0;
  int run = 0;
  for (auto _ : state) {
    const std::string suffix = std::to_string(run++);
    const DriverRun whole = runDriver(standIns, standIns.root / ("fresh" + suffix));
    // Only the killed run meets the stall; the fresh run above has already finished.
    standIns.maps->script(kMapFileGlob, standin::MapDataScript().stallAfter(stallAt, 60s), 1);
    // Hits counted beforehand, so the wait below is for the killed run's own GET of the map file.
    const std::size_t mapGets = standIns.maps->hits(kMapFileGlob, "GET");
    const fs::path home = standIns.root / ("killed" + suffix);
    runDriver(standIns, home, [&](pid_t child) {
      standIns.maps->waitForHits(kMapFileGlob, mapGets + 1, 120s, "GET");
      std::this_thread::sleep_for(1s);  // the bytes before the stall reach the partial file
      kill(child, SIGKILL);
    });
    // Runs again in the killed run's home, where its partial map file remains.
    const DriverRun again = runDriver(standIns, home);
    if (whole.status != 0 || again.status != 0) {
      state.SkipWithError("a run did not complete");
      break;
    }
    // Scans every recorded request from all runs so far; the last Range on the map file wins.
    // substr(6) drops "bytes=" and stoull stops at the '-', so "bytes=9000000-" gives 9,000,000.
    for (const auto& request : standIns.maps->requests()) {
      const auto range = request.header("Range");
      if (request.path.ends_with("monaco.tsm") && range && range->starts_with("bytes=")) {
        resumedFrom = std::stoull(range->substr(6));
      }
    }
    // The iteration time is the resumed run's own time.
    state.SetIterationTime(again.runSeconds);
    resumed.push_back(again.runSeconds);
    fresh.push_back(whole.runSeconds);
  }
  if (resumed.empty()) {
    return;
  }
  state.counters["resumed_median_s"] = median(resumed);
  state.counters["fresh_median_s"] = median(fresh);
  // The map file's bytes the resumed run did not fetch again (its Range start).
  state.counters["map_resumed_from_MB"] = static_cast<double>(resumedFrom) / 1e6;
  state.counters["map_file_MB"] = static_cast<double>(mapSize) / 1e6;
}
BENCHMARK(BM_ResumeAfterAKillInTheMapFile)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
