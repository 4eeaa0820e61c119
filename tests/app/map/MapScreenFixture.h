#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "TSMapsFramework/TSMaps/Common/places/TSAnnotation.h"
#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "app/core/DataManager.h"
#include "app/core/YPK2AppDelegate.h"
#include "app/map/MapVectorController.h"
#include "app/screens/CitiesInstaller.h"
#include "app/screens/DetailArticleController.h"
#include "app/screens/DetailArticlePager.h"
#include "app/screens/GuideFrame.h"
#include "app/screens/SharedCityInstaller.h"
#include "app/screens/SpotListController.h"
#include "app/screens/SpotListPager.h"
#include "app/service/ApplicationSettings.h"
#include "platform/appfolders/AppFolders.h"
#include "platform/application/Application.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Appearance.h"
#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/NavigationController.h"
#include "platform/ui/toolkit/Rendering.h"
#include "platform/ui/toolkit/TabBarController.h"
#include "platform/ui/toolkit/TableView.h"
#include "platform/ui/toolkit/TouchSynthesizer.h"
#include "platform/ui/toolkit/ViewSearch.h"
#include "platform/ui/toolkit/Window.h"
#include "shared/vxcc/interface/engine/VXEngineLifecycle.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "tests/TSMapsFramework/TSMaps/KitLogs.h"
#include "tests/app/core/StoreFixture.h"
#include "tests/platform/files/ScratchFolder.h"

// The guide application launched in this process over a fresh home, headless at 320 x 568
// points at scale 2, as a person who installed Monaco finds it: the compiled map version in
// the kit's data folder, every service host empty so that nothing is contacted, the Monaco
// map package installed through the kit from a copy of the built one, the generated Monaco
// and La Turbie guides imported into the store, and Monaco opened. The kit's log and the
// engine's API log are on. The kit and engine start once per process: each test runs in its
// own. The test's thread is the main thread.
class MapScreenFixture : public ::testing::Test {
 protected:
  static constexpr const char* kVersion = "20150413";
  static constexpr double kScale = 2.0;
  static constexpr std::size_t kMapTab = 1;
  // A frame-free stretch this long, with every visible tile drawn, is a settled map.
  static constexpr std::chrono::milliseconds kQuietTime{500};

  void SetUp() override {
    platform::MainLoop::bindToCurrentThread();
    const auto guides = dataDir() / "guide" / "guides";
    if (!std::filesystem::is_directory(dataDir() / "maps" / "v1" / kVersion) ||
        !std::filesystem::is_directory(dataDir() / "packages" / "monaco") ||
        !std::filesystem::exists(guides / "1" / "articles.json")) {
      GTEST_SKIP() << "run monaco_maps and monaco_guide first";
    }
    // The process's folders and main bundle are read once: both are set before anything.
    ::setenv("YPK_HOME", (scratch / "home").c_str(), 1);
    ::setenv("YPK_BUNDLE_DIR", YPK_APP_RESOURCES, 1);
    const auto versions = platform::AppFolders::standard().caches() / "maps" / "v1";
    std::filesystem::create_directories(versions);
    std::filesystem::copy(dataDir() / "maps" / "v1" / kVersion, versions / kVersion,
                          std::filesystem::copy_options::recursive);
    kit_logs::switchOn(engineLogFolder());

    auto& screen = platform::Screen::main();
    screen.setBoundsSize({320, 568});
    screen.setScale(kScale);
    platform::Image::setPreferredScale(kScale);
    platform::Appearance::shared().reset();
    platform::AlertPresenter::shared().dismissAll();
    ApplicationSettings::install({});

    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(installMonacoPackage());
    ASSERT_NO_FATAL_FAILURE(importGuide(guides / "1" / "articles.json", "monaco"));
    ASSERT_NO_FATAL_FAILURE(importGuide(guides / "2" / "articles.json", "laturbie"));
    ASSERT_FALSE(store().switchToCity("monaco"));
    // The cities list the launch presented goes, as when the guide is opened from it.
    frame->tabBarController()->setSelectedIndex(0);
    frame->tabBarController()->dismiss(false);
    pump();
    window().layoutIfNeeded();
    pump();
  }

  void TearDown() override {
    if (map() != nullptr && map()->mapView() != nullptr) {
      map()->mapView()->setDelegate(nullptr);
    }
    platform::Application::shared().setDelegate(nullptr);
    if (delegate != nullptr) {
      delegate->setScreens(nullptr);
    }
    frame.reset();
    delegate.reset();
    CitiesInstaller::setShared(nullptr);
    platform::AlertPresenter::shared().dismissAll();
    VX_Finalize();
    platform::MainLoop::runFor(std::chrono::milliseconds(0));
  }

  static std::filesystem::path dataDir() {
    const char* dir = std::getenv("YPK_DATA_DIR");
    return dir == nullptr ? std::filesystem::path() : std::filesystem::path(dir);
  }
  std::filesystem::path engineLogFolder() const { return scratch / "engine-log"; }

  static DataManager& store() { return DataManager::sharedInstance(); }
  std::shared_ptr<MapVectorController> map() const {
    return frame == nullptr ? nullptr : frame->mapController();
  }
  platform::Window& window() const { return *frame->window(); }

  CityRecord city(const std::string& key) const {
    return *store().config()->at(key).get<platform::PlistDictionary>();
  }

  // The screens and the delegate, launched as the application launches them.
  void launch() {
    CitiesInstaller::setShared(std::make_shared<SharedCityInstaller>());
    frame = GuideFrame::create(store());
    delegate = std::make_unique<YPK2AppDelegate>();
    delegate->setScreens(frame.get());
    delegate->awakeFromNib();
    auto& application = platform::Application::shared();
    application.setDelegate(delegate.get());
    application.finishLaunching();
    application.becomeActive();
    ASSERT_TRUE(pumpUntil([] {
      const auto versions = TSMapsService::sharedInstance().mapsVersioningManager();
      return versions != nullptr && versions->currentMapVersion() == kVersion;
    })) << "the kit never took the local map version";
  }

  void installMonacoPackage() {
    const auto copy = scratch / "package-monaco";
    std::filesystem::copy(dataDir() / "packages" / "monaco", copy,
                          std::filesystem::copy_options::recursive);
    const auto packages = TSMapsService::sharedInstance().packagesManager();
    ASSERT_NE(packages, nullptr);
    ASSERT_EQ(packages->addOfflineMapPackageNamed("monaco", copy.string()), 0);
  }

  void importGuide(const std::filesystem::path& articles, const std::string& key) {
    ASSERT_FALSE(store().importDataFromArray(readRecords(articles), key));
    store().registerCity(city(key));
  }

  // Runs the main queue until it is empty.
  static void pump() {
    for (int turn = 0; turn < 1000 && platform::MainLoop::runOnce() > 0; ++turn) {
    }
    layOutWindows();
  }

  // Pumps the main loop until done() holds; generous, as sanitizer builds are slow.
  static bool pumpUntil(const std::function<bool()>& done,
                        std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return platform::MainLoop::runUntil(
        [&] {
          layOutWindows();
          return done();
        },
        limit);
  }

  // A shown window is laid out before each frame it draws; headless, nothing draws it.
  static void layOutWindows() {
    for (platform::Window* window : platform::Window::allWindows()) {
      window->layoutIfNeeded();
    }
  }

  // A finger on the window, with real time passing between its events.
  platform::TouchSynthesizer fingers() const {
    platform::TouchSynthesizer touches(*frame->window());
    touches.setPacer([](double seconds) {
      platform::MainLoop::runFor(
          std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(seconds)));
    });
    return touches;
  }

  // Taps item `index` of the tab bar on screen.
  void tapTab(std::size_t index) {
    window().layoutIfNeeded();
    const auto point = platform::tapPointForTabItem(window(), index);
    ASSERT_TRUE(point.has_value()) << "no tab item " << index << " on screen";
    fingers().tap(*point);
    pump();
  }

  // The article of the spot with that title, opened from the spot list of tab 0.
  std::shared_ptr<DetailArticlePager> openArticleFromList(const std::string& title) {
    frame->tabBarController()->setSelectedIndex(0);
    pump();
    auto pager = std::dynamic_pointer_cast<SpotListPager>(frame->spotListPager());
    auto page = pager == nullptr ? nullptr : pager->currentSpotListController();
    if (page == nullptr || !page->spots()) {
      ADD_FAILURE() << "no spot list on tab 0";
      return nullptr;
    }
    const auto& spots = *page->spots();
    const auto found = std::find_if(spots.begin(), spots.end(),
                                    [&](const Spot& spot) { return spot.title() == title; });
    if (found == spots.end()) {
      ADD_FAILURE() << "no spot \"" << title << "\" in the list";
      return nullptr;
    }
    page->tableView()->tapRow({0, static_cast<int>(found - spots.begin())});
    pump();
    return std::dynamic_pointer_cast<DetailArticlePager>(
        pager->navigationController()->topViewController());
  }

  static std::shared_ptr<DetailArticleController> articleOf(
      const std::shared_ptr<platform::ViewController>& pager) {
    auto pages = std::dynamic_pointer_cast<DetailArticlePager>(pager);
    return pages == nullptr || pages->viewControllers().empty()
               ? nullptr
               : std::dynamic_pointer_cast<DetailArticleController>(
                     pages->viewControllers().front());
  }

  // The stored spot of that title in the open guide.
  std::optional<Spot> spotTitled(const std::string& title) {
    const auto spots = store().spotsForActivity(store().allActivities().front());
    for (const Spot& spot : spots.value_or(std::vector<Spot>{})) {
      if (spot.title() == title) {
        return spot;
      }
    }
    return std::nullopt;
  }

  // Every visible tile of the last frame came from its cache.
  static bool viewComplete() {
    const MapRenderer* renderer = VXEngineState::instance().renderer;
    return renderer != nullptr && renderer->lastFrame().complete();
  }

  // Frames drawn so far, read from the engine's API log.
  int framesDrawn() {
    const std::string log = kit_logs::readFile(kit_logs::apiLogFile(engineLogFolder()));
    int frames = 0;
    for (std::size_t at = log.find("\tVX_Render\n"); at != std::string::npos;
         at = log.find("\tVX_Render\n", at + 1)) {
      ++frames;
    }
    return frames;
  }

  // Pumps until the map is complete, no frame came for kQuietTime and no selected callout
  // waits to open; false after `limit`.
  bool settle(std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int frames = framesDrawn();
    auto lastFrame = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
      platform::MainLoop::runFor(std::chrono::milliseconds(50));
      layOutWindows();
      const int now = framesDrawn();
      if (now != frames) {
        frames = now;
        lastFrame = std::chrono::steady_clock::now();
        continue;
      }
      if (viewComplete() && map()->pendingSelectedCallouts() == 0 &&
          std::chrono::steady_clock::now() - lastFrame >= kQuietTime) {
        return true;
      }
    }
    return false;
  }

  platform::Bitmap screenshot() const { return platform::renderWindow(*frame->window(), kScale); }

  // The window point of a pin's picture centre: its spot's point on the map moved by the
  // pin's offset (right by x, up by y).
  platform::Point pinCentreInWindow(const MappedSpot& spot) const {
    const auto& view = *map()->mapView();
    platform::Point p = view.pointForCoordinate(spot.coordinate());
    p.x += spot.marker()->offset().x;
    p.y -= spot.marker()->offset().y;
    return view.convertPointToView(p, nullptr);
  }

  // The pin of the spot with that title; none when it has none.
  std::shared_ptr<MappedSpot> pinTitled(const std::string& title) const {
    for (const auto& [identifier, spot] : map()->mappedSpots()) {
      if (spot->title() == title) {
        return spot;
      }
    }
    return nullptr;
  }

  ScratchFolder scratch;
  std::shared_ptr<GuideFrame> frame;
  std::unique_ptr<YPK2AppDelegate> delegate;
};
