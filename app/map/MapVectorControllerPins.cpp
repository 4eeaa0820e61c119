// The map screen's pins: one per spot of the activity, the selected spot's last and on top.
#include <chrono>

#include "TSMapsFramework/TSMaps/Common/settings/TSAnimationSettings.h"
#include "TSMapsFramework/TSMaps/Common/places/TSAnnotation.h"
#include "TSMapsFramework/TSMaps/Common/places/TSAnnotationView.h"
#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "app/map/MapVectorController.h"
#include "app/map/MarkerIdentifiers.h"
#include "app/map/SpotPinKind.h"
#include "platform/runloop/Dispatch.h"
#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/ImageView.h"

namespace {

constexpr double kSelectedLatitudeLift = 0.0005;
constexpr float kSelectedZoom = 16.0f;
constexpr std::chrono::milliseconds kSelectedCalloutDelay{100};

}  // namespace

void MapVectorController::setupAnnotations() {
  removeAnnotation();
  removeSelectedAnnotation();
  if (mapView_ != nullptr) {
    for (const auto& [identifier, spot] : mappedSpots_) {
      mapView_->removeAnnotationWithID(identifier);
    }
    mappedSpots_.clear();
    mapView_->clearAllAnnotations();
  }
  if (!activity_) {
    const auto activities = store_.allActivities();
    if (!activities.empty()) {
      activity_ = activities.front();
    }
  }
  spots_ = activity_ ? store_.spotsForActivity(*activity_) : std::nullopt;
  // Before the view is loaded there is no map to put pins on; the appearance rebuilds.
  if (mapView_ == nullptr) {
    return;
  }
  if (selectedSpot_) {
    const platform::Location at = selectedSpot_->locationObject();
    mapView_->setVisibleRegion(
        {{at.latitude + kSelectedLatitudeLift, at.longitude}, kSelectedZoom});
  }
  for (const Spot& spot : spots_.value_or(std::vector<Spot>{})) {
    if (selectedSpot_ && spot == *selectedSpot_) {
      continue;
    }
    if (store_.isFavorite(spot) || !showOnlyFavorites_) {
      addSpotMarkerForSpot(spot);
    }
  }
  if (selectedSpot_) {
    addSpotMarkerForSpot(*selectedSpot_);
  }
}

void MapVectorController::addSpotMarkerForSpot(const Spot& spot) {
  if (mapView_ == nullptr) {
    return;
  }
  const bool favorite = store_.isFavorite(spot);
  const bool selected = selectedSpot_ && spot == *selectedSpot_;
  const SpotPinLook& look = spotPinLook(spotPinKind(selected, favorite));

  auto marker = TSAnnotation::annotation();
  auto mapped = std::make_shared<MappedSpot>(spot, spot.locationObject(), marker);
  auto picture = std::make_shared<platform::ImageView>(platform::Image::named(look.image));
  marker->setAnnotationView(std::make_shared<TSAnnotationView>(picture, look.reuseIdentifier));
  const int identifier = MarkerIdentifiers::take();
  marker->setIdentifier(identifier);
  marker->setLocation(mapped->coordinate());
  marker->setOffset(look.offset);
  mappedSpots_[identifier] = mapped;
  mapView_->addAnnotation(marker, TSAnimationSettings());
  if (!selected) {
    return;
  }
  // Added last, the selected pin would be drawn first, under its neighbours: the engine
  // draws custom places from the last identifier to the first, and the front one last.
  mapView_->bringToFrontAnnotation(*marker);
  ++pendingSelectedCallouts_;
  std::weak_ptr<MapVectorController> weak =
      std::static_pointer_cast<MapVectorController>(shared_from_this());
  platform::mainQueue().after(kSelectedCalloutDelay, [weak, marker] {
    if (auto self = weak.lock()) {
      --self->pendingSelectedCallouts_;
      self->tapOnSelectedMarker(marker);
    }
  });
}
