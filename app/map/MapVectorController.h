#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/core/DataManager.h"
#include "app/map/CategoryPicker.h"
#include "platform/notifications/ObserverToken.h"
#include "platform/ui/toolkit/SideMenuController.h"
#include "platform/ui/toolkit/ViewController.h"

// The map screen of the guide's map tab. The map view, its pins and callouts come with the
// map screen; here it is the tab's screen and the shared instance the other screens reach:
// it holds the activity and the spots it shows, the spot selected from an article, and opens
// the shared category picker.
class MapVectorController : public platform::ViewController,
                            public CategoriesViewControllerDelegate,
                            public platform::SideMenuDelegate {
 public:
  explicit MapVectorController(DataManager& store);
  ~MapVectorController() override;
  const char* className() const override { return "MapVectorController"; }

  // The newest map screen; null when none lives.
  static std::shared_ptr<MapVectorController> sharedMapController();
  // Makes a map screen and keeps it as the shared instance.
  static std::shared_ptr<MapVectorController> create(DataManager& store);

  // The shared picker, attached by the screens.
  void setCategoryPicker(std::weak_ptr<CategoryPicker> picker) { picker_ = std::move(picker); }

  const std::optional<Activity>& activity() const { return activity_; }
  void setActivity(std::optional<Activity> activity) { activity_ = std::move(activity); }
  // The spots of the activity (of the first one without), nullopt without an open guide.
  const std::optional<std::vector<Spot>>& spots() const { return spots_; }
  const std::optional<Spot>& selectedSpot() const { return selectedSpot_; }
  void selectSpot(const Spot& spot);
  void resetSelectedSpot();
  void setup();
  void setupNavigation();

  bool categoriesVisible() const { return categoriesVisible_; }
  void toggleCategories();
  void showCategories();
  void hideCategories();
  void controllerDidSelectCategory(CategoryPicker& controller,
                                   const platform::PlistDictionary& category) override;
  void sideMenuDidHideLeft(platform::SideMenuController&) override;
  void cityChanged();

 private:
  DataManager& store_;
  std::weak_ptr<CategoryPicker> picker_;
  std::optional<Activity> activity_;
  std::optional<std::vector<Spot>> spots_;
  std::optional<Spot> selectedSpot_;
  bool categoriesVisible_ = false;
  platform::ObserverToken cityObserver_;
};
