/*
 * Shows the install progress of one city and lets the user stop, resume, open the guide or go
 * back. While the page is visible it observes DOWNLOAD_PROGRESS, which moves the slider and the
 * percentage text, and INSTALLED_ALL, which swaps the progress views for the open and back
 * buttons. The buttons act through the shared CitiesInstalledViewController: stop sets its
 * downloadStopped flag, which showProgress checks, and posts DOWNLOAD_STOP; resume clears the flag
 * and begins installing the city again. The views are held weakly, and each use checks that they
 * still exist.
 */
#include "app/screens/CitiesCatalogDownloadViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/core/YPKError.h"
#include "app/screens/CitiesInstalledViewController.h"
#include "app/screens/GuideLook.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Button.h"
#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/ImageView.h"
#include "platform/ui/toolkit/Label.h"
#include "platform/ui/toolkit/Layouts.h"
#include "platform/ui/toolkit/NavigationController.h"
#include "platform/ui/toolkit/NavigationItem.h"
#include "platform/ui/toolkit/Slider.h"

namespace {

// Passed as the horizontal cap of both slider track images.
constexpr double kTrackCap = 18;

// Outcomes of a run that installed nothing: no articles, a failed import, or pages that
// failed after their retries.
bool installedNothing(long code) {
  return code == -1101 || code == -1102 || code == -1103;
}

std::shared_ptr<platform::Button> makeButton(const std::string& title, const platform::Rect& frame) {
  // The side margins stretch on resize, so a button centred by the layout stays centred.
  auto button = std::make_shared<platform::Button>(platform::Button::Type::Custom, frame);
  button->setTitle(title);
  button->setTitleColor(platform::whiteColor());
  button->titleLabel().setFont(guideFont(18));
  button->setBackgroundColor(kInstalledRowColor);
  button->setAutoresizingMask(platform::kAutoresizeFlexibleLeftMargin |
                              platform::kAutoresizeFlexibleRightMargin);
  return button;
}

}  // namespace

CitiesCatalogDownloadViewController::CitiesCatalogDownloadViewController(std::string layoutName,
                                                                         CityRecord city)
    : platform::ViewController(std::move(layoutName)), city_(std::move(city)) {}

std::shared_ptr<CitiesCatalogDownloadViewController> CitiesCatalogDownloadViewController::create(
    CityRecord city) {
  return std::make_shared<CitiesCatalogDownloadViewController>(
      "CitiesCatalogDownloadViewController", std::move(city));
}

void CitiesCatalogDownloadViewController::registerLayouts() {
  platform::Layouts::shared().registerLayout(
      "CitiesCatalogDownloadViewController", [](platform::LayoutOwner* owner) {
        auto root = std::make_shared<platform::View>(platform::Screen::main().bounds());
        root->setAutoresizingMask(platform::kAutoresizeFlexibleWidth |
                                  platform::kAutoresizeFlexibleHeight);
        root->setBackgroundColor(guidePattern());
        const double width = root->bounds().size.width;
        const double barWidth = width - 40;
        // The slider sits 4 inside the frame image on every side: x 20 becomes 24, y 60 becomes
        // 64, and width and height each lose 8.
        auto frame = std::make_shared<platform::ImageView>(
            platform::Rect{{20, 60}, {barWidth, 30}});
        frame->setImage(platform::Image::named("downloadsliderframe.png"));
        root->addSubview(frame);
        auto slider = std::make_shared<platform::Slider>(
            platform::Rect{{24, 64}, {barWidth - 8, 22}});
        // The slider only displays progress; the user cannot drag it.
        slider->setUserInteractionEnabled(false);
        root->addSubview(slider);
        auto info = std::make_shared<platform::Label>(platform::Rect{{20, 100}, {barWidth, 24}});
        info->setFont(guideFont(16));
        info->setTextColor(platform::whiteColor());
        info->setShadowColor(platform::darkGreyColor());
        info->setTextAlignment(platform::TextAlignment::Center);
        root->addSubview(info);
        // Stop, Resume and Open share one frame and are shown one at a time, with Back below them;
        // on a 320-wide screen all four start at x 60.
        const double buttonX = (width - 200) / 2;
        auto stop = makeButton("Stop", {{buttonX, 150}, {200, 44}});
        auto resume = makeButton("Resume", {{buttonX, 150}, {200, 44}});
        auto open = makeButton("Open guide", {{buttonX, 150}, {200, 44}});
        auto back = makeButton("Back to cities", {{buttonX, 206}, {200, 44}});
        for (const auto& button : {stop, resume, open, back}) {
          root->addSubview(button);
        }
        auto* page = dynamic_cast<CitiesCatalogDownloadViewController*>(owner);
        // Built for another owner, the views are returned without actions.
        if (page == nullptr) {
          return root;
        }
        page->sliderBackground_ = frame;
        page->slider_ = slider;
        page->infoLabel_ = info;
        page->stopButton_ = stop;
        page->resumeButton_ = resume;
        page->openButton_ = open;
        page->backButton_ = back;
        const auto bind = [page](const std::shared_ptr<platform::Button>& button,
                                 void (CitiesCatalogDownloadViewController::*action)()) {
          // The action holds the page weakly, so a button does not keep its page alive and does
          // nothing once the page is gone; shared_from_this requires the page to be owned by a
          // shared_ptr while the layout is built.
          std::weak_ptr<CitiesCatalogDownloadViewController> weak =
              std::static_pointer_cast<CitiesCatalogDownloadViewController>(
                  page->shared_from_this());
          button->addAction(platform::kControlEventTouchUpInside, [weak, action](platform::Control&) {
            if (auto strong = weak.lock()) {
              ((*strong).*action)();
            }
          });
        };
        bind(stop, &CitiesCatalogDownloadViewController::stop);
        bind(resume, &CitiesCatalogDownloadViewController::resume);
        bind(open, &CitiesCatalogDownloadViewController::open);
        bind(back, &CitiesCatalogDownloadViewController::back);
        return root;
      });
}

void CitiesCatalogDownloadViewController::viewDidLoad() {
  setTitle(textValue(city_, "cityname"));
  navigationItem()->setHidesBackButton(true);
  setupSlider();
  showStopButton();
  showInfo("Downloading...");
  if (auto button = openButton_.lock()) {
    button->setHidden(true);
  }
  if (auto button = backButton_.lock()) {
    button->setHidden(true);
  }
}

void CitiesCatalogDownloadViewController::viewWillAppear(bool) {
  std::weak_ptr<CitiesCatalogDownloadViewController> weak =
      std::static_pointer_cast<CitiesCatalogDownloadViewController>(shared_from_this());
  auto& center = platform::NotificationCenter::defaultCenter();
  // Observers are added on every appearance and removed in viewWillDisappear, so progress reaches
  // the page only between the two.
  progressObserver_ =
      center.addObserver("DOWNLOAD_PROGRESS", [weak](const platform::Notification& notification) {
        if (auto page = weak.lock()) {
          page->updateProgress(notification);
        }
      });
  completionObserver_ =
      center.addObserver("INSTALLED_ALL", [weak](const platform::Notification& notification) {
        if (auto page = weak.lock()) {
          page->downloadComplete(notification);
        }
      });
}

void CitiesCatalogDownloadViewController::viewWillDisappear(bool) {
  progressObserver_.remove();
  completionObserver_.remove();
}

void CitiesCatalogDownloadViewController::setupSlider() {
  auto slider = slider_.lock();
  if (slider == nullptr) {
    return;
  }
  slider->setThumbImage(platform::Image::empty());
  // A missing image leaves that track's image unset here.
  if (const auto left = platform::Image::named("downloadsliderleft.png")) {
    slider->setMinimumTrackImage(left->stretchable(kTrackCap, 0));
  }
  if (const auto right = platform::Image::named("downloadsliderright.png")) {
    slider->setMaximumTrackImage(right->stretchable(kTrackCap, 0));
  }
  slider->setValue(0);
}

void CitiesCatalogDownloadViewController::showStopButton() {
  if (auto button = stopButton_.lock()) {
    button->setHidden(false);
  }
  if (auto button = resumeButton_.lock()) {
    button->setHidden(true);
  }
}

void CitiesCatalogDownloadViewController::showResumeButton() {
  if (auto button = stopButton_.lock()) {
    button->setHidden(true);
  }
  if (auto button = resumeButton_.lock()) {
    button->setHidden(false);
  }
}

void CitiesCatalogDownloadViewController::showInfo(const std::string& text) {
  if (auto label = infoLabel_.lock()) {
    label->setText(text);
  }
}

void CitiesCatalogDownloadViewController::showProgress(float progress) {
  const auto list = CitiesInstalledViewController::sharedInstance();
  // Updates are dropped while the list reports a stopped download, so notifications still arriving
  // after Stop leave the reset slider at 0.
  if ((list != nullptr && list->downloadStopped()) || std::isnan(progress)) {
    return;
  }
  auto slider = slider_.lock();
  if (slider == nullptr) {
    return;
  }
  progress = std::clamp(progress, 0.0f, 1.0f);
  // The slider never moves back. Since it holds the shown value, which is at least
  // kLowestShownProgress, a later progress below that floor is dropped as well.
  if (progress < slider->value()) {
    return;
  }
  // The shown value is raised to kLowestShownProgress and, until progress reaches 1, held at most
  // at kHighestRunningProgress, so only a complete download fills the bar.
  double shown = std::max<double>(progress, kLowestShownProgress);
  if (progress < 1.0f) {
    shown = std::min(shown, kHighestRunningProgress);
  }
  slider->setValue(shown);
  // The text uses the real progress, truncated: 0.257 reads "Downloading: 25% completed". A
  // progress of 0 moves the slider but leaves the text as it was.
  if (progress > 0) {
    // In single precision, as the progress arrives: widened first, 0.01 would show 0 %.
    const float percent = progress * 100.0f;
    char text[64];
    std::snprintf(text, sizeof text, "Downloading: %ld%% completed", static_cast<long>(percent));
    showInfo(text);
  }
}

void CitiesCatalogDownloadViewController::updateProgress(const platform::Notification& notification) {
  // The value may arrive as a float or a double; a double is narrowed, and a non-finite value or
  // any other type is ignored.
  if (const float* value = notification.value<float>("object")) {
    if (std::isfinite(*value)) {
      showProgress(*value);
    }
  } else if (const double* wide = notification.value<double>("object")) {
    if (std::isfinite(*wide)) {
      showProgress(static_cast<float>(*wide));
    }
  }
}

void CitiesCatalogDownloadViewController::resetProgress() {
  if (auto slider = slider_.lock()) {
    slider->setValue(0);
  }
}

void CitiesCatalogDownloadViewController::downloadComplete(
    const platform::Notification& notification) {
  const YPKError* error = notification.value<YPKError>("object");
  // Only an error carrying one of those codes counts as failure; no error, or any other code,
  // shows the guide as ready to open.
  const bool failed = error != nullptr && installedNothing(error->code);
  for (const auto& hidden : {std::static_pointer_cast<platform::View>(slider_.lock()),
                             std::static_pointer_cast<platform::View>(sliderBackground_.lock()),
                             std::static_pointer_cast<platform::View>(stopButton_.lock()),
                             std::static_pointer_cast<platform::View>(resumeButton_.lock())}) {
    if (hidden != nullptr) {
      hidden->setHidden(true);
    }
  }
  if (auto label = infoLabel_.lock()) {
    // A run that installed nothing has no guide to open: it says so instead.
    label->setHidden(!failed);
    if (failed) {
      label->setText("Installation failed");
    }
  }
  if (auto button = openButton_.lock()) {
    button->setHidden(failed);
  }
  if (auto button = backButton_.lock()) {
    button->setHidden(false);
  }
}

void CitiesCatalogDownloadViewController::stop() {
  if (const auto list = CitiesInstalledViewController::sharedInstance()) {
    // Set before the slider is reset and the stop is posted, so showProgress drops any progress
    // arriving after this.
    list->setDownloadStopped(true);
  }
  showResumeButton();
  resetProgress();
  // The label keeps "Stopped" while hidden; resume shows it again, and it reads "Stopped" until a
  // progress above 0 replaces it.
  showInfo("Stopped");
  if (auto label = infoLabel_.lock()) {
    label->setHidden(true);
  }
  if (auto button = backButton_.lock()) {
    button->setHidden(false);
  }
  // Posted last, once the page already shows the stopped state.
  platform::NotificationCenter::defaultCenter().post("DOWNLOAD_STOP");
}

void CitiesCatalogDownloadViewController::resume() {
  showStopButton();
  if (auto label = infoLabel_.lock()) {
    label->setHidden(false);
  }
  if (auto button = backButton_.lock()) {
    button->setHidden(true);
  }
  if (const auto list = CitiesInstalledViewController::sharedInstance()) {
    // The flag is cleared before installing begins, so the new run's progress is accepted; without
    // the shared list only the buttons and label change.
    list->setDownloadStopped(false);
    list->beginInstallingCity(city_);
  }
}

void CitiesCatalogDownloadViewController::open() {
  if (const auto list = CitiesInstalledViewController::sharedInstance()) {
    // Does nothing without the shared list.
    list->openJustDownloadedCity();
  }
}

void CitiesCatalogDownloadViewController::back() {
  // Keeps this page alive while the stack it sits on is emptied.
  const auto self = shared_from_this();
  if (const auto list = CitiesInstalledViewController::sharedInstance()) {
    // The list's resetProgress runs before this page is popped, without animation.
    list->resetProgress();
  }
  if (auto* navigation = navigationController()) {
    navigation->popToRootViewController(false);
  }
}
