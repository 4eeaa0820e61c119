#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/core/DataManager.h"
#include "app/map/CategoryPicker.h"
#include "platform/notifications/ObserverToken.h"
#include "platform/ui/toolkit/PageViewController.h"
#include "platform/ui/toolkit/SideMenuController.h"

class SpotListController;

// The spots tab's container: one list page per activity, swiped through in the order of
// the activities, and the categories button's side menu with the shared category picker.
// Every city change returns it to the first activity. The nearby and favourites containers
// differ only in the page they make.
class SpotListPager : public platform::PageViewController,
                      public platform::PageViewControllerDataSource,
                      public CategoriesViewControllerDelegate,
                      public platform::SideMenuDelegate {
 public:
  explicit SpotListPager(DataManager& store);
  const char* className() const override { return "SpotListPager"; }

  // A container of the given kind that is its own data source and follows city changes.
  template <typename Pager>
  static std::shared_ptr<Pager> create(DataManager& store) {
    auto pager = std::make_shared<Pager>(store);
    pager->start();
    return pager;
  }

  // A fresh page for the activity.
  virtual std::shared_ptr<SpotListController> viewControllerForCategory(const Activity& activity);
  // The page of the first activity; empty without activities.
  std::vector<std::shared_ptr<platform::ViewController>> allControllers();
  std::shared_ptr<SpotListController> currentSpotListController() const;
  std::optional<Activity> currentActivity() const;

  bool categoriesVisible() const { return categoriesVisible_; }
  void toggleCategories();
  void showCategories();
  void hideCategories();
  void controllerDidSelectCategory(CategoryPicker& controller,
                                   const platform::PlistDictionary& category) override;
  void sideMenuDidHideLeft(platform::SideMenuController&) override;
  void cityChanged();

  // ---- Pages.
  std::shared_ptr<platform::ViewController> viewControllerBefore(platform::PageViewController&,
                                                                 platform::ViewController& page) override;
  std::shared_ptr<platform::ViewController> viewControllerAfter(platform::PageViewController&,
                                                                platform::ViewController& page) override;

 protected:
  std::weak_ptr<SpotListPager> weakSelf();

  DataManager& store_;

 private:
  void start();
  void showPage(const Activity& activity);

  bool categoriesVisible_ = false;
  platform::ObserverToken cityObserver_;
};
