#include "app/map/MapVectorController.h"

#include <mutex>

#include "app/core/YPK2AppDelegate.h"
#include "app/core/YPKScreens.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/ui/toolkit/NavigationBar.h"
#include "platform/ui/toolkit/NavigationController.h"

namespace {

std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

std::weak_ptr<MapVectorController>& sharedController() {
  static std::weak_ptr<MapVectorController> controller;
  return controller;
}

std::shared_ptr<platform::SideMenuController> sideMenu() {
  if (auto* delegate = YPK2AppDelegate::appDelegate()) {
    if (auto* screens = delegate->screens()) {
      return screens->slideViewController();
    }
  }
  return nullptr;
}

}  // namespace

MapVectorController::MapVectorController(DataManager& store) : store_(store) {
  setTitle("Map");
}

MapVectorController::~MapVectorController() = default;

std::shared_ptr<MapVectorController> MapVectorController::sharedMapController() {
  std::lock_guard lock(sharedMutex());
  return sharedController().lock();
}

std::shared_ptr<MapVectorController> MapVectorController::create(DataManager& store) {
  auto controller = std::make_shared<MapVectorController>(store);
  std::weak_ptr<MapVectorController> weak = controller;
  controller->cityObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      "CITY_DIDCHANGE", [weak](const platform::Notification&) {
        if (auto map = weak.lock()) {
          map->cityChanged();
        }
      });
  std::lock_guard lock(sharedMutex());
  sharedController() = controller;
  return controller;
}

void MapVectorController::selectSpot(const Spot& spot) {
  selectedSpot_ = spot;
}

void MapVectorController::resetSelectedSpot() {
  selectedSpot_.reset();
}

void MapVectorController::setup() {
  if (!activity_) {
    const auto activities = store_.allActivities();
    if (!activities.empty()) {
      activity_ = activities.front();
    }
  }
  spots_ = activity_ ? store_.spotsForActivity(*activity_) : std::nullopt;
  setupNavigation();
}

void MapVectorController::setupNavigation() {
  if (activity_) {
    setTitle(DataManager::nameForActivity(*activity_));
  }
}

void MapVectorController::toggleCategories() {
  if (categoriesVisible_) {
    hideCategories();
  } else {
    showCategories();
  }
}

void MapVectorController::showCategories() {
  auto self = std::static_pointer_cast<MapVectorController>(shared_from_this());
  if (auto picker = picker_.lock()) {
    picker->setDelegate(self);
    picker->setSelectedCategory(activity_);
  }
  if (auto menu = sideMenu()) {
    menu->setDelegate(self);
    menu->revealLeft(true);
  }
  categoriesVisible_ = true;
}

void MapVectorController::hideCategories() {
  if (auto menu = sideMenu()) {
    menu->showMain(true);
  }
  categoriesVisible_ = false;
}

void MapVectorController::controllerDidSelectCategory(CategoryPicker&,
                                                      const platform::PlistDictionary& category) {
  activity_ = category;
  setup();
  hideCategories();
}

void MapVectorController::sideMenuDidHideLeft(platform::SideMenuController&) {
  categoriesVisible_ = false;
}

void MapVectorController::cityChanged() {
  resetSelectedSpot();
  setup();
  if (auto* navigation = navigationController()) {
    navigation->popToRootViewController(false);
  }
}
