/*
 * Keeps a nearby page sorted by distance. viewDidLoad registers location and unit observers before
 * the base class loads. setup fetches the activity's spots near the current location and remembers
 * that location. A location update re-runs setup only once the user is past kResortDistance, and a
 * unit change only redraws the rows.
 */
#include "app/screens/NearbyListController.h"

#include "app/core/YPK2AppDelegate.h"
#include "app/screens/DistanceText.h"
#include "app/screens/GuideLook.h"
#include "app/screens/SpotCell.h"
#include "platform/notifications/NotificationCenter.h"

namespace {

bool usesMetricSystem() {
  auto* delegate = YPK2AppDelegate::appDelegate();
  // With no app delegate, distances fall back to metric.
  return delegate == nullptr || delegate->useMetricSystem();
}

}  // namespace

void NearbyListController::viewDidLoad() {
  std::weak_ptr<NearbyListController> weak =
      std::static_pointer_cast<NearbyListController>(shared_from_this());
  auto& center = platform::NotificationCenter::defaultCenter();
  locationObserver_ = center.addObserver("LOCATION_DIDUPDATE", [weak](const platform::Notification& note) {
    if (auto list = weak.lock()) {
      list->locationNotification(note);
    }
  });
  unitsObserver_ = center.addObserver("UNITS_DIDCHANGE", [weak](const platform::Notification& note) {
    if (auto list = weak.lock()) {
      list->unitsNotification(note);
    }
  });
  setup();
  SpotListController::viewDidLoad();
}

void NearbyListController::setup() {
  auto* delegate = YPK2AppDelegate::appDelegate();
  // Without a known location or an activity, the old spots and sort point stay as they are, though
  // the title is still set.
  if (delegate != nullptr && delegate->currentLocation() && activity()) {
    spots_ = store_.spotsNear(delegate->currentLocation(), *activity());
    sortedFor_ = delegate->currentLocation();
    if (tableView() != nullptr) {
      tableView()->reloadData();
    }
  }
  if (activity()) {
    setTitle(DataManager::nameForActivity(*activity()));
  }
}

void NearbyListController::locationNotification(const platform::Notification& notification) {
  const auto* previous = notification.value<platform::Location>("previousLocation");
  const auto* current = notification.value<platform::Location>("currentLocation");
  // The list follows the distance from where it was last sorted, not from the fix before:
  // a walk of many short steps adds up.
  if (previous == nullptr || current == nullptr || !sortedFor_ ||
      current->distanceFrom(*sortedFor_) > kResortDistance) {
    setup();
  }
}

void NearbyListController::unitsNotification(const platform::Notification&) {
  if (tableView() != nullptr) {
    tableView()->reloadData();
  }
}

void NearbyListController::configureCell(SpotCell& cell, const platform::IndexPath& path) {
  SpotListController::configureCell(cell, path);
  if (const Spot* spot = hasSpots() ? spotAt(path) : nullptr) {
    cell.distance().setFont(guideFont(14));
    cell.distance().setText(prettyDistance(spot->distance(), usesMetricSystem()));
    cell.setShowDistance(true);
  }
}
