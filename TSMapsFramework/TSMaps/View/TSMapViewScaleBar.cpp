/*
 * Shows the scale bar near the map view's top-left corner. Each region change sets its scale from
 * the engine-backed view at the centre latitude, makes it opaque and schedules a one-second fade
 * two seconds later. A newer change cancels the pending fade first, so the bar fades only after
 * the last change. Its night colours follow the main style's file name.
 */
#include <chrono>

#include "TSMapsFramework/TSMaps/Common/setup/TSAPIUtils.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSMapViewStyle.h"
#include "TSMapsFramework/TSMaps/Common/settings/TSMapsCache.h"
#include "TSMapsFramework/TSMaps/View/controls/TSMapScaleView.h"
#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"

namespace {

const platform::Rect kMapScaleFrame{{5, 20}, {200, 31}};
constexpr auto kMapScaleFadeDelay = std::chrono::milliseconds(2000);
constexpr double kMapScaleFadeSeconds = 1.0;

bool currentStyleIsNight() {
  const auto& style = TSAPIUtils::sharedInstance().mapsCache()->mapViewStyle();
  return style != nullptr && style->styleFileName() == "nightstyle.json";
}

}  // namespace

void TSMapView::addMapScaleView() {
  mapScaleView_ = std::make_shared<TSMapScaleView>(kMapScaleFrame);
  // The bar starts in the colours of the style the map starts with.
  mapScaleView_->setNightStyle(currentStyleIsNight());
  addSubview(mapScaleView_);
}

void TSMapView::updateMapScaleForRegion(const TSCoordinateRegion& region) {
  if (mapScaleView_ == nullptr) {
    return;
  }
  cancelMapScaleFade();
  // The latitude is narrowed to single precision for the engine's call.
  const float latitude = static_cast<float>(region.center.latitude);
  // Without an engine-backed view, the bar shows scale 0.
  mapScaleView_->setScale(vectorMapView_ != nullptr ? vectorMapView_->mapScaleForLatitude(latitude)
                                                    : 0.0f);
  mapScaleView_->setAlpha(1.0);
  // The capture is weak, so a map view released before the timer fires gets no fade.
  std::weak_ptr<platform::View> weakSelf = weak_from_this();
  mapScaleFade_ = platform::Timer::once(kMapScaleFadeDelay, [weakSelf] {
    if (const auto self = weakSelf.lock()) {
      static_cast<TSMapView&>(*self).fadeOutMapScale();
    }
  });
}

void TSMapView::fadeOutMapScale() {
  // The pointer is copied, so the animation keeps the bar alive while it runs.
  const auto scaleView = mapScaleView_;
  platform::View::animate(kMapScaleFadeSeconds, [scaleView] { scaleView->setAlpha(0.0); });
}

void TSMapView::cancelMapScaleFade() {
  mapScaleFade_.cancel();
}
