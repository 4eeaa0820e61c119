// The map screen's callouts: the ordinary one over a tapped pin, the selected spot's one,
// and the article pages a tap on either opens.
#include "TSMapsFramework/TSMaps/Common/places/TSAnnotation.h"
#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "app/core/YPK2AppDelegate.h"
#include "app/map/MapVectorController.h"
#include "platform/ui/toolkit/Control.h"
#include "platform/ui/toolkit/Font.h"
#include "platform/ui/toolkit/Label.h"
#include "platform/ui/toolkit/NavigationController.h"

namespace {

// The title and subtitle both use this face, at 18 and 14 points.
constexpr const char* kCalloutFont = "Adelle-Regular";
constexpr double kCalloutTitleSize = 18;
constexpr double kCalloutSubtitleSize = 14;
// How far above the spot each callout's bottom edge stands: the tops of the pins.
constexpr platform::Point kFavoriteCalloutOffset{0, 16};
constexpr platform::Point kStandardCalloutOffset{0, 18};
constexpr platform::Point kSelectedCalloutOffset{-12, 30};

}  // namespace

// Looks the marker up by its identifier. Pin identifiers never repeat, so a marker left over from
// an earlier pin set finds nothing, and the result is nullptr.
std::shared_ptr<MappedSpot> MapVectorController::mappedSpotOf(const TSAnnotation& marker) const {
  const auto found = mappedSpots_.find(marker.identifier());
  return found == mappedSpots_.end() ? nullptr : found->second;
}

// Used for both the ordinary and the selected callout, so the two always share the same fonts and
// sizes.
void MapVectorController::fillCallout(platform::Label& title, platform::Label& subtitle,
                                      const MappedSpot& spot) {
  title.setFont(platform::Font(kCalloutFont, kCalloutTitleSize));
  title.setText(spot.title());
  subtitle.setFont(platform::Font(kCalloutFont, kCalloutSubtitleSize));
  subtitle.setText(spot.subtitle());
}

void MapVectorController::mapViewDidSelectAnnotation(TSMapView*,
                                                     const std::shared_ptr<TSAnnotation>& marker) {
  if (marker == nullptr) {
    return;
  }
  // A marker that is none of the pins never matches: with no selected callout open either,
  // it would otherwise take the selected path and close whatever callout shows.
  const auto spot = mappedSpotOf(*marker);
  if (spot != nullptr && spot == selectedAnnotationSpot_) {
    tapOnSelectedMarker(marker);
  } else {
    tapOnMarker(marker);
  }
}

void MapVectorController::tapOnMarker(const std::shared_ptr<TSAnnotation>& marker) {
  if (marker == nullptr) {
    return;
  }
  const auto spot = mappedSpotOf(*marker);
  // Tapping the pin whose callout is already open does nothing, and so does tapping the selected
  // spot's pin. An unknown marker with no ordinary callout open also returns here, because nullptr
  // equals nullptr.
  if (spot == selectedAnnotationSpot_ || spot == annotationSpot_) {
    return;
  }
  // hideCallout hides whatever the map shows, but only annotationSpot_ is cleared.
  // selectedAnnotationSpot_ keeps its spot, so the selected pin still takes the selected path
  // later.
  removeAnnotation();
  annotationSpot_ = spot;
  // The marker is kept even when no spot matched it.
  annotationMarker_ = marker;
  if (spot == nullptr || mapView_ == nullptr) {
    return;
  }
  fillCallout(*annotationTitleLabel_, *annotationSubtitleLabel_, *spot);
  // A favourite's pin is shorter, so its callout stands at 16 instead of 18.
  const bool favorite = store_.isFavorite(spot->spot());
  mapView_->showCalloutForAnnotation(
      marker, favorite ? kFavoriteCalloutOffset : kStandardCalloutOffset, false);
}

void MapVectorController::tapOnSelectedMarker(const std::shared_ptr<TSAnnotation>& marker) {
  // Runs on every tap of the selected pin and from the delayed task that follows adding it. Each
  // run hides the shown callout, then opens it again.
  removeSelectedAnnotation();
  const auto spot = marker == nullptr ? nullptr : mappedSpotOf(*marker);
  selectedAnnotationSpot_ = spot;
  selectedAnnotationMarker_ = marker;
  if (spot == nullptr || mapView_ == nullptr) {
    return;
  }
  fillCallout(*selectedAnnotationTitleLabel_, *selectedAnnotationSubtitleLabel_, *spot);
  mapView_->showCalloutForAnnotation(marker, kSelectedCalloutOffset, false);
}

// The map asks here which view to put in the callout. Only the selected spot gets
// selectedAnnotationView_. Every other marker, unknown ones included, gets the ordinary view.
std::shared_ptr<platform::View> MapVectorController::mapViewCalloutViewForAnnotation(
    TSMapView*, const std::shared_ptr<TSAnnotation>& marker) {
  const auto spot = marker == nullptr ? nullptr : mappedSpotOf(*marker);
  if (spot != nullptr && spot == selectedAnnotationSpot_) {
    return selectedAnnotationView_;
  }
  return annotationView_;
}

// Tapping bare map hides the callout, but forgets only the ordinary callout's spot.
void MapVectorController::mapViewDidTapAtCoordinate(TSMapView*, const platform::Location&) {
  removeAnnotation();
}

void MapVectorController::removeAnnotation() {
  if (mapView_ != nullptr) {
    mapView_->hideCallout();
  }
  annotationSpot_ = nullptr;
}

void MapVectorController::removeSelectedAnnotation() {
  if (mapView_ != nullptr) {
    mapView_->hideCallout();
  }
  selectedAnnotationSpot_ = nullptr;
}

// If no spot is held, pushArticlePager does nothing.
void MapVectorController::annotationViewTapped() {
  pushArticlePager(annotationSpot_);
}

void MapVectorController::selectedAnnotationViewTapped() {
  pushArticlePager(selectedAnnotationSpot_);
}

void MapVectorController::closeSelectedAnnotation() {
  resetSelectedSpot();
}

// Only a missing pager maker is logged. A missing spot, a missing navigation controller or a null
// pager return silently. The pager gets every spot of the activity (an empty list when none are
// loaded), the tapped spot and the activity.
void MapVectorController::pushArticlePager(const std::shared_ptr<MappedSpot>& spot) {
  if (articlePagerMaker_ == nullptr) {
    YPK2AppDelegate::log("MapVectorController: no article pages to open from the map");
    return;
  }
  auto* navigation = navigationController();
  if (spot == nullptr || navigation == nullptr) {
    return;
  }
  auto pager = articlePagerMaker_->makeArticlePager(spots_.value_or(std::vector<Spot>{}),
                                                    spot->spot(), activity_);
  if (pager == nullptr) {
    return;
  }
  pager->setHidesBottomBarWhenPushed(true);
  navigation->pushViewController(pager, true);
}
