/*
 * Drives the city download page through the shared notification center. The fixture launches the
 * screens and starts a Monaco install, and the recording installer then presents the page. Each
 * test posts progress or completion notifications, or observes the stop notification, and reads
 * back the bar value, the status text and which controls are visible. layout() packs that
 * visibility into a six-digit string in the order stop, resume, status, bar, open, back. The
 * rendering test relies on the fixture's 320 x 568 screen at scale 2.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/YPKError.h"
#include "app/screens/CitiesCatalogDownloadViewController.h"
#include "app/screens/CitiesInstalledViewController.h"
#include "platform/ui/toolkit/Bitmap.h"
#include "platform/ui/toolkit/Button.h"
#include "platform/ui/toolkit/ImageView.h"
#include "platform/ui/toolkit/Label.h"
#include "platform/ui/toolkit/NavigationController.h"
#include "platform/ui/toolkit/Rendering.h"
#include "platform/ui/toolkit/Slider.h"
#include "platform/ui/toolkit/ViewSearch.h"
#include "platform/ui/toolkit/Window.h"
#include "tests/app/screens/ScreensFixture.h"

namespace {

class DownloadPageTest : public ScreensFixture {
 protected:
  void SetUp() override {
    ScreensFixture::SetUp();
    launchScreens();
    list()->beginInstallingCity(city("monaco"));
    // Runs queued main-loop work so the page exists before any test reads it.
    pump();
  }

  std::shared_ptr<CitiesCatalogDownloadViewController> page() const {
    return list()->downloadController();
  }

  // The fraction travels as the notification's "object" entry, with no sender.
  static void progress(float value) {
    platform::NotificationCenter::defaultCenter().post("DOWNLOAD_PROGRESS", nullptr,
                                                        {{"object", value}});
  }

  // Which of stop, resume, status, bar, open and back are shown.
  std::string layout() const {
    const auto shown = [](const std::shared_ptr<platform::View>& view) {
      // A missing view counts as hidden, so layout never dereferences null.
      return view != nullptr && !view->isHidden() ? "1" : "0";
    };
    auto p = page();
    return std::string(shown(p->stopButton())) + shown(p->resumeButton()) +
           shown(p->infoLabel()) + shown(p->slider()) + shown(p->openButton()) +
           shown(p->backButton());
  }
};

TEST_F(DownloadPageTest, ProgressMovesTheBarForwardOnlyWithWholePercents) {
  ASSERT_NE(page(), nullptr);
  EXPECT_EQ(page()->title(), "Monaco");
  EXPECT_EQ(page()->infoLabel()->text(), "Downloading...");
  // Right after the start, stop, status and bar are shown, and resume, open and back are hidden.
  EXPECT_EQ(layout(), "101100");
  struct Step {
    float posted;
    double bar;
    const char* status;
  };
  // The bar never drops below 0.09. After 0.01, a posted 0.05 leaves both the bar and the status
  // as they were. 0.95 reads 95% with the bar at 0.94.
  const Step steps[] = {
      {0.01f, 0.09, "Downloading: 1% completed"},  {0.05f, 0.09, "Downloading: 1% completed"},
      {0.30f, 0.30, "Downloading: 30% completed"}, {0.95f, 0.94, "Downloading: 95% completed"},
      {1.0f, 1.0, "Downloading: 100% completed"},
  };
  for (const auto& step : steps) {
    progress(step.posted);
    EXPECT_NEAR(page()->slider()->value(), step.bar, 1e-6) << step.posted;
    EXPECT_EQ(page()->infoLabel()->text(), step.status) << step.posted;
  }
}

TEST_F(DownloadPageTest, ZeroShowsTheLowestBarAndKeepsTheStatus) {
  // Zero moves the bar to its lowest value, 0.09, but writes no percentage text.
  progress(0);
  EXPECT_NEAR(page()->slider()->value(), 0.09, 1e-6);
  EXPECT_EQ(page()->infoLabel()->text(), "Downloading...");
}

TEST_F(DownloadPageTest, StopResumeAndTheEndOfTheRun) {
  int stops = 0;
  // Counts the stop notifications the page posts; the observer is held in token for the rest of
  // the test.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "DOWNLOAD_STOP", [&](const platform::Notification&) { ++stops; });
  progress(0.3f);
  const auto first = page();
  // The Stop button has to be reachable by a tap in the window, not merely exist as a view.
  ASSERT_NE(platform::tapPointForTitle(*frame->window(), "Stop"), std::nullopt);
  first->stop();
  pump();
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(installer->stopped);
  // After a stop, only resume and back are shown and the bar is reset to 0.
  EXPECT_EQ(layout(), "010101");
  EXPECT_EQ(first->slider()->value(), 0);
  // Progress posted while the page is stopped is ignored.
  progress(0.5f);
  EXPECT_EQ(first->slider()->value(), 0) << "a stopped page does not move";

  first->resume();
  pump();
  EXPECT_FALSE(installer->stopped);
  // A resume starts a second install, which presents a new page; the navigation stack then holds
  // the list and that page.
  EXPECT_EQ(installer->installing.size(), 2u);
  ASSERT_NE(page(), first) << "resume starts a fresh page";
  EXPECT_EQ(page()->slider()->value(), 0);
  EXPECT_EQ(frame->installedViewNavigationController()->viewControllers().size(), 2u);

  // INSTALLED_ALL with no error object leaves only open and back, and it also hides the bar's
  // background.
  platform::NotificationCenter::defaultCenter().post("INSTALLED_ALL");
  EXPECT_EQ(layout(), "000011");
  EXPECT_TRUE(page()->sliderBackground()->isHidden());
}

TEST_F(DownloadPageTest, ARunThatInstalledNothingOffersOnlyTheWayBack) {
  // Codes -1101 to -1103 end with only status and back, and "Installation failed". Each run starts
  // from a fresh page.
  for (const long code : {-1101L, -1102L, -1103L}) {
    list()->beginInstallingCity(city("monaco"));
    pump();
    platform::NotificationCenter::defaultCenter().post(
        "INSTALLED_ALL", nullptr, {{"object", YPKError{kYPKErrorDomain, code, "failed"}}});
    EXPECT_EQ(layout(), "001001") << code;
    EXPECT_EQ(page()->infoLabel()->text(), "Installation failed");
  }
  list()->beginInstallingCity(city("monaco"));
  pump();
  // -1104 still counts as installed, so the page offers open and back.
  platform::NotificationCenter::defaultCenter().post(
      "INSTALLED_ALL", nullptr, {{"object", YPKError{kYPKErrorDomain, -1104, "no map"}}});
  EXPECT_EQ(layout(), "000011") << "installed without its map still opens";
}

TEST_F(DownloadPageTest, TheBarShowsItsTwoTracksAtTheProgress) {
  progress(0.3f);
  pump();
  const auto slider = page()->slider();
  const auto shot = platform::renderWindow(*frame->window(), 2);
  const auto image = shot.toRGBAImage();
  const auto inWindow = slider->convertRectToView(slider->bounds(), nullptr);
  // Samples the middle row of the bar at a fraction of its width, doubling points to pixels for
  // scale 2. With progress at 0.3, 0.25 lands on the filled track and 0.35 on the empty one.
  const auto probe = [&](double fraction) {
    const int x = static_cast<int>((inWindow.origin.x + inWindow.size.width * fraction) * 2);
    const int y = static_cast<int>((inWindow.origin.y + inWindow.size.height / 2) * 2);
    // Pixels are four bytes each (RGBA), stored row by row.
    const auto* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(probe(0.25), (std::array<int, 3>{170, 200, 51}));
  EXPECT_EQ(probe(0.35), (std::array<int, 3>{203, 204, 205}));
}

}  // namespace
