// The map screen's controls: the categories button and the picker it opens, the full-map
// and favourites-only buttons over the map, locate me, the compass, and the new map a city
// switch brings.

#include <algorithm>
#include <vector>

#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "app/core/YPK2AppDelegate.h"
#include "app/core/YPKScreens.h"
#include "app/map/CategoriesButton.h"
#include "app/map/MapVectorController.h"
#include "platform/location/LocationDevice.h"
#include "platform/location/LocationManager.h"
#include "platform/ui/toolkit/BarButtonItem.h"
#include "platform/ui/toolkit/Button.h"
#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/NavigationController.h"
#include "platform/ui/toolkit/NavigationItem.h"
#include "platform/ui/toolkit/SideMenuController.h"

namespace {

// The locate-me animation lasts this many seconds.
constexpr float kLocateMeSeconds = 0.25f;
constexpr platform::Point kCompassOffset{0, 8};
constexpr const char* kLocationTitle = "Location Services disabled";
constexpr const char* kServicesOffMessage =
    "Location Services are not enabled. Go to the Settings app and enable Location Services.";
constexpr const char* kNotAllowedMessage =
    "The app is not allowed to use your location. Go to the Settings app and authorize "
    "Location Services for this app.";

// Goes from the app delegate to its screens to the slide controller. Returns nullptr if any link
// in that chain is missing.
std::shared_ptr<platform::SideMenuController> sideMenu() {
  if (auto* delegate = YPK2AppDelegate::appDelegate()) {
    if (auto* screens = delegate->screens()) {
      return screens->slideViewController();
    }
  }
  return nullptr;
}

// Only "always" and "when in use" count. Any other status gets the not-allowed alert in locateme.
bool authorizedForLocation() {
  const auto status = platform::LocationManager::authorizationStatus();
  return status == platform::AuthorizationStatus::AuthorizedAlways ||
         status == platform::AuthorizationStatus::AuthorizedWhenInUse;
}

}  // namespace

// ---- Buttons

void MapVectorController::addCategoriesButton() {
  auto button = makeCategoriesButton();
  button->setIdentifier("categories");
  // Tapping the button opens or closes the category side menu.
  button->addTarget(std::static_pointer_cast<MapVectorController>(shared_from_this()),
                    &MapVectorController::toggleCategoriesFrom,
                    platform::kControlEventTouchUpInside);
  navigationItem()->setLeftBarButtonItem(std::make_shared<platform::BarButtonItem>(button));
}

void MapVectorController::addMapButtons() {
  // Frames are computed from the view's size at this moment. For a 320×480 view, fullmap lands at
  // (268, 414) and favourites-only at (269, 363). The flexible left and top margins keep both
  // buttons pinned to the bottom-right corner when the view resizes.
  const platform::Size size = view()->bounds().size;
  const auto self = std::static_pointer_cast<MapVectorController>(shared_from_this());
  constexpr unsigned kBottomRight =
      platform::kAutoresizeFlexibleLeftMargin | platform::kAutoresizeFlexibleTopMargin;

  fullmapButton_ = std::make_shared<platform::Button>(
      platform::Button::Type::Custom,
      platform::Rect{{size.width - 52, size.height - 66}, {44, 43}});
  fullmapButton_->setImage(platform::Image::named("mapfullmap.png"));
  fullmapButton_->setAutoresizingMask(kBottomRight);
  fullmapButton_->setIdentifier("fullmap");
  fullmapButton_->addTarget(self, &MapVectorController::fullmapFrom,
                            platform::kControlEventTouchUpInside);
  view()->addSubview(fullmapButton_);

  favoritesOnlyButton_ = std::make_shared<platform::Button>(
      platform::Button::Type::Custom,
      platform::Rect{{size.width - 51, size.height - 117}, {43, 43}});
  // The "off" picture is the normal state and the "on" picture the selected one. setupButtons sets
  // the selected state from showOnlyFavorites_.
  favoritesOnlyButton_->setBackgroundImage(platform::Image::named("mapfavoritesonlyoff.png"));
  favoritesOnlyButton_->setBackgroundImage(platform::Image::named("mapfavoritesonlyon.png"),
                                           platform::kControlStateSelected);
  favoritesOnlyButton_->setAutoresizingMask(kBottomRight);
  favoritesOnlyButton_->setIdentifier("favoritesonly");
  favoritesOnlyButton_->addTarget(self, &MapVectorController::toggleShowOnlyFavoritesFrom,
                                  platform::kControlEventTouchUpInside);
  view()->addSubview(favoritesOnlyButton_);
}

void MapVectorController::setupButtons() {
  if (favoritesOnlyButton_ == nullptr) {
    return;
  }
  // While a spot is selected, the toggle is hidden whatever favourites exist.
  if (selectedSpot_) {
    favoritesOnlyButton_->setHidden(true);
    return;
  }
  // Is false when no spots are loaded or none of them is a favourite.
  const bool anyFavorite =
      spots_ && std::any_of(spots_->begin(), spots_->end(),
                            [this](const Spot& spot) { return store_.isFavorite(spot); });
  // While only favourites are shown the toggle stays, even when none is left: it is the one
  // control that brings the other pins back.
  const bool shown = anyFavorite || showOnlyFavorites_;
  favoritesOnlyButton_->setHidden(!shown);
  if (shown) {
    favoritesOnlyButton_->setSelected(showOnlyFavorites_);
  }
}

// ---- Actions

void MapVectorController::locateme() {
  // The checks run in order: services first, then authorization, each with its own alert. Having
  // no current fix yet, or no map, returns without a message.
  if (!platform::LocationDevice::servicesEnabled()) {
    YPK2AppDelegate::reportError(kServicesOffMessage, kLocationTitle);
    return;
  }
  if (!authorizedForLocation()) {
    YPK2AppDelegate::reportError(kNotAllowedMessage, kLocationTitle);
    return;
  }
  auto* delegate = YPK2AppDelegate::appDelegate();
  if (delegate == nullptr || !delegate->currentLocation() || mapView_ == nullptr) {
    return;
  }
  mapView_->animateToLocation(*delegate->currentLocation(), kLocateMeSeconds);
}

void MapVectorController::fullmap() {
  if (mapView_ != nullptr) {
    mapView_->setVisibleRegion(defaultRegion());
  }
}

void MapVectorController::toggleShowOnlyFavorites() {
  // setup() then runs again with the flipped flag, and the pins are rebuilt without refetching
  // anything.
  showOnlyFavorites_ = !showOnlyFavorites_;
  setup();
}

void MapVectorController::toggleCategoriesFrom(platform::Control&) {
  toggleCategories();
}

void MapVectorController::fullmapFrom(platform::Control&) {
  fullmap();
}

void MapVectorController::toggleShowOnlyFavoritesFrom(platform::Control&) {
  toggleShowOnlyFavorites();
}

// ---- The compass

void MapVectorController::mapViewDidRotateWithAngle(TSMapView*, float) {
  // Any rotation shows the compass. The offset is set again each time.
  if (mapView_ != nullptr) {
    mapView_->settings()->setCompassOffset(kCompassOffset);
    mapView_->settings()->setShowCompass(true);
  }
}

void MapVectorController::mapViewDidSelectCompass(TSMapView*) {
  if (mapView_ != nullptr) {
    // A tap on the compass turns the map back to north (bearing 0) and hides the compass until the
    // next rotation.
    mapView_->animateToBearing(0);
    mapView_->settings()->setShowCompass(false);
  }
}

// ---- The category picker

void MapVectorController::toggleCategories() {
  if (categoriesVisible_) {
    hideCategories();
  } else {
    showCategories();
  }
}

void MapVectorController::showCategories() {
  auto self = std::static_pointer_cast<MapVectorController>(shared_from_this());
  // picker_ is weak and may already be gone. The side menu still opens in that case.
  if (auto picker = picker_.lock()) {
    picker->setDelegate(self);
    picker->setSelectedCategory(activity_);
  }
  if (auto menu = sideMenu()) {
    // Making this controller the menu's delegate is what lets sideMenuDidHideLeft reset
    // categoriesVisible_.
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
  // The chosen category becomes the activity. setup() rebuilds for it before the menu closes.
  activity_ = category;
  setup();
  hideCategories();
}

void MapVectorController::sideMenuDidHideLeft(platform::SideMenuController&) {
  // Keeps the flag in step when the menu closes some other way than hideCategories, so the next
  // toggle opens it again.
  categoriesVisible_ = false;
}

// ---- A city switch

void MapVectorController::cityChanged() {
  // The loop runs over a copy of the subview list, so removing views while iterating is not a
  // problem.
  const std::vector<std::shared_ptr<platform::View>> old = view()->subviews();
  for (const auto& subview : old) {
    subview->removeFromSuperview();
  }
  // Order of steps: a new map, no selected spot, the map shown, pins rebuilt for the new city,
  // then any pushed screens popped without animation.
  addMap();
  resetSelectedSpot();
  showMap();
  setup();
  if (auto* navigation = navigationController()) {
    navigation->popToRootViewController(false);
  }
}
