// The kit's map versions at start-up and after, against the map data stand-in serving
// the compiled Monaco tree: the reports to the delegate and the notifications, in order,
// and the version queries and switches. Each test runs in a process of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/runloop/MainLoop.h"
#include "shared/vxcc/base/callbacks/VXCallbackRegistry.h"
#include "shared/vxcc/base/callbacks/VXCallbackTypes.h"
#include "tests/TSMapsFramework/TSMaps/Service/KitServiceFixture.h"

namespace {

using namespace std::chrono_literals;

// What the delegate heard and what was posted, in one sequence, each with whether it
// came on the main thread.
class EventRecorder : public TSMapVersioningDelegate {
 public:
  // Observers for the four notifications are added in the constructor, so recording begins as soon
  // as the recorder exists, before the kit starts.
  EventRecorder() {
    for (const char* name :
         {"VersionFileDownloadSuccessNotification", "VersionFileDownloadTimeOutNotification",
          "NotificationMapInitDataDownloaded", "LibraryInitializedNotification"}) {
      // Each observer token is held in tokens_ for as long as the recorder lives.
      tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, [this, name](const platform::Notification& notification) {
            record(name);
            // Every one of these notifications must be posted without a sender.
            EXPECT_EQ(notification.sender, nullptr);
          }));
    }
  }

  void mapsVersioningManagerLoadedMetadata(TSMapsVersioningManager&) override {
    record("loadedMetadata");
  }
  void mapsVersioningManagerDetectedNewAvailableMapVersion(TSMapsVersioningManager&,
                                                           const std::string& newVersion,
                                                           const std::string& current) override {
    record("newVersion " + newVersion + " " + current);
  }
  void mapsVersioningManagerLoadedWithMapVersion(TSMapsVersioningManager&,
                                                 const std::string& version) override {
    record("loadedWithMapVersion " + version);
  }
  void mapsVersioningManagerLoadedWithOfflinePackages(
      TSMapsVersioningManager&, const std::vector<std::shared_ptr<TSMapPackage>>& installed,
      const std::vector<std::shared_ptr<TSMapPackage>>& updatable) override {
    // The text lists the installed package names, then a slash, then the updatable names, for
    // example "packages monaco / monaco".
    std::string text = "packages";
    for (const auto& package : installed) {
      text += " " + package->name();
    }
    text += " /";
    for (const auto& package : updatable) {
      text += " " + package->name();
    }
    record(text);
  }

  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  bool heard(const std::string& event) const {
    const auto all = events();
    return std::find(all.begin(), all.end(), event) != all.end();
  }
  std::vector<std::string> offMainThread() const {
    std::lock_guard lock(mutex_);
    return offMain_;
  }

 private:
  // Each event joins the single ordered list under the mutex, so the relative order of
  // notifications and delegate calls is kept. An event is also added to the off-main list when it
  // arrives on another thread.
  void record(const std::string& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    if (!platform::MainLoop::isMainThread()) {
      offMain_.push_back(event);
    }
  }

  // Mutable so that the const readers can lock it. The readers return copies.
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  std::vector<std::string> offMain_;
  std::vector<platform::ObserverToken> tokens_;
};

class MapVersionsTest : public KitServiceFixture {
 protected:
  void TearDown() override {
    // The manager was handed a plain pointer to this member, so the delegate is cleared before the
    // base TearDown finalizes the engine and the recorder is destroyed.
    if (const auto manager = TSMapsService::sharedInstance().mapsVersioningManager()) {
      manager->setDelegate(nullptr);
    }
    KitServiceFixture::TearDown();
  }

  // Starts the kit with the recorder as the delegate from the first report on.
  void startRecording() {
    start();
    TSMapsService::sharedInstance().mapsVersioningManager()->setDelegate(&recorder);
  }

  // One version list line naming the given version in each of its three version fields, with
  // revision 23000 and loopback URLs.
  static std::string listLine(const std::string& version) {
    return version + " 23000 http://127.0.0.1/ router " + version + " names " + version +
           " http://127.0.0.1/traffic http://127.0.0.1/incidents";
  }

  void installMonacoPackage() const {
    // Copies the three Monaco package files into a package folder of the local version, so the kit
    // finds an installed package there.
    const auto package = localVersionFolder() / "package";
    std::filesystem::create_directories(package);
    for (const char* file : {"monaco.tsm", "monaco.vxi", "monaco.vxi.dat"}) {
      std::filesystem::copy_file(dataDir() / "packages" / "monaco" / file, package / file);
    }
  }

  static std::size_t indexOf(const std::vector<std::string>& events, const std::string& event) {
    // Returns events.size() when the event is absent, so a missing event sorts after every present
    // one.
    return static_cast<std::size_t>(std::find(events.begin(), events.end(), event) -
                                    events.begin());
  }

  EventRecorder recorder;
};

TEST_F(MapVersionsTest, AFreshDeviceTakesThePublishedVersionAndReportsInOrder) {
  startRecording();
  ASSERT_TRUE(pumpUntil([&] { return recorder.heard("LibraryInitializedNotification"); }));
  const auto events = recorder.events();
  const std::size_t loaded = indexOf(events, "loadedWithMapVersion 20150413");
  const std::size_t success = indexOf(events, "VersionFileDownloadSuccessNotification");
  const std::size_t metadata = indexOf(events, "NotificationMapInitDataDownloaded");
  const std::size_t loadedMetadata = indexOf(events, "loadedMetadata");
  const std::size_t library = indexOf(events, "LibraryInitializedNotification");
  // Only the library notification is checked for presence. Any other missing event sits at
  // events.size() and makes one of the order checks below fail.
  ASSERT_LT(library, events.size());
  EXPECT_LT(loaded, success);
  EXPECT_LT(success, metadata);
  EXPECT_LT(metadata, loadedMetadata);
  EXPECT_LT(loadedMetadata, library);
  // Every report, whether a delegate call or a notification, must arrive on the main thread.
  EXPECT_TRUE(recorder.offMainThread().empty());
  for (const std::string& event : events) {
    // A fresh device is neither offered a newer version nor told about packages.
    EXPECT_FALSE(event.starts_with("newVersion")) << event;
    EXPECT_FALSE(event.starts_with("packages")) << event;
  }

  const auto manager = TSMapsService::sharedInstance().mapsVersioningManager();
  EXPECT_EQ(manager->currentMapVersion(), "20150413");
  EXPECT_EQ(manager->localMapVersions(), std::vector<std::string>{"20150413"});
  const auto available = manager->availableMapVersions();
  ASSERT_FALSE(available.empty());
  EXPECT_EQ(available[0]->version(), "20150413");
  EXPECT_EQ(available[0]->minimumRevision(), "23000");
  EXPECT_EQ(available[0]->routerVersion(), "20150413");
  EXPECT_EQ(available[0]->baseURL(), "http://127.0.0.1/");
  // The metadata has been fetched, so the status reads 1.
  EXPECT_EQ(manager->metaDataDownloadedStatus(), 1);

  // A later metadata report of the engine is not handled again.
  const std::size_t before = recorder.events().size();
  VXCallbackRegistry::instance().invoke<VXMetadataReadyCallback>(kMetadataIsReadySlot, 20150413);
  // Any handling of the repeated report would be queued, so 200 ms of pumping gives it time to
  // show before the count is compared.
  platform::MainLoop::runFor(200ms);
  EXPECT_EQ(recorder.events().size(), before);
}

TEST_F(MapVersionsTest, AStalledListTimesOutWithoutAVersion) {
  // The version list answer is held back for four seconds, long enough for the kit's download of
  // it to time out.
  service->script(std::string("v1/") + kVersionList, standin::MapDataScript().stallBefore(4s), 1);
  startRecording();
  ASSERT_TRUE(pumpUntil([&] { return recorder.heard("VersionFileDownloadTimeOutNotification"); }));
  // After the timeout the manager still loads, with version "0", and never posts success.
  ASSERT_TRUE(pumpUntil([&] { return recorder.heard("loadedWithMapVersion 0"); }));
  EXPECT_FALSE(recorder.heard("VersionFileDownloadSuccessNotification"));
  EXPECT_EQ(TSMapsService::sharedInstance().mapsVersioningManager()->currentMapVersion(), "0");
}

TEST_F(MapVersionsTest, OfflineTheLocalVersionIsTakenWithoutARequest) {
  addLocalMonacoVersion();
  settings->setConnectivityMode(1);
  startRecording();
  ASSERT_TRUE(pumpUntil([&] { return recorder.heard("loadedWithMapVersion 20150413"); }));
  platform::MainLoop::runFor(300ms);
  EXPECT_EQ(TSMapsService::sharedInstance().mapsVersioningManager()->currentMapVersion(),
            "20150413");
  // With connectivity mode 1 the kit takes the local copy, and 300 ms later the server has still
  // had no request at all.
  EXPECT_TRUE(service->requests().empty());
}

TEST_F(MapVersionsTest, ANewerPublishedVersionAndOutdatedPackagesAreReported) {
  addLocalMonacoVersion();
  installMonacoPackage();
  // The published list puts 20160101 before the local 20150413, so the manager reports it as new
  // against the current version.
  service->putVersionList(listLine("20160101") + "\n" + listLine(kVersion) + "\n", kVersionList);
  startRecording();
  ASSERT_TRUE(pumpUntil([&] { return recorder.heard("newVersion 20160101 20150413"); }));
  // The installed Monaco package appears both as installed and as updatable.
  ASSERT_TRUE(pumpUntil([&] { return recorder.heard("packages monaco / monaco"); }));
  EXPECT_EQ(TSMapsService::sharedInstance().mapsVersioningManager()->availableMapVersions().size(),
            2u);
}

TEST_F(MapVersionsTest, ARefusedSwitchStillDeletesTheOtherLocalVersions) {
  addLocalMonacoVersion();
  addLocalMonacoVersion("20140101");
  startRecording();
  ASSERT_TRUE(pumpUntil([&] { return recorder.heard("loadedWithMapVersion 20150413"); }));
  const auto manager = TSMapsService::sharedInstance().mapsVersioningManager();
  EXPECT_EQ(manager->localMapVersions(), (std::vector<std::string>{"20150413", "20140101"}));
  // "abc" is refused, yet the attempt still deletes the other local version while keeping the
  // current one.
  EXPECT_FALSE(manager->updateToVersion("abc"));
  ASSERT_TRUE(pumpUntil([&] { return !std::filesystem::exists(localVersionFolder("20140101")); }));
  EXPECT_TRUE(std::filesystem::exists(localVersionFolder()));
  EXPECT_EQ(manager->currentMapVersion(), "20150413");
}

}  // namespace
