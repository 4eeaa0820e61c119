/*
 * Implements the shared screens fixture. SetUp fixes the screen at 320 x 568 and scale 2, installs
 * the recording packages and installer, and answers the catalog request with two cities.
 * launchScreens then builds the frame and the app delegate, and waits until pictures have loaded
 * and Monaco's map code has arrived before setting up the list. pump and tapRow run the main loop
 * and synthesize taps, so tests act the way a user would. TearDown releases the delegate and frame
 * before clearing shared state.
 */
#include "tests/app/screens/ScreensFixture.h"

#include <cstdlib>

#include "app/screens/CitiesInstalledViewController.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Appearance.h"
#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/ImageLoader.h"
#include "platform/ui/toolkit/TableView.h"
#include "platform/ui/toolkit/TouchSynthesizer.h"
#include "platform/ui/toolkit/Window.h"

void RecordingInstaller::beginInstallingCity(const CityRecord& city) {
  // Records the request and marks the installer busy. The download page is shown only when a
  // presenter has been set through setPresenter.
  installing.push_back(city);
  state = kInstalling;
  downloading = city;
  if (presenter != nullptr) {
    presenter->presentDownloadPage(city);
  }
}

void ScreensFixture::SetUp() {
  // The application's resources, with the pictures uiart draws, are the main bundle.
  ::setenv("YPK_BUNDLE_DIR", YPK_APP_RESOURCES, 1);
  ServiceFixture::SetUp();
  auto& screen = platform::Screen::main();
  screen.setBoundsSize({320, 568});
  screen.setScale(2);
  platform::Image::setPreferredScale(2);
  platform::Appearance::shared().reset();
  store->setOfflineMapPackages(packages);
  // Registers the recording installer as the shared one, so the screens talk to it; TearDown
  // clears it again.
  CitiesInstaller::setShared(installer);
  guide.on("GET", "/cities.json").always(answer(catalogWithMapCodes(), "application/json"));
}

void ScreensFixture::TearDown() {
  // The delegate goes before the frame, and pump then runs work their destruction queued before
  // the shared installer and alerts are cleared.
  delegate.reset();
  frame.reset();
  pump();
  CitiesInstaller::setShared(nullptr);
  platform::AlertPresenter::shared().dismissAll();
  ServiceFixture::TearDown();
}

std::string ScreensFixture::catalogWithMapCodes() {
  return R"({"monaco": {"cityname": "Monaco", "cityid": "1", "citymapcode": "MC"},
             "laturbie": {"cityname": "La Turbie", "cityid": "2", "citymapcode": "LT"}})";
}

void ScreensFixture::launchScreens() {
  frame = GuideFrame::create(*store);
  keychain = std::make_unique<platform::Keychain>(scratch / "keychain/keychain.plist");
  delegate = std::make_unique<YPK2AppDelegate>(YPK2AppDelegate::Environment{
      *store, *defaults, *keychain, [this]() -> YPKAPI& { return *api; }, "2.0"});
  // The delegate is handed the frame before awakeFromNib, and the window is assembled before the
  // list of cities is shown.
  delegate->setScreens(frame.get());
  delegate->awakeFromNib();
  frame->assembleWindow();
  frame->showListOfCities();
  frame->applyAppearance();
  pump();
  // List setup waits until the image loader is idle and the catalog's "MC" code is stored for
  // monaco.
  ASSERT_TRUE(pumpUntil([] { return platform::ImageLoader::shared().isIdle(); }));
  ASSERT_TRUE(pumpUntil([this] { return store->mapCodeForCityKey("monaco") == "MC"; }));
  list()->setup();
  pump();
}

void ScreensFixture::pump() {
  // Stops as soon as a turn runs nothing, or after 1000 turns, so work that keeps posting more
  // cannot hang a test.
  for (int turn = 0; turn < 1000 && platform::MainLoop::runOnce() > 0; ++turn) {
  }
}

std::shared_ptr<CitiesInstalledViewController> ScreensFixture::list() const {
  return CitiesInstalledViewController::sharedInstance();
}

void ScreensFixture::tapRow(int section, int row) {
  frame->window()->layoutIfNeeded();
  auto& table = *list()->tableView();
  const platform::IndexPath path{section, row};
  // Scrolls without animation and lays the table out again so that rectForRow is current; the tap
  // lands on the row's centre, converted to window coordinates.
  table.scrollToRow(path, platform::TableViewScrollPosition::None, false);
  table.layoutIfNeeded();
  const auto rect = table.rectForRow(path);
  platform::TouchSynthesizer(*frame->window())
      .tap(table.convertPointToView(
          {rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2}, nullptr));
  pump();
}
