/*
 * Test support for download manager tests: a delegate that records every callback, and a fixture
 * that starts the map kit over the local Monaco data. RecordingDownloadDelegate is both delegate
 * and data source of the shared TSTDownloadManager. It stores each callback as an Event under a
 * mutex, noting whether it arrived on the main thread, and its query helpers read snapshot copies
 * of that list. DownloadFixture's SetUp writes the version list and starts the kit, loads the
 * catalog, then creates the manager and pumps the main loop. Tests build an item from that
 * catalog, request it with the delegate, and pump until a didDownload is recorded. TearDown resets
 * the process-wide test hooks before the base teardown.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "maptools/catalog/TSTMapsObject.h"
#include "maptools/download/TSTDownloadManager.h"
#include "maptools/download/TSTDownloadOperation.h"
#include "maptools/download/TSTPackageKit.h"
#include "platform/files/FileOperations.h"
#include "platform/http/Reachability.h"
#include "platform/http/ResumableDownload.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/AlertPresenter.h"
#include "tests/TSMapsFramework/TSMaps/Service/KitServiceFixture.h"

// Everything the manager told its delegate, in order, with the thread it came on.
class RecordingDownloadDelegate : public TSTDownloadManagerDelegate,
                                  public TSTDownloadManagerDataSource {
 public:
  // One recorded callback. Only progress and unzip progress events fill percentage, and only
  // didDownload fills success, so the defaults stay 0 and false everywhere else.
  struct Event {
    std::string name;
    bool onMainThread = false;
    std::string detail;
    float percentage = 0;
    bool success = false;
  };

  // The shared manager outlives this object, so its delegate is cleared here so that it does not
  // keep pointing at a destroyed recorder.
  ~RecordingDownloadDelegate() override { TSTDownloadManager::sharedInstance().setDelegate(nullptr); }

  // Returns a copy taken under the lock, so callers can iterate while callbacks on other threads
  // keep appending.
  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  // Like count, this walks a single snapshot from events(), so events that arrive meanwhile are
  // not seen.
  std::vector<std::string> names() const {
    std::vector<std::string> names;
    for (const Event& event : events()) {
      names.push_back(event.name);
    }
    return names;
  }
  std::size_t count(const std::string& name) const {
    std::size_t found = 0;
    for (const Event& event : events()) {
      found += event.name == name ? 1 : 0;
    }
    return found;
  }
  // The position of the first event of the name, or -1.
  int indexOf(const std::string& name) const {
    // For example, with events [didStartDownload, progress, progress], indexOf("progress") gives
    // 1.
    const auto all = events();
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i].name == name) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
  bool ended() const { return count("didDownload") > 0; }
  // Only the first didDownload decides the answer. With no didDownload at all, both
  // endedWith(true) and endedWith(false) are false.
  bool endedWith(bool success) const {
    for (const Event& event : events()) {
      if (event.name == "didDownload") {
        return event.success == success;
      }
    }
    return false;
  }

  // Runs on the grouped download's queue in place of an installation.
  std::function<void(const Item&)> onSave;
  // Atomic, so a test can set the value while isOnBoardMode reads it on another thread without
  // taking the mutex.
  std::atomic<bool> onBoardMode{false};

  bool isOnBoardMode() const override { return onBoardMode.load(); }

  // Each plain callback becomes one Event through record. Item callbacks use the item's code as
  // the detail, or "" when the item has no code.
  void notEnoughDiskSpace() override { record("notEnoughDiskSpace"); }
  void cannotStartDownload() override { record("cannotStartDownload"); }
  void didStartDownload() override { record("didStartDownload"); }
  void didPauseDownload() override { record("didPauseDownload"); }
  void didResumeDownload() override { record("didResumeDownload"); }
  void didCancelDownload() override { record("didCancelDownload"); }
  void operationsCancelledByOSDownloadManager(TSTDownloadManager&) override {
    record("cancelledByOS");
  }
  void downloadManagerDidPauseDownloadForDownloadHelper(TSTDownloadManager&, const Item& item) override {
    record("didPauseItem", item->getCode().value_or(""));
  }
  void downloadManagerDidResumeDownloadForDownloadHelper(TSTDownloadManager&,
                                                         const Item& item) override {
    record("didResumeItem", item->getCode().value_or(""));
  }
  void downloadManagerDidCancelDownloadForDownloadHelper(TSTDownloadManager&,
                                                         const Item& item) override {
    record("didCancelItem", item->getCode().value_or(""));
  }
  void downloadManagerInternetAvailabilityChanged(TSTDownloadManager&, bool available) override {
    record(available ? "internetYES" : "internetNO");
  }
  void downloadManagerSwitchedWifiToCellularNetwork(TSTDownloadManager&) override {
    record("wifiToCellular");
  }
  // Answering true asks for speed updates. Each update is stored as "speed" with the speed and
  // time joined by one space.
  bool respondsToDidUpdateDownloadSpeed() const override { return true; }
  void downloadManagerDidUpdateDownloadSpeed(TSTDownloadManager&, const std::string& speed,
                                             const std::string& time) override {
    record("speed", speed + " " + time);
  }
  void downloadManagerDidUpdateCurrentDownloadProgress(TSTDownloadManager&, const std::string&,
                                                       float, const std::string& overall,
                                                       float overallPercentage,
                                                       const Item& item) override {
    // Only the overall text and percentage are kept; the per-file text and float are dropped. The
    // detail becomes the overall text, a space, then the item code: overall "x" and code "monaco"
    // give "x monaco".
    Event event{"progress", platform::MainLoop::isMainThread(), overall, overallPercentage};
    event.detail += " " + item->getCode().value_or("");
    push(std::move(event));
  }
  void downloadManagerDidUpdateUnzipProgress(TSTDownloadManager&, const std::string& progress,
                                             float percentage, const Item&) override {
    push(Event{"unzipProgress", platform::MainLoop::isMainThread(), progress, percentage});
  }
  void downloadManagerRefusedDownloadHelper(TSTDownloadManager&, const Item& item,
                                            const std::string& reason) override {
    record("refused", item->getCode().value_or("") + " " + reason);
  }
  void downloadManagerDidDownloadDownloadHelper(TSTDownloadManager&, const Item& item,
                                                bool success) override {
    // The brace initialiser stops at detail, so success is assigned afterwards.
    Event event{"didDownload", platform::MainLoop::isMainThread(), item->getCode().value_or("")};
    event.success = success;
    push(std::move(event));
  }
  // The "save" event is recorded before the onSave hook runs, so it comes ahead of any event the
  // hook itself triggers.
  void downloadManagerSaveDownloadHelperToDatabase(TSTDownloadManager&, const Item& item) override {
    record("save", item->getCode().value_or(""));
    if (onSave) {
      onSave(item);
    }
  }

 private:
  // The thread is stamped when the callback arrives, before the lock is taken.
  void record(std::string name, std::string detail = {}) {
    push(Event{std::move(name), platform::MainLoop::isMainThread(), std::move(detail)});
  }
  void push(Event event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }

  // Mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

// The map kit started offline over the compiled Monaco version with the map data
// stand-in as its package host, the catalog mapc wrote for that tree, and the download
// manager of this process. Each test runs in a process of its own.
class DownloadFixture : public KitServiceFixture {
 protected:
  using Item = std::shared_ptr<TSTDownloadObjectHelper>;
  static constexpr const char* kMapPath = "v1/*/package/monaco.tsm";
  static constexpr const char* kArchivePath = "v1/*/package/nb_files/monaco.zip";
  static constexpr const char* kTexturePath = "v1/*/package/textures/monaco.txg";

  void SetUp() override {
    KitServiceFixture::SetUp();
    // Sets the kit to connectivity mode 1 before the Monaco version is added and the kit starts.
    settings->setConnectivityMode(1);
    addLocalMonacoVersion();
    // The version list goes into the caches before start(), so it is already in place when the kit
    // starts.
    KitBundleFixture::writeFile(cachesPath() / "v1" / kVersionList,
                                kVersion + std::string(" 23000 http://127.0.0.1/ router ") +
                                    kVersion + " names " + kVersion +
                                    " http://127.0.0.1/ http://127.0.0.1/\n");
    start();
    catalog = TSTMapsObject::convertFromJSON(readFile(versionFolder() / "Maps.json"));
    // The manager's first reachability status arrives before any request of the test.
    TSTDownloadManager::sharedInstance();
    // This call exists only to create the manager. The 50 ms pump lets work queued for the main
    // loop run before the test begins.
    platform::MainLoop::runFor(std::chrono::milliseconds(50));
  }

  void TearDown() override {
    // Every testing override set on a process-wide singleton is undone here, before the base
    // teardown.
    platform::Reachability::shared().setStatusForTesting(std::nullopt);
    TSTDownloadManager::sharedInstance().setDelegate(nullptr);
    TSTDownloadOperation::setRequestTimeoutForTesting(std::nullopt);
    TSTDownloadOperation::setConnectionRetryDelaysForTesting({});
    TSTPackageKit::attach(nullptr);
    platform::AlertPresenter::shared().dismissAll();
    KitServiceFixture::TearDown();
  }

  std::filesystem::path versionFolder() const {
    return bundle.root() / "mapservice" / "v1" / kVersion;
  }
  std::string servedFile(const std::string& relative) const {
    return readFile(versionFolder() / "package" / relative);
  }
  static std::filesystem::path library() { return TSTDownloadManager::libraryDirectory(); }
  static std::filesystem::path incomplete() {
    return platform::ResumableDownload::incompleteFolder();
  }

  // A fresh helper on each call. If packageForCode gives null, the factory also returns null.
  Item item(const std::string& code = "monaco") const {
    return TSTDownloadObjectHelper::downloadObjectHelperWithTSTPackage(
        catalog->packageForCode(code));
  }

  // Requests the item with this test's delegate as delegate and data source.
  void request(const Item& requested, bool startAutomatically = true) {
    // The same recorder serves as both the delegate and the data source for this request.
    TSTDownloadManager::sharedInstance().requestDownloads({requested}, startAutomatically,
                                                          &delegate, &delegate);
  }

  bool waitForEnd() {
    // True once a didDownload is recorded within pumpUntil's limit; false if the limit runs out
    // first.
    return pumpUntil([&] { return delegate.ended(); });
  }

  // The GETs of stand-in paths that end with the suffix, in arrival order.
  std::vector<standin::RecordedRequest> gets(const std::string& suffix) const {
    // Filters requestsEndingWith down to GET requests. An empty suffix keeps every GET.
    std::vector<standin::RecordedRequest> found;
    for (const auto& recorded : requestsEndingWith(suffix)) {
      if (recorded.method == "GET") {
        found.push_back(recorded);
      }
    }
    return found;
  }

  // Pumps until the removal queue has removed every folder queued before.
  static void drainFolderRemovals() {
    // A marker block sets drained when the removal queue reaches it. Meanwhile runUntil keeps the
    // main loop turning for at most 20 seconds.
    std::atomic<bool> drained{false};
    TSTDownloadManager::folderRemovalQueue()->async([&] { drained.store(true); });
    platform::MainLoop::runUntil([&] { return drained.load(); }, std::chrono::seconds(20));
  }

  std::shared_ptr<TSTMapsObject> catalog;
  // Constructed fresh with each fixture, so events never carry over between tests.
  RecordingDownloadDelegate delegate;
};
