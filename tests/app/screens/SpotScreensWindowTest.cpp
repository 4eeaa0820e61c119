/*
 * Drives the spot screens through a real SDL window on the offscreen driver, with the Monaco guide
 * and its pictures loaded from YPK_DATA_DIR; it skips when either the guide or a window is
 * missing. SetUp builds the store, the settings, the window host and the scripted input, in that
 * order. Every interaction goes through click or wheel, which post input and then call settle,
 * while settledWhen waits out animations that end on the clock. The single test follows one path:
 * a list row opens an article, the wheel scrolls its web view to both ends, the author link pushes
 * a profile, and the nearby tab lists the spot at the delivered fix first.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>
#include <cstdlib>

#include "app/driver/WindowScriptInput.h"
#include "app/screens/DetailArticleController.h"
#include "app/screens/DetailArticlePager.h"
#include "app/screens/SpotListController.h"
#include "app/screens/SpotListPager.h"
#include "platform/location/LocationManager.h"
#include "platform/ui/toolkit/NavigationController.h"
#include "platform/ui/toolkit/TabBarController.h"
#include "platform/ui/toolkit/TableView.h"
#include "platform/ui/toolkit/ViewSearch.h"
#include "platform/ui/toolkit/Window.h"
#include "platform/ui/web/WebView.h"
#include "platform/ui/window/WindowHost.h"
#include "tests/app/core/StoreFixture.h"
#include "tests/app/screens/ScreensFixture.h"

namespace {

// The location fix delivered at the start of the test; for it, the nearby tab must later list
// "Stars n Bars" first.
constexpr double kStarsLatitude = 43.7329221;
constexpr double kStarsLongitude = 7.4257905;

// Monaco's generated guide on the screens, in a window of SDL's offscreen driver, driven
// with the mouse and the wheel as a desktop user drives it.
class SpotScreensWindowTest : public ScreensFixture {
 protected:
  void SetUp() override {
    ScreensFixture::SetUp();
    // An unset variable gives an empty root, so the path becomes relative and the existence check
    // below skips the test.
    const char* data = std::getenv("YPK_DATA_DIR");
    const auto articles =
        std::filesystem::path(data == nullptr ? "" : data) / "guide/guides/1/articles.json";
    if (!std::filesystem::exists(articles)) {
      GTEST_SKIP() << "no Monaco guide at " << articles;
    }
    launchScreens();
    // The import must return a false value; any other result stops SetUp through the ASSERT.
    ASSERT_FALSE(store->importDataFromArray(readRecords(articles), "monaco"));
    store->registerCity(city("monaco"));
    // The spots' pictures, as the installation downloads them.
    const auto images = store->pathForImagesForCity(city("monaco"));
    std::filesystem::create_directories(images);
    // The pictures live at guide/upload/Monaco/iphone, three levels above
    // guide/guides/1/articles.json; overwriting replaces any copy already in the images folder.
    for (const auto& picture :
         std::filesystem::directory_iterator(articles.parent_path().parent_path().parent_path() /
                                             "upload/Monaco/iphone")) {
      std::filesystem::copy_file(picture.path(), images / picture.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    }
    auto settings = ApplicationSettings::current();
    settings.guideWebSiteHost = "guide.example.org";
    ApplicationSettings::install(settings);

    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    platform::WindowHostOptions options;
    // At scale 2, window pixels are twice the view points, and wheel doubles its coordinates to
    // match.
    options.scale = 2;
    options.exitOnClose = false;
    std::string problem;
    host_ = platform::WindowHost::open(frame->window(), options, problem);
    // Without a window the test is skipped rather than failed, and problem carries the reason.
    if (host_ == nullptr) {
      GTEST_SKIP() << "no window: " << problem;
    }
    input_ = std::make_unique<WindowScriptInput>(*host_, *frame->window());

    // The switch must return a false value; opening on the first tab and settling finishes layout
    // and queued main-loop work before the test's first click.
    ASSERT_FALSE(store->switchToCity("monaco"));
    frame->tabBarController()->setSelectedIndex(0);
    frame->tabBarController()->dismiss(false);
    settle();
  }

  void TearDown() override {
    // input_ was built from host_ and the frame's window, so it is released first, then host_, and
    // both go before the fixture tears down the frame.
    input_.reset();
    host_.reset();
    ScreensFixture::TearDown();
  }

  // Window turns and main-loop turns until nothing is left to do.
  void settle() {
    // A fixed 20 turns with a zero wait never blocks; each turn also pumps the main loop and lays
    // out the window, so work queued by one turn runs in the next.
    for (int turn = 0; turn < 20; ++turn) {
      host_->runOnce(std::chrono::milliseconds(0));
      pump();
      frame->window()->layoutIfNeeded();
    }
  }

  // Window turns until `done` holds (animations end on the clock), at most 10 s.
  bool settledWhen(const std::function<bool()>& done) {
    // Each turn waits 5 ms so that clock-driven animations advance. Past the deadline it returns
    // false for the caller's ASSERT, and on success it settles once more.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      host_->runOnce(std::chrono::milliseconds(5));
      pump();
    }
    settle();
    return true;
  }

  void click(const platform::View& view, platform::Point inView) {
    // A null target converts the point to window coordinates, which the scripted tap expects.
    input_->tap(view.convertPointToView(inView, nullptr));
    settle();
  }

  void wheel(const platform::View& view, int notches) {
    // The wheel lands at the centre of the view's visible rect, scaled by 2 to window pixels; a
    // visible rect at (0, 64) sized 320 by 400 gives the point (160, 264) and the mouse at (320,
    // 528).
    const auto visible = platform::visibleRectInWindow(view);
    ASSERT_TRUE(visible.has_value());
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = host_->sdlWindowID();
    // Negative notches scroll the content down and raise contentOffset.y, as the test's checks
    // show.
    event.wheel.y = notches;
    event.wheel.mouseX = static_cast<int>(std::lround((visible->origin.x + visible->size.width / 2) * 2));
    event.wheel.mouseY = static_cast<int>(std::lround((visible->origin.y + visible->size.height / 2) * 2));
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    settle();
  }

  platform::NavigationController& spotsNavigation() const {
    return *frame->spotListPager()->navigationController();
  }

  std::unique_ptr<platform::WindowHost> host_;
  std::unique_ptr<WindowScriptInput> input_;
};

TEST_F(SpotScreensWindowTest, MouseAndWheelWalkTheSpotScreens) {
  delegate->locationManager().startUpdatingLocation();
  // The fix at the bar's coordinates, which the nearby tab sorts by at the end of the test.
  delegate->locationManager().deliverFix(platform::Location{kStarsLatitude, kStarsLongitude});
  auto pager = std::dynamic_pointer_cast<SpotListPager>(frame->spotListPager());
  auto page = pager->currentSpotListController();
  ASSERT_NE(page, nullptr);
  const auto& spots = *page->spots();
  const auto stars = std::find_if(spots.begin(), spots.end(),
                                  [](const Spot& spot) { return spot.title() == "Stars n Bars"; });
  ASSERT_NE(stars, spots.end());
  // The row's index is the spot's position in the page's list, in section 0.
  const platform::IndexPath row{0, static_cast<int>(stars - spots.begin())};

  // A click on the row opens its article.
  auto& table = *page->tableView();
  // Scrolling without animation and then laying out brings the row on screen, so the centre of
  // rectForRow hits it.
  table.scrollToRow(row, platform::TableViewScrollPosition::None, false);
  table.layoutIfNeeded();
  const auto rect = table.rectForRow(row);
  click(table, {rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2});
  ASSERT_TRUE(settledWhen([&] {
    return std::dynamic_pointer_cast<DetailArticlePager>(spotsNavigation().topViewController()) != nullptr;
  }));
  auto articlePager = std::dynamic_pointer_cast<DetailArticlePager>(spotsNavigation().topViewController());
  ASSERT_NE(articlePager, nullptr);
  auto article = std::dynamic_pointer_cast<DetailArticleController>(articlePager->viewControllers().front());
  ASSERT_NE(article, nullptr);
  EXPECT_EQ(article->spot().title(), "Stars n Bars");

  // Wheel notches scroll the article's web view, down to its end and no further.
  auto web = article->webView();
  ASSERT_NE(web, nullptr);
  // The page must have loaded and be taller than the view, or there would be nothing to scroll.
  ASSERT_TRUE(settledWhen(
      [&] { return !web->isLoading() && web->contentSize().height > web->bounds().size.height; }));
  EXPECT_EQ(web->contentOffset().y, 0);
  wheel(*web, -1);
  const double firstNotch = web->contentOffset().y;
  EXPECT_GT(firstNotch, 0);
  // A thousand notches overshoot, and the offset stops at the end, the content height minus the
  // bounds height; one more notch down leaves it where it was.
  wheel(*web, -1000);
  const double end = web->contentSize().height - web->bounds().size.height;
  EXPECT_GT(web->contentOffset().y, firstNotch);
  EXPECT_LE(web->contentOffset().y, end);
  const double clamped = web->contentOffset().y;
  wheel(*web, -1);
  EXPECT_EQ(web->contentOffset().y, clamped);
  // Overshooting upwards clamps at the top, 0.
  wheel(*web, 1000);
  EXPECT_EQ(web->contentOffset().y, 0);

  // A click on the author link pushes the author's page.
  const auto links = web->links();
  const auto author = std::find_if(links.begin(), links.end(), [](const platform::WebLink& link) {
    return link.url.rfind("profile://", 0) == 0;
  });
  ASSERT_NE(author, links.end());
  click(*web, {author->rect.origin.x + author->rect.size.width / 2,
               author->rect.origin.y + author->rect.size.height / 2});
  ASSERT_TRUE(settledWhen([&] {
    return std::dynamic_pointer_cast<DetailArticleController>(spotsNavigation().topViewController()) != nullptr;
  }));
  auto profile = std::dynamic_pointer_cast<DetailArticleController>(spotsNavigation().topViewController());
  ASSERT_NE(profile, nullptr);
  // The author page is a DetailArticleController in profile style, pushed on the same navigation
  // stack.
  EXPECT_EQ(profile->style(), DetailArticleController::kProfileStyle);

  // Back at the list, a click on the nearby tab lists the spot at the fix first.
  spotsNavigation().popToRootViewController(false);
  settle();
  // Tab 2 is the nearby tab, whose list pager is checked below.
  const auto tab = platform::tapPointForTabItem(*frame->window(), 2);
  ASSERT_TRUE(tab.has_value());
  input_->tap(*tab);
  ASSERT_TRUE(settledWhen([&] { return frame->tabBarController()->selectedIndex() == 2u; }));
  auto nearby = std::dynamic_pointer_cast<SpotListPager>(frame->nearbyListPager());
  auto nearest = nearby->currentSpotListController();
  ASSERT_NE(nearest, nullptr);
  ASSERT_FALSE(nearest->spots()->empty());
  EXPECT_EQ(nearest->spots()->front().title(), "Stars n Bars");
}

}  // namespace
