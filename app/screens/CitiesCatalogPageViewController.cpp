/*
 * Pages through a catalog city's preview: the introduction at index 0, preview pictures at 1 to 6,
 * and the install page at the last index. The pager is its own data source and delegate. Before
 * and after requests map the current page to an index and step by one, returning null past either
 * end. willTransitionTo records the pending index and hides the Install bar button when that index
 * is the last page. didFinishAnimating commits that index only if the turn completed. goinstall
 * jumps straight to the last page.
 */
#include "app/screens/CitiesCatalogPageViewController.h"

#include "app/screens/CitiesCatalogInstallViewController.h"
#include "app/screens/CitiesCatalogIntroViewController.h"
#include "app/screens/CitiesCatalogScreenshotViewController.h"
#include "app/screens/GuideLook.h"
#include "app/screens/LargerButton.h"
#include "platform/ui/toolkit/BarButtonItem.h"
#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/Label.h"
#include "platform/ui/toolkit/NavigationItem.h"

CitiesCatalogPageViewController::CitiesCatalogPageViewController(CityRecord city)
    : city_(std::move(city)) {}

std::shared_ptr<CitiesCatalogPageViewController> CitiesCatalogPageViewController::create(
    CityRecord city) {
  // create must be used rather than the bare constructor, because the wiring below and
  // setupInstallButton's shared_from_this need a pager owned by a shared pointer.
  auto pager = std::make_shared<CitiesCatalogPageViewController>(std::move(city));
  pager->setDataSource(std::static_pointer_cast<platform::PageViewControllerDataSource>(pager));
  pager->setDelegate(std::static_pointer_cast<platform::PageViewControllerDelegate>(pager));
  pager->setViewControllers({pager->introViewController()},
                            platform::PageNavigationDirection::Forward, false);
  return pager;
}

void CitiesCatalogPageViewController::viewDidLoad() {
  platform::PageViewController::viewDidLoad();
  view()->setBackgroundColor(guidePattern());
  setTitle(textValue(city_, "cityname"));
  setupInstallButton();
}

std::shared_ptr<CitiesCatalogIntroViewController>
CitiesCatalogPageViewController::introViewController() {
  // The intro and install pages are built once and reused, so paging back to them returns the same
  // instance with its state intact; screenshot pages are new on every request.
  if (intro_ == nullptr) {
    intro_ = std::make_shared<CitiesCatalogIntroViewController>("CitiesCatalogIntroViewController",
                                                                city_);
  }
  return intro_;
}

std::shared_ptr<CitiesCatalogInstallViewController>
CitiesCatalogPageViewController::installViewController() {
  if (install_ == nullptr) {
    install_ = std::make_shared<CitiesCatalogInstallViewController>(
        "CitiesCatalogInstallViewController", city_);
  }
  return install_;
}

std::shared_ptr<CitiesCatalogScreenshotViewController>
CitiesCatalogPageViewController::screenshotViewControllerForIndex(long index) {
  return std::make_shared<CitiesCatalogScreenshotViewController>(
      "CitiesCatalogScreenshotViewController", city_, index);
}

void CitiesCatalogPageViewController::setupInstallButton() {
  auto button = std::make_shared<LargerButton>();
  auto& label = button->titleLabel();
  label.setAdjustsFontSizeToFitWidth(true);
  label.setMinimumScaleFactor(0.4);
  label.setFont(platform::Font::boldSystem(15));
  button->setTitle(std::string("Install"));
  button->setTitleColor(platform::whiteColor());
  const auto image = platform::Image::named("installbutton.png");
  button->setBackgroundImage(image);
  // Without the image the button falls back to 60 by 30.
  const platform::Size size = image ? image->size() : platform::Size{60, 30};
  button->setFrame({{0, 0}, size});
  std::weak_ptr<CitiesCatalogPageViewController> weak =
      std::static_pointer_cast<CitiesCatalogPageViewController>(shared_from_this());
  button->addAction(platform::kControlEventTouchUpInside, [weak](platform::Control&) {
    if (auto pager = weak.lock()) {
      pager->goinstall();
    }
  });
  auto holder = std::make_shared<platform::View>(button->bounds());
  holder->addSubview(button);
  // The holder's bounds start at x = -20 and are 10 wider than the button, which moves the button
  // within the holder; for a 60 by 30 image the bounds are {-20, 0, 70, 30}.
  holder->setBounds({{-20, 0}, {size.width + 10, size.height}});
  installBarButtonItem_ = std::make_shared<platform::BarButtonItem>(holder);
  navigationItem()->setRightBarButtonItem(installBarButtonItem_);
}

void CitiesCatalogPageViewController::goinstall() {
  // The index and the bar button are set here, before the jump, so the page indicator and the bar
  // already match the last page.
  currentIndex_ = kLastPage;
  showInstallBarButton(false);
  setViewControllers({installViewController()}, platform::PageNavigationDirection::Forward, true);
}

void CitiesCatalogPageViewController::showInstallBarButton(bool shown) {
  navigationItem()->setRightBarButtonItem(shown ? installBarButtonItem_ : nullptr);
}

// The intro page, and any page that is not a screenshot or the install page, counts as index 0.
int CitiesCatalogPageViewController::indexOfPage(platform::ViewController& page) const {
  if (auto* preview = dynamic_cast<CitiesCatalogScreenshotViewController*>(&page)) {
    return static_cast<int>(preview->index());
  }
  if (dynamic_cast<CitiesCatalogInstallViewController*>(&page) != nullptr) {
    return kLastPage;
  }
  return 0;
}

// Indices outside 0 to kLastPage give null, which ends paging without wrapping: before the intro
// is 0 - 1 = -1, and after the install page is 7 + 1 = 8.
std::shared_ptr<platform::ViewController> CitiesCatalogPageViewController::pageAt(int index) {
  if (index == 0) {
    return introViewController();
  }
  if (index == kLastPage) {
    return installViewController();
  }
  if (index > 0 && index < kLastPage) {
    return screenshotViewControllerForIndex(index);
  }
  return nullptr;
}

std::shared_ptr<platform::ViewController> CitiesCatalogPageViewController::viewControllerBefore(
    platform::PageViewController&, platform::ViewController& page) {
  return pageAt(indexOfPage(page) - 1);
}

std::shared_ptr<platform::ViewController> CitiesCatalogPageViewController::viewControllerAfter(
    platform::PageViewController&, platform::ViewController& page) {
  return pageAt(indexOfPage(page) + 1);
}

void CitiesCatalogPageViewController::willTransitionTo(
    platform::PageViewController&,
    const std::vector<std::shared_ptr<platform::ViewController>>& pending) {
  if (pending.empty() || pending.front() == nullptr) {
    return;
  }
  // The index is only pending; currentIndex_ changes in didFinishAnimating, and only when the turn
  // completes.
  nextIndex_ = indexOfPage(*pending.front());
  showInstallBarButton(nextIndex_ != kLastPage);
}

void CitiesCatalogPageViewController::didFinishAnimating(
    platform::PageViewController&, bool,
    const std::vector<std::shared_ptr<platform::ViewController>>&, bool completed) {
  // Only a completed turn moves the index: a cancelled swipe still shows the page it
  // started on, so the bar button goes back to what that page shows.
  if (completed) {
    currentIndex_ = nextIndex_;
  } else {
    showInstallBarButton(currentIndex_ != kLastPage);
  }
  // The pending index is cleared after every turn, whether it completed or not.
  nextIndex_ = 0;
}
