/*
 * Declares the catalog city pager, which is its own data source and delegate. It keeps the
 * committed page index, the index of the turn in progress, cached intro and install pages, and the
 * Install bar button item. The page count and the last index, together with the pending and
 * current indices, drive the page indicator and whether the bar button is shown.
 */
#pragma once

#include <memory>

#include "app/core/CityKey.h"
#include "platform/ui/toolkit/PageViewController.h"

class CitiesCatalogInstallViewController;
class CitiesCatalogIntroViewController;
class CitiesCatalogScreenshotViewController;
class LargerButton;
namespace platform {
class BarButtonItem;
}

// The preview of a catalog city: an introduction, six preview pictures and a last page
// that installs the guide, paged without wrapping, with a bar button that jumps to the
// last page.
class CitiesCatalogPageViewController : public platform::PageViewController,
                                        public platform::PageViewControllerDataSource,
                                        public platform::PageViewControllerDelegate {
 public:
  // Indices run from 0 to 7; kLastPage must stay equal to kPageCount - 1 for pageAt and the page
  // indicator to agree.
  static constexpr int kPageCount = 8;
  static constexpr int kLastPage = 7;

  explicit CitiesCatalogPageViewController(CityRecord city);
  // A pager showing the introduction.
  static std::shared_ptr<CitiesCatalogPageViewController> create(CityRecord city);
  const char* className() const override { return "CitiesCatalogPageViewController"; }

  const CityRecord& city() const { return city_; }
  // The index the page indicator reports through presentationIndex.
  int currentIndex() const { return currentIndex_; }
  // Index of a turn in progress; reset to 0 once the turn ends.
  int nextIndex() const { return nextIndex_; }
  const std::shared_ptr<platform::BarButtonItem>& installBarButtonItem() const {
    return installBarButtonItem_;
  }

  std::shared_ptr<CitiesCatalogIntroViewController> introViewController();
  std::shared_ptr<CitiesCatalogInstallViewController> installViewController();
  std::shared_ptr<CitiesCatalogScreenshotViewController> screenshotViewControllerForIndex(
      long index);
  void setupInstallButton();
  void goinstall();

  // ---- Pages.
  std::shared_ptr<platform::ViewController> viewControllerBefore(
      platform::PageViewController&, platform::ViewController& page) override;
  std::shared_ptr<platform::ViewController> viewControllerAfter(
      platform::PageViewController&, platform::ViewController& page) override;
  // Constant, so the indicator shows all eight dots, including the intro and install pages.
  std::optional<int> presentationCount(platform::PageViewController&) override {
    return kPageCount;
  }
  std::optional<int> presentationIndex(platform::PageViewController&) override {
    return currentIndex_;
  }
  void willTransitionTo(platform::PageViewController&,
                        const std::vector<std::shared_ptr<platform::ViewController>>& pending) override;
  void didFinishAnimating(platform::PageViewController&, bool finished,
                          const std::vector<std::shared_ptr<platform::ViewController>>& previous,
                          bool completed) override;

 protected:
  void viewDidLoad() override;

 private:
  int indexOfPage(platform::ViewController& page) const;
  std::shared_ptr<platform::ViewController> pageAt(int index);
  void showInstallBarButton(bool shown);

  CityRecord city_;
  int currentIndex_ = 0;
  int nextIndex_ = 0;
  // Cached pages, built on first use by the accessors and kept for the pager's lifetime.
  std::shared_ptr<CitiesCatalogIntroViewController> intro_;
  std::shared_ptr<CitiesCatalogInstallViewController> install_;
  // Kept here so the button can be put back after showInstallBarButton removes it from the
  // navigation item.
  std::shared_ptr<platform::BarButtonItem> installBarButtonItem_;
};
