/*
 * Runs the map screen's life and setup. Creating a screen registers its layout and makes it the
 * shared instance, held weakly behind a mutex. Loading the view subscribes to city changes, puts
 * up the bar items, and makes and shows the map; each appearance rebuilds the pins, the bar and
 * the buttons. The map view holds the screen as an unowned delegate, so the destructor and every
 * map replacement first clear it.
 */
#include "app/map/MapVectorController.h"

#include <mutex>

#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "app/core/YPK2AppDelegate.h"
#include "app/map/DefaultRegion.h"
#include "app/map/MapScreenLayout.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/ui/toolkit/BarButtonItem.h"
#include "platform/ui/toolkit/NavigationBar.h"
#include "platform/ui/toolkit/NavigationController.h"
#include "platform/ui/toolkit/NavigationItem.h"

namespace {

std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

// Held weakly, so the shared instance disappears when its last owner drops it rather than being
// kept alive here.
std::weak_ptr<MapVectorController>& sharedController() {
  static std::weak_ptr<MapVectorController> controller;
  return controller;
}

}  // namespace

MapVectorController::MapVectorController(DataManager& store)
    : platform::ViewController(kLayoutName), store_(store) {
  setTitle("Map");
  // The compass stands 8 points below the map's top and the full-map button 23 above its
  // bottom: neither may sit under a bar.
  setExtendsUnderBars(false);
}

MapVectorController::~MapVectorController() {
  // The map view keeps its delegate unowned.
  if (mapView_ != nullptr) {
    mapView_->setDelegate(nullptr);
  }
}

std::shared_ptr<MapVectorController> MapVectorController::sharedMapController() {
  std::lock_guard lock(sharedMutex());
  return sharedController().lock();
}

std::shared_ptr<MapVectorController> MapVectorController::create(DataManager& store) {
  MapScreenLayout::registerLayout();
  auto controller = std::make_shared<MapVectorController>(store);
  std::lock_guard lock(sharedMutex());
  // The newest screen replaces any earlier one as the shared instance.
  sharedController() = controller;
  return controller;
}

void MapVectorController::viewDidLoad() {
  std::weak_ptr<MapVectorController> weak =
      std::static_pointer_cast<MapVectorController>(shared_from_this());
  // The observer holds only a weak pointer, so a city change after the screen is gone is ignored;
  // the token is kept in a field.
  cityObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      "CITY_DIDCHANGE", [weak](const platform::Notification&) {
        if (auto map = weak.lock()) {
          map->cityChanged();
        }
      });
  addCategoriesButton();
  // The locate-me item comes from the layout build.
  navigationItem()->setRightBarButtonItem(locatemeButton_);
  navigationItem()->setBackBarButtonItem(
      std::make_shared<platform::BarButtonItem>("Back", platform::BarButtonItemStyle::Plain));
  addMap();
  showMap();
}

void MapVectorController::addMap() {
  const platform::Size size = view()->bounds().size;
  // Detach the old map view first so it cannot call back into this screen once it is replaced.
  if (mapView_ != nullptr) {
    mapView_->setDelegate(nullptr);
  }
  mapView_ = TSMapView::create({{0, 0}, size});
  // Without a map view, no buttons are added and showMap does nothing.
  if (mapView_ == nullptr) {
    YPK2AppDelegate::log("MapVectorController: the map view could not be made");
    return;
  }
  mapView_->setDelegate(this);
  mapView_->setAutoresizingMask(platform::kAutoresizeFlexibleWidth |
                                platform::kAutoresizeFlexibleHeight);
  mapView_->settings()->setShowCurrentPosition(true);
  mapView_->settings()->setShowDebugView(false);
  mapView_->setClipsToBounds(true);
  view()->addSubview(mapView_);
  addMapButtons();
}

void MapVectorController::showMap() {
  if (mapView_ == nullptr) {
    return;
  }
  mapView_->setDelegate(this);
  mapView_->setVisibleRegion(defaultRegion());
  fullmap();
}

TSCoordinateRegion MapVectorController::defaultRegion() const {
  return ::defaultRegion(store_.currentCity());
}

void MapVectorController::viewWillAppear(bool animated) {
  TSMapsService::sharedInstance().setConnectivityMode(1);
  if (auto* navigation = navigationController()) {
    navigation->setNavigationBarHidden(false, animated);
  }
  setup();
}

void MapVectorController::selectSpot(const Spot& spot) {
  selectedSpot_ = spot;
}

void MapVectorController::resetSelectedSpot() {
  removeSelectedAnnotation();
  // The callout is removed while selectedSpot_ still names the spot; the rebuild then runs without
  // it.
  selectedSpot_.reset();
  setup();
}

void MapVectorController::setup() {
  setupAnnotations();
  setupNavigation();
  setupButtons();
}

void MapVectorController::setupNavigation() {
  // Without an activity, the title and bar colour are left as they are.
  if (!activity_) {
    return;
  }
  setTitle(DataManager::nameForActivity(*activity_));
  if (auto* navigation = navigationController()) {
    const ActivityColor colour = DataManager::colorForActivity(*activity_);
    auto& bar = navigation->navigationBar();
    // The activity's colour components go straight into the bar tint.
    bar.setBarTintColor(platform::Color{colour.red, colour.green, colour.blue, colour.alpha});
    bar.setTranslucent(true);
  }
}
