#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "app/screens/CitiesCatalogInstallViewController.h"
#include "app/screens/CitiesCatalogIntroViewController.h"
#include "app/screens/CitiesCatalogPageViewController.h"
#include "app/screens/CitiesCatalogScreenshotViewController.h"
#include "app/screens/CitiesInstalledViewController.h"
#include "app/screens/LargerButton.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/BarButtonItem.h"
#include "platform/ui/toolkit/Button.h"
#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/ImageLoader.h"
#include "platform/ui/toolkit/ImageView.h"
#include "platform/ui/toolkit/Label.h"
#include "platform/ui/toolkit/NavigationController.h"
#include "platform/ui/toolkit/NavigationItem.h"
#include "platform/ui/toolkit/PageControl.h"
#include "platform/ui/toolkit/TouchSynthesizer.h"
#include "platform/ui/toolkit/Window.h"
#include "platform/ui/web/WebView.h"
#include "tests/app/screens/ScreensFixture.h"
#include "tools/guideservice/GuideService.h"

namespace {

class CatalogPagesTest : public ScreensFixture {
 protected:
  void SetUp() override {
    ScreensFixture::SetUp();
    // The service is rooted at the guide folder under YPK_DATA_DIR, so that variable must be set
    // in the environment before the tests run.
    service = std::make_unique<standin::GuideService>(
        std::filesystem::path(std::getenv("YPK_DATA_DIR")) / "guide");
    ApplicationSettings settings = ApplicationSettings::current();
    // The settings are copied, patched and reinstalled before launchScreens, so screens built at
    // launch read the service's media base.
    settings.mediaServiceBase = service->mediaBase();
    ApplicationSettings::install(settings);
    launchScreens();
  }

  void TearDown() override {
    // Waiting here keeps preview requests still in flight from finishing after the fixture or the
    // service they talk to are gone.
    pumpUntil([] { return platform::ImageLoader::shared().isIdle(); });
    ScreensFixture::TearDown();
    service.reset();
  }

  std::shared_ptr<CitiesCatalogPageViewController> openMonaco() {
    // Section 1 row 1 is the Monaco catalog row. EXPECT is used rather than ASSERT, so a missing
    // pager comes back as null and callers check it with ASSERT.
    tapRow(1, 1);
    auto pager = list()->detailController();
    EXPECT_NE(pager, nullptr);
    pump();
    return pager;
  }

  void swipe(platform::PageViewController& pager, double from, double to) {
    // Passing a null target converts the pager's bounds into window coordinates, so the pan runs
    // along the pager's vertical middle; moving from 20 to 300 goes back a page, and from 300 to
    // 20 goes forward.
    const auto area = pager.view()->convertRectToView(pager.view()->bounds(), nullptr);
    const double y = area.origin.y + area.size.height / 2;
    platform::TouchSynthesizer(*frame->window()).pan({from, y}, {to, y});
    pump();
  }

  bool hasInstallButton(CitiesCatalogPageViewController& pager) {
    // The install button counts as shown only when the right item is the pager's own install item,
    // not merely any button.
    return pager.navigationItem()->rightBarButtonItem() == pager.installBarButtonItem();
  }

  std::unique_ptr<standin::GuideService> service;
};

TEST_F(CatalogPagesTest, TheIntroNamesTheCityAndTheScreenAddsSpace) {
  auto pager = openMonaco();
  ASSERT_NE(pager, nullptr);
  EXPECT_EQ(pager->title(), "Monaco");
  EXPECT_EQ(pager->currentIndex(), 0);
  // Eight pages, with the intro at index 0 and the install page at index 7.
  EXPECT_EQ(pager->pageControl()->numberOfPages(), 8);
  auto intro = pager->introViewController();
  EXPECT_NE(intro->webView()->html().find("Monaco"), std::string::npos);
  EXPECT_EQ(intro->webView()->html().find("#CITY#"), std::string::npos);

  struct Case {
    double width, height;
    std::size_t spaces;
  };
  // The template holds two #SPACE# markers, so each screen size expects twice its spacer count:
  // 480 points high gets none, 568 gets one each and 667 gets two each.
  for (const Case& c : {Case{320, 480, 0}, Case{320, 568, 1}, Case{375, 667, 2}}) {
    platform::Screen screen;
    screen.setBoundsSize({c.width, c.height});
    const auto html = CitiesCatalogIntroViewController::introHTML("#SPACE#|#SPACE#", "X", screen);
    std::size_t count = 0;
    for (auto at = html.find("<P>&nbsp;</P>"); at != std::string::npos;
         at = html.find("<P>&nbsp;</P>", at + 1)) {
      ++count;
    }
    EXPECT_EQ(count, 2 * c.spaces) << c.height;
  }
  // The city name is HTML-escaped before it replaces #CITY#, so markup in a name shows as text.
  EXPECT_EQ(CitiesCatalogIntroViewController::introHTML("<h1>#CITY#</h1>", "A<b>&",
                                                        platform::Screen::main()),
            "<h1>A&lt;b&gt;&amp;</h1>");
}

TEST_F(CatalogPagesTest, PreviewAddressesEscapeTheKeyAsOnePathSegment) {
  // The key is lowercased and its spaces dropped, then percent-encoded as one segment, so "/" and
  // "?" become %2F and %3F. An empty base gives an empty address.
  EXPECT_EQ(CitiesCatalogScreenshotViewController::previewAddress("http://m", "New York", 1),
            "http://m/previews/newyorkscreenshot1.jpg");
  EXPECT_EQ(CitiesCatalogScreenshotViewController::previewAddress("http://m", "Zürich", 1),
            "http://m/previews/z%C3%BCrichscreenshot1.jpg");
  EXPECT_EQ(CitiesCatalogScreenshotViewController::previewAddress("http://m", "a/b?c", 3),
            "http://m/previews/a%2Fb%3Fcscreenshot3.jpg");
  EXPECT_EQ(CitiesCatalogScreenshotViewController::previewAddress("", "Monaco", 1), "");
}

TEST_F(CatalogPagesTest, SwipesPageWithoutWrappingAndLoadThePreviews) {
  // Screenshot 2 always answers 404, so its page can be checked for staying empty.
  service->media().on("GET", "/previews/monacoscreenshot2.jpg").always(answer("", "text/plain", 404));
  auto pager = openMonaco();
  ASSERT_NE(pager, nullptr);
  // A rightward pan on the intro must not wrap around to the last page.
  swipe(*pager, 20, 300);
  EXPECT_EQ(pager->viewControllers().front(), pager->introViewController())
      << "nothing before the intro";
  EXPECT_EQ(pager->currentIndex(), 0);

  swipe(*pager, 300, 20);
  // The preview loads asynchronously, so the loader must be idle before the image is checked.
  ASSERT_TRUE(pumpUntil([] { return platform::ImageLoader::shared().isIdle(); }));
  pump();
  EXPECT_EQ(pager->currentIndex(), 1);
  EXPECT_EQ(service->media().hits("/previews/monacoscreenshot1.jpg", "GET"), 1u);
  auto first =
      std::dynamic_pointer_cast<CitiesCatalogScreenshotViewController>(pager->viewControllers()[0]);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->imageView()->image(), nullptr);
  EXPECT_EQ(first->imageView()->image()->pixelWidth(), 640);
  EXPECT_EQ(first->imageView()->image()->pixelHeight(), 1136);

  swipe(*pager, 300, 20);
  ASSERT_TRUE(pumpUntil([] { return platform::ImageLoader::shared().isIdle(); }));
  pump();
  auto second =
      std::dynamic_pointer_cast<CitiesCatalogScreenshotViewController>(pager->viewControllers()[0]);
  EXPECT_EQ(second->index(), 2);
  EXPECT_EQ(second->imageView()->image(), nullptr) << "a missing preview leaves its page empty";
  swipe(*pager, 300, 20);
  ASSERT_TRUE(pumpUntil([] { return platform::ImageLoader::shared().isIdle(); }));
  pump();
  auto third =
      std::dynamic_pointer_cast<CitiesCatalogScreenshotViewController>(pager->viewControllers()[0]);
  EXPECT_NE(third->imageView()->image(), nullptr);
}

TEST_F(CatalogPagesTest, TheInstallButtonJumpsToTheLastPageAndCancelledSwipesKeepTheIndex) {
  auto pager = openMonaco();
  ASSERT_NE(pager, nullptr);
  EXPECT_TRUE(hasInstallButton(*pager));
  // Jumping to the install page removes the install button, because that page already is the
  // install step.
  pager->goinstall();
  pump();
  EXPECT_EQ(pager->currentIndex(), 7);
  EXPECT_EQ(pager->navigationItem()->rightBarButtonItem(), nullptr);
  EXPECT_EQ(pager->pageControl()->currentPage(), 7);
  auto last = pager->installViewController();
  EXPECT_EQ(last->titleLabel()->text(), "Download the\nMonaco\ncity guide now!");

  swipe(*pager, 20, 300);
  EXPECT_EQ(pager->currentIndex(), 6);
  EXPECT_TRUE(hasInstallButton(*pager));
  // A 50-point pan is too short to turn the page, so both the index and the page control stay at
  // 6.
  swipe(*pager, 200, 150);
  EXPECT_EQ(pager->currentIndex(), 6) << "a cancelled swipe stays on its page";
  EXPECT_TRUE(hasInstallButton(*pager));
  EXPECT_EQ(pager->pageControl()->currentPage(), 6);

  swipe(*pager, 300, 20);
  EXPECT_EQ(pager->currentIndex(), 7);
  swipe(*pager, 300, 20);
  EXPECT_EQ(pager->currentIndex(), 7) << "nothing after the last page";
}

TEST_F(CatalogPagesTest, TheInstallPageStartsOneInstallationPerAppearance) {
  auto pager = openMonaco();
  pager->goinstall();
  pump();
  auto last = pager->installViewController();
  EXPECT_TRUE(last->installButton()->isEnabled());
  // A second call during the same appearance must not start another installation.
  last->install();
  last->install();
  pump();
  EXPECT_EQ(installer->installing.size(), 1u);
  EXPECT_NE(list()->downloadController(), nullptr);
}

TEST(LargerButtonTest, TouchesCountThirtyPointsAround) {
  // This test has no fixture, so the main loop is bound here before a view is made.
  platform::MainLoop::bindToCurrentThread();
  LargerButton button;
  // The hit area reaches 30 points past each edge, from -30 to 90 across and -30 to 60 down, so
  // (-35,10) and (30,65) fall just outside it.
  button.setFrame({{0, 0}, {60, 30}});
  EXPECT_TRUE(button.pointInside({-25, -25}));
  EXPECT_TRUE(button.pointInside({85, 55}));
  EXPECT_FALSE(button.pointInside({-35, 10}));
  EXPECT_FALSE(button.pointInside({30, 65}));
}

}  // namespace
