// The Monaco item through the download manager (three files fetched, the map file checked
// by the map kit, the archive unpacked, the save call, the end report) against a plain
// fetch of the same three files and an unzip of the archive. The kit runs online against
// the map data stand-in serving mapc's tree over a local Monaco version.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "bench/PairedRatio.h"
#include "bench/TSMapsFramework/TSMaps/Service/MonacoKitHost.h"
#include "maptools/catalog/TSTMapsObject.h"
#include "maptools/download/TSTDownloadManager.h"
#include "platform/http/HttpClient.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/runloop/MainLoop.h"
#include "platform/zip/ZipArchiveReader.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Reads the whole file as binary. A missing file leaves the stream failed, so the result is an
// empty string.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Ends each item and lets the next request in.
class EndDelegate : public TSTDownloadManagerDelegate, public TSTDownloadManagerDataSource {
 public:
  // Both refusals end the item but leave succeeded false, so the run reports failure.
  void cannotStartDownload() override { ended = true; }
  void notEnoughDiskSpace() override { ended = true; }
  // Completion is the only path that sets succeeded. It also sets ended, which the benchmark's
  // runUntil polls.
  void downloadManagerDidDownloadDownloadHelper(TSTDownloadManager&, const Item&,
                                                bool success) override {
    succeeded = success;
    ended = true;
  }
  // Both flags start false, and the benchmark makes a fresh delegate for each run.
  bool ended = false;
  bool succeeded = false;
};

// The kit started on the host.
struct Environment {
  // The observer is added before the kit is initialised, so the notification cannot fire before
  // the observer is in place. The wait is capped at 60 s, and the result of the wait is not
  // checked.
  Environment() {
    bool initialised = false;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        "LibraryInitializedNotification", [&](const platform::Notification&) { initialised = true; });
    auto settings = TSMapsInitSettings::mapsInitSettings();
    // Points the kit's caches at the host's caches folder.
    settings->setCachesPath(host.caches().string());
    TSMapsService::sharedInstance().initializeTSMapsWithAPIKey("KEY", settings);
    platform::MainLoop::runUntil([&] { return initialised; }, 60s);
    // The catalog comes from a Maps.json file under the host's data folder, and packageForCode
    // looks packages up in it later.
    catalog = TSTMapsObject::convertFromJSON(
        readFile(MonacoKitHost::dataDir() / "mapservice" / "v1" / "20150413" / "Maps.json"));
    // Creates the shared download manager during setup, then runs the main loop for 50 ms so
    // anything it posts runs before measuring starts.
    TSTDownloadManager::sharedInstance();
    platform::MainLoop::runFor(50ms);
  }

  MonacoKitHost host{"whole-item"};
  std::shared_ptr<TSTMapsObject> catalog;
};

// Function-local static: the kit is initialised once per process, on the first call.
Environment& environment() {
  static Environment instance;
  return instance;
}

// Starts a download to the file, then pumps the main loop until the callback runs or 60 s pass.
// The result is true only if the callback ran with no error, so a timeout gives false.
bool fetch(platform::HttpClient& client, const std::string& address, const fs::path& file) {
  bool done = false;
  bool ok = false;
  platform::HttpRequest request;
  request.url = address;
  client.download(request, file,
                  [&](const platform::HttpResponse&, const std::optional<platform::HttpError>& e) {
                    ok = !e;
                    done = true;
                  });
  platform::MainLoop::runUntil([&] { return done; }, 60s);
  return ok;
}

void BM_MonacoItemAgainstPlainFetchAndUnzip(benchmark::State& state) {
  Environment& env = environment();
  TSTDownloadManager& manager = TSTDownloadManager::sharedInstance();
  // Looked up once, outside the measured callables. A null result skips the benchmark before
  // either path runs.
  const auto info =
      TSMapsService::sharedInstance().packagesManager()->downloadInfoForPackageWithCode("monaco");
  if (info == nullptr) {
    state.SkipWithError("the kit gives no package addresses");
    return;
  }
  platform::HttpClient client;
  const fs::path plain = env.host.root() / "plain";
  measurePair(
      state,
      [&] {
        EndDelegate delegate;
        const auto item = TSTDownloadObjectHelper::downloadObjectHelperWithTSTPackage(
            env.catalog->packageForCode("monaco"));
        // Removing the item's library folder makes each run fetch and unpack everything again.
        fs::remove_all(TSTDownloadManager::libraryDirectory() / "monaco");
        manager.requestDownloads({item}, true, &delegate, &delegate);
        platform::MainLoop::runUntil([&] { return delegate.ended; }, 60s);
        // The delegate is a local that dies when this callable returns, so the manager's delegate
        // and data source are cleared first.
        manager.setDelegate(nullptr);
        manager.setDataSource(nullptr);
        return delegate.succeeded;
      },
      [&] {
        fs::remove_all(plain);
        fs::create_directories(plain);
        const fs::path archive = plain / "monaco.zip";
        // The three files are fetched one after another, and the first failure returns false
        // without unzipping anything.
        if (!fetch(client, *info->textureURL(), plain / "monaco.txg") ||
            !fetch(client, *info->mapURL(), plain / "monaco.tsm") ||
            !fetch(client, *info->namebrowserFilesURL(), archive)) {
          return false;
        }
        // Unlimited limits, so this path does not apply the size limits.
        platform::ZipArchiveReader reader(platform::ZipLimits::unlimited());
        const bool ok = reader.open(archive) && reader.extractAllTo(plain);
        reader.close();
        // Deleting the archive leaves the two fetched files and the unpacked entries in the
        // folder.
        fs::remove(archive);
        return ok;
      });
}
// Runs a fixed 10 iterations with manual time.
BENCHMARK(BM_MonacoItemAgainstPlainFetchAndUnzip)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
