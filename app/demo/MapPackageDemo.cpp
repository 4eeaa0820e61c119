/*
 * Fetches the map kit's package catalog over HTTP, picks the "monaco" package from it and
 * downloads that package with the shared download manager, driving the main loop while it waits.
 * fetchCatalog spins the loop until its response handler sets a flag or the catalog limit passes.
 * DemoDownloadDelegate turns the manager's calls into fields: a refusal, the end result, the file
 * count, the byte count and the names found in the package folder. downloadDemoMapPackage polls
 * those fields, detaches the delegate from the manager before the delegate goes out of scope, and
 * answers exit status 0 or 1.
 */
#include "app/demo/MapPackageDemo.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "maptools/catalog/TSTMapsObject.h"
#include "maptools/download/TSTDownloadManager.h"
#include "maptools/download/TSTDownloadObjectHelper.h"
#include "platform/http/HttpClient.h"
#include "platform/runloop/MainLoop.h"

namespace {

// Used three ways: the catalog lookup key, the folder under the library directory, and the stem of
// the ".tsm" and ".txg" files that the folder listing leaves out.
constexpr const char* kDemoPackageCode = "monaco";
// Past this the catalog transfer is cancelled; past kDownloadWait the whole download is cancelled.
constexpr std::chrono::seconds kCatalogWait{30};
constexpr std::chrono::seconds kDownloadWait{60};

// What the download reported. The save call runs on the grouped download's queue and is
// read on the main thread only after the end report, which the manager sends after it.
class DemoDownloadDelegate : public TSTDownloadManagerDelegate,
                             public TSTDownloadManagerDataSource {
 public:
  // Setting `refused` ends the wait in downloadDemoMapPackage, and the refusal is reported before
  // the success flag is looked at.
  void notEnoughDiskSpace() override { refused = "not enough disk space"; }
  void cannotStartDownload() override { refused = "the download cannot start"; }
  void downloadManagerSaveDownloadHelperToDatabase(TSTDownloadManager& manager,
                                                   const Item& item) override {
    // With no grouped operation, `files` and `bytes` stay 0. Of the three outputs of
    // totalDownloadSize, only the second is kept.
    if (const auto grouped = manager.groupedOperationForDownloadHelper(item)) {
      files = grouped->groupedOperations().size();
      std::int64_t total = 0;
      float percentage = 0;
      grouped->totalDownloadSize(total, bytes, percentage);
    }
    // What lies in the folder besides the package's own map and texture files came out
    // of the name-browser archive.
    const std::string code = item->getCode().value_or("");
    // The error_code overload gives an empty loop when the folder is missing, so `unpacked` stays
    // empty instead of the call throwing.
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(TSTDownloadManager::libraryDirectory() / code, error)) {
      const std::string name = entry.path().filename().string();
      // With code "monaco", "monaco.tsm" and "monaco.txg" are skipped and every other entry is
      // listed.
      if (name != code + ".tsm" && name != code + ".txg") {
        unpacked.push_back(name);
      }
    }
    // Sorted so that the printed list does not depend on directory order.
    std::sort(unpacked.begin(), unpacked.end());
  }
  void downloadManagerDidDownloadDownloadHelper(TSTDownloadManager&, const Item&,
                                                bool success) override {
    succeeded = success;
  }

  std::optional<std::string> refused;
  // Kept as an optional so that the wait can tell "no report yet" from a failed download.
  std::optional<bool> succeeded;
  std::size_t files = 0;
  std::int64_t bytes = 0;
  std::vector<std::string> unpacked;
};

// Answers the body only when there is no transport error and the status is 200. Every other
// outcome answers nullopt, and the reason has already been written to `err`.
std::optional<std::string> fetchCatalog(const std::string& address, std::ostream& err) {
  std::optional<std::string> catalog;
  bool done = false;
  platform::HttpRequest request;
  request.url = address;
  auto transfer = platform::HttpClient::shared().send(
      request, [&](const platform::HttpResponse& response, std::string body,
                   const std::optional<platform::HttpError>& error) {
        done = true;
        if (error) {
          err << "yonderpicks: the map package catalog could not be fetched: " << error->message
              << '\n';
        } else if (response.status != 200) {
          err << "yonderpicks: the map package catalog answered status " << response.status
              << '\n';
        } else {
          catalog = std::move(body);
        }
      });
  // On timeout the transfer is cancelled and `catalog` stays empty.
  if (!platform::MainLoop::runUntil([&] { return done; }, kCatalogWait)) {
    transfer.cancel();
    err << "yonderpicks: no map package catalog within " << kCatalogWait.count() << " s\n";
  }
  return catalog;
}

// Puts ", " between the names: {"a", "b"} gives "a, b", and an empty list gives "".
std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    text += (text.empty() ? "" : ", ") + name;
  }
  return text;
}

}  // namespace

int downloadDemoMapPackage(std::ostream& out, std::ostream& err) {
  // Asked with no version. An empty answer ends the demo with status 1 before any network use.
  const auto address =
      TSMapsService::sharedInstance().packagesManager()->mapsJSONURLForVersion(std::nullopt);
  if (!address) {
    err << "yonderpicks: the map kit has no map version to fetch packages of\n";
    return 1;
  }
  const auto text = fetchCatalog(*address, err);
  if (!text) {
    return 1;
  }
  const auto item = TSTDownloadObjectHelper::downloadObjectHelperWithTSTPackage(
      TSTMapsObject::convertFromJSON(*text)->packageForCode(kDemoPackageCode));
  // Null when the catalog has no package with this code.
  if (item == nullptr) {
    err << "yonderpicks: the map package catalog has no package " << kDemoPackageCode << '\n';
    return 1;
  }

  TSTDownloadManager& manager = TSTDownloadManager::sharedInstance();
  // The manager learns the network's state through the main queue before it can start.
  platform::MainLoop::runFor(std::chrono::milliseconds(50));
  DemoDownloadDelegate delegate;
  manager.requestDownloads({item}, true, &delegate, &delegate);
  // Either report ends the wait, so a refusal does not have to sit out the full 60 s.
  const bool ended = platform::MainLoop::runUntil(
      [&] { return delegate.succeeded.has_value() || delegate.refused.has_value(); },
      kDownloadWait);
  if (!ended) {
    manager.cancelDownload();
  }
  // The manager is a shared instance that outlives the local delegate, so both pointers are
  // cleared before return.
  manager.setDelegate(nullptr);
  manager.setDataSource(nullptr);
  // Checked first: after a refusal `succeeded` may never have been set.
  if (delegate.refused) {
    err << "yonderpicks: map package " << kDemoPackageCode << ": " << *delegate.refused << '\n';
    return 1;
  }
  // `!ended` is tested before `*delegate.succeeded` is read. When the wait ended without a
  // refusal, `succeeded` holds a value.
  if (!ended || !*delegate.succeeded) {
    err << "yonderpicks: map package " << kDemoPackageCode << " was not downloaded"
        << (ended ? "" : " within " + std::to_string(kDownloadWait.count()) + " s") << '\n';
    return 1;
  }
  out << "Map package " << kDemoPackageCode << ": " << delegate.files << " files, "
      << delegate.bytes << " bytes downloaded into Library/" << kDemoPackageCode
      << ", name-browser files unpacked (" << joined(delegate.unpacked) << ")\n";
  return 0;
}
