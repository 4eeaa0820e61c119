/*
 * Hosts the spot list pages, one activity per page, inside a page view controller that is its own
 * data source. start registers the data source and the city-change observer; create calls it after
 * shared ownership exists, so shared_from_this works. Swiping asks the store for the activity
 * before or after the current page's activity. The categories button toggles a side menu with the
 * shared picker, and categoriesVisible_ tracks whether it is open. Choosing a category replaces
 * the page and closes the menu. A city change pops to the root and restarts at the first activity.
 */
#include "app/screens/SpotListPager.h"

#include "app/core/YPK2AppDelegate.h"
#include "app/core/YPKScreens.h"
#include "app/screens/CategoriesViewController.h"
#include "app/screens/SpotListController.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/ui/toolkit/NavigationController.h"

namespace {

std::shared_ptr<platform::SideMenuController> sideMenu() {
  // Any missing link, whether delegate, screens or menu, yields null, and callers then skip the
  // menu.
  if (auto* delegate = YPK2AppDelegate::appDelegate()) {
    if (auto* screens = delegate->screens()) {
      return screens->slideViewController();
    }
  }
  return nullptr;
}

}  // namespace

SpotListPager::SpotListPager(DataManager& store) : store_(store) {}

void SpotListPager::start() {
  // This throws if the pager is not yet owned by a shared_ptr, which is why only create calls it.
  auto self = std::static_pointer_cast<SpotListPager>(shared_from_this());
  setDataSource(std::static_pointer_cast<platform::PageViewControllerDataSource>(self));
  std::weak_ptr<SpotListPager> weak = self;
  cityObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      "CITY_DIDCHANGE", [weak](const platform::Notification&) {
        if (auto pager = weak.lock()) {
          pager->cityChanged();
        }
      });
}

std::weak_ptr<SpotListPager> SpotListPager::weakSelf() {
  return std::static_pointer_cast<SpotListPager>(shared_from_this());
}

std::shared_ptr<SpotListController> SpotListPager::viewControllerForCategory(
    const Activity& activity) {
  // Each call creates a new page; pages are not cached, so swiping back rebuilds the list.
  return std::make_shared<SpotListController>("SpotList", store_, activity, weakSelf());
}

std::vector<std::shared_ptr<platform::ViewController>> SpotListPager::allControllers() {
  const auto activities = store_.allActivities();
  if (activities.empty()) {
    return {};
  }
  // Only the first activity's page is returned; the rest are produced on demand by the
  // before/after callbacks.
  return {viewControllerForCategory(activities.front())};
}

std::shared_ptr<SpotListController> SpotListPager::currentSpotListController() const {
  const auto& pages = viewControllers();
  // The page view controller shows one page at a time, so the front page is the current one.
  return pages.empty() ? nullptr : std::dynamic_pointer_cast<SpotListController>(pages.front());
}

std::optional<Activity> SpotListPager::currentActivity() const {
  if (const auto page = currentSpotListController()) {
    return page->activity();
  }
  return std::nullopt;
}

void SpotListPager::showPage(const Activity& activity) {
  setViewControllers({viewControllerForCategory(activity)}, platform::PageNavigationDirection::Forward,
                     false);
}

// ---- The category picker

void SpotListPager::toggleCategories() {
  if (categoriesVisible_) {
    hideCategories();
  } else {
    showCategories();
  }
}

void SpotListPager::showCategories() {
  auto self = std::static_pointer_cast<SpotListPager>(shared_from_this());
  if (auto picker = CategoriesViewController::sharedCategoriesViewController()) {
    picker->setDelegate(self);
    // The picker highlights the current page's activity, or none when no list page is shown.
    picker->setSelectedCategory(currentActivity());
  }
  if (auto menu = sideMenu()) {
    menu->setDelegate(self);
    menu->revealLeft(true);
  }
  // The flag is set even when no side menu could be found.
  categoriesVisible_ = true;
}

void SpotListPager::hideCategories() {
  if (auto menu = sideMenu()) {
    menu->showMain(true);
  }
  categoriesVisible_ = false;
}

void SpotListPager::controllerDidSelectCategory(CategoryPicker&,
                                                const platform::PlistDictionary& category) {
  showPage(category);
  // The page is replaced before the menu closes, so the new list is ready as it slides back in.
  hideCategories();
}

void SpotListPager::sideMenuDidHideLeft(platform::SideMenuController&) {
  // When the menu closes some other way, such as a swipe, the flag is reset so the next toggle
  // opens it again.
  categoriesVisible_ = false;
}

void SpotListPager::cityChanged() {
  if (auto* navigation = navigationController()) {
    navigation->popToRootViewController(false);
  }
  // An empty activity list gives an empty page set.
  setViewControllers(allControllers(), platform::PageNavigationDirection::Forward, false);
}

// ---- Pages

std::shared_ptr<platform::ViewController> SpotListPager::viewControllerBefore(
    platform::PageViewController&, platform::ViewController& page) {
  auto* list = dynamic_cast<SpotListController*>(&page);
  if (list == nullptr || !list->activity()) {
    return nullptr;
  }
  const auto before = store_.activityBeforeActivity(*list->activity());
  // The store answers nullopt at the first activity, and null then stops the swipe.
  return before ? viewControllerForCategory(*before) : nullptr;
}

std::shared_ptr<platform::ViewController> SpotListPager::viewControllerAfter(
    platform::PageViewController&, platform::ViewController& page) {
  auto* list = dynamic_cast<SpotListController*>(&page);
  if (list == nullptr || !list->activity()) {
    return nullptr;
  }
  const auto after = store_.activityAfterActivity(*list->activity());
  // Likewise, past the last activity there is no next page.
  return after ? viewControllerForCategory(*after) : nullptr;
}
