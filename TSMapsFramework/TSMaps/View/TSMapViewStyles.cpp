// The style operations of the public map view, and how a map view follows the main style:
// the switch notification and the main style object's file name.

#include "TSMapsFramework/TSMaps/View/TSMapStyleNotifications.h"
#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "TSMapsFramework/TSMaps/View/controls/TSAttributionLabel.h"
#include "TSMapsFramework/TSMaps/View/controls/TSMapScaleView.h"
#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"
#include "platform/notifications/NotificationCenter.h"

std::shared_ptr<TSMapViewStyle> TSMapView::mapStyle() {
  return TSVectorMapView::mapStyle();
}

bool TSMapView::setMapStyle(const TSMapViewStyle& style) {
  return TSVectorMapView::setMapStyle(style);
}

bool TSMapView::parseAlternativeMapStyle(const std::shared_ptr<TSMapViewStyle>& style,
                                         bool asynchronously) {
  return TSVectorMapView::parseAlternativeMapStyle(style, asynchronously);
}

bool TSMapView::loadAlternativeMapStyle(const std::shared_ptr<TSMapViewStyle>& style) {
  return TSVectorMapView::loadAlternativeMapStyle(style);
}

bool TSMapView::useAlternativeMapStyle(bool useAlternative) {
  return TSVectorMapView::useAlternativeMapStyle(useAlternative);
}

void TSMapView::unloadAlternativeMapStyle() {
  TSVectorMapView::unloadAlternativeMapStyle();
}

void TSMapView::removeStyle(const TSMapViewStyle& style) {
  TSVectorMapView::removeStyle(style);
}

void TSMapView::observeMapStyle() {
  std::weak_ptr<platform::View> weakSelf = weak_from_this();
  mapStyleChangedObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kMapStyleChangedNotification, [weakSelf](const platform::Notification&) {
        if (auto self = std::static_pointer_cast<TSMapView>(weakSelf.lock())) {
          self->mapStyleChanged();
        }
      });
  // The object observed is the one the observer is removed from, even if the kit's cache
  // holds another by then.
  const std::shared_ptr<TSMapViewStyle> style = mapStyle();
  if (style != nullptr) {
    observedMapStyle_ = style;
    mapStyleFileNameObserver_ = style->addStyleFileNameObserver(
        [this](const std::string& styleFileName) { mapStyleFileNameChanged(styleFileName); });
  }
}

void TSMapView::stopObservingMapStyle() {
  if (const auto style = observedMapStyle_.lock()) {
    style->removeStyleFileNameObserver(mapStyleFileNameObserver_);
  }
  observedMapStyle_.reset();
  mapStyleChangedObserver_.remove();
}

void TSMapView::mapStyleFileNameChanged(const std::string& styleFileName) {
  if (mapScaleView_ != nullptr) {
    mapScaleView_->setNightStyle(styleFileName == "nightstyle.json");
  }
}

void TSMapView::mapStyleChanged() {
  repositionAttributions();
  // The labels take their colours from the main style as they draw.
  for (const auto& label : {companyAttributionlabel_, osmAttributionLabel_}) {
    if (label != nullptr) {
      label->setNeedsDisplay();
    }
  }
}
