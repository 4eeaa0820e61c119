#pragma once

#include <optional>

#include "app/screens/SpotListController.h"
#include "platform/location/Location.h"

namespace platform {
struct Notification;
}

// A nearby page: the activity's spots nearest first, each with its distance in the user's
// units, re-sorted as the user moves.
class NearbyListController : public SpotListController {
 public:
  // Moves shorter than this from where the list was last sorted leave it as it is.
  static constexpr double kResortDistance = 20.0;

  using SpotListController::SpotListController;
  const char* className() const override { return "NearbyListController"; }

  void setup() override;
  void locationNotification(const platform::Notification& notification);
  void unitsNotification(const platform::Notification& notification);

 protected:
  void viewDidLoad() override;
  void configureCell(SpotCell& cell, const platform::IndexPath& path) override;

 private:
  // Where the list was last sorted for.
  std::optional<platform::Location> sortedFor_;
  platform::ObserverToken locationObserver_;
  platform::ObserverToken unitsObserver_;
};
