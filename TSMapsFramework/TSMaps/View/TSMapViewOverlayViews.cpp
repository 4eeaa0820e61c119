// The views lying over the map: the attribution labels, the built-in callout and the debug
// read-out, made with the map view and kept in place as it is laid out and as the map moves.
#include <cmath>

#include "TSMapsFramework/TSMaps/Common/log/TSFormat.h"
#include "TSMapsFramework/TSMaps/View/controls/TSAttributionLabel.h"
#include "TSMapsFramework/TSMaps/View/controls/TSCalloutView.h"
#include "TSMapsFramework/TSMaps/View/controls/TSDebugView.h"
#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"
#include "platform/application/Application.h"

namespace {

constexpr const char* kCompanyAttributionText = "Powered by Orvanta";
constexpr double kAttributionFontSize = 9;
constexpr double kAttributionMargin = 10;

// Attribution positions: 0 hidden, 1-3 along the top (left, centre, right), 4-6 along the
// bottom; other values leave a label where it is.
constexpr int kAttributionHidden = 0;
constexpr int kAttributionTopLeft = 1;
constexpr int kAttributionBottomRight = 6;

bool isPlacedPosition(int position) {
  return position >= kAttributionTopLeft && position <= kAttributionBottomRight;
}

// Column 0 left, 1 centre, 2 right; row 0 top, 1 bottom.
int columnOf(int position) {
  return (position - 1) % 3;
}
bool onTopRow(int position) {
  return position <= 3;
}

double finiteOrZero(double value) {
  return std::isfinite(value) ? value : 0;
}

// The origin of one label placed alone at `position` in a view of `view` size.
platform::Point apartOrigin(int position, platform::Size label, platform::Size view) {
  const double x = columnOf(position) == 0   ? kAttributionMargin
                   : columnOf(position) == 1 ? view.width / 2 - label.width / 2
                                             : view.width - label.width - kAttributionMargin;
  const double y =
      onTopRow(position) ? kAttributionMargin : view.height - label.height - kAttributionMargin;
  return {x, y};
}

// The origin of the first of two labels sharing one line, `first` then `second`, at
// `position`; the line's height is the first label's.
platform::Point sharedLineOrigin(int position, platform::Size first, platform::Size second,
                                 platform::Size view) {
  const double lineWidth = first.width + second.width;
  const double x = columnOf(position) == 0   ? kAttributionMargin
                   : columnOf(position) == 1 ? view.width / 2 - lineWidth / 2
                                             : view.width - lineWidth - kAttributionMargin;
  const double y =
      onTopRow(position) ? kAttributionMargin : view.height - first.height - kAttributionMargin;
  return {x, y};
}

std::shared_ptr<TSAttributionLabel> attributionLabel(const platform::Rect& frame, const char* url,
                                                     const char* text,
                                                     TSAttributionLabelDelegate* delegate) {
  auto label = std::make_shared<TSAttributionLabel>(frame, url);
  label->setText(text);
  label->setFont(platform::Font::system(kAttributionFontSize));
  label->setDelegate(delegate);
  return label;
}

}  // namespace

void TSMapView::createOverlayViews() {
  const platform::Size size = bounds().size;
  companyAttributionlabel_ =
      attributionLabel({{size.width - 187, 385}, {108, 12}}, kTSCompanyAttributionURL,
                       kCompanyAttributionText, this);
  addSubview(companyAttributionlabel_);
  osmAttributionLabel_ =
      attributionLabel({{size.width - 79, 385}, {74, 12}}, kTSOsmAttributionURL, "OSM", this);
  addSubview(osmAttributionLabel_);
  repositionAttributions();
  calloutView_ = TSCalloutView::calloutView();
  addSubview(calloutView_);
  debugView_ = TSDebugView::debugView();
  const platform::Size debugSize = debugView_->bounds().size;
  debugView_->setFrame({{size.width - debugSize.width, size.height - debugSize.height}, debugSize});
  addSubview(debugView_);
  setShowDebugView(false);
}

void TSMapView::layoutSubviews() {
  platform::View::layoutSubviews();
  // Subviews are laid out after this view: the map below must take its new size first, or
  // the callout is placed by the map's old size and stays there.
  if (vectorMapView_ != nullptr) {
    vectorMapView_->layoutIfNeeded();
  }
  repositionCalloutView();
  // Assigned their own values, the positions pass through the settings' routing, which
  // lays the labels out again while this view is on screen.
  settings_->setOsmAttributionPosition(settings_->osmAttributionPosition());
  settings_->setCompanyAttributionPosition(settings_->companyAttributionPosition());
  const platform::Size size = bounds().size;
  const platform::Size debugSize = debugView_->frame().size;
  debugView_->setFrame({{size.width - debugSize.width, size.height - debugSize.height}, debugSize});
}

void TSMapView::followRegionWithOverlayViews(const TSCoordinateRegion& region) {
  repositionCalloutView();
  debugView_->latitudeLabel()->setText(tsFormat("Latitude:%f", region.center.latitude));
  debugView_->longitudeLabel()->setText(tsFormat("Longitude:%f", region.center.longitude));
  debugView_->zoomLevelLabel()->setText(
      tsFormat("Zoom level:%f", static_cast<double>(region.zoomLevel)));
}

void TSMapView::setShowDebugView(bool show) {
  showDebugView_ = show;
  if (debugView_ != nullptr) {
    debugView_->setHidden(!show);
  }
}

void TSMapView::setOsmAttributionPosition(int position) {
  osmAttributionPosition_ = position;
  repositionAttributions();
}

void TSMapView::setCompanyAttributionPosition(int position) {
  companyAttributionPosition_ = position;
  repositionAttributions();
}

void TSMapView::setCompanyAttributionOffset(platform::Point offset) {
  companyAttributionOffset_ = offset;
  repositionAttributions();
}

void TSMapView::repositionAttributions() {
  if (companyAttributionlabel_ == nullptr || osmAttributionLabel_ == nullptr) {
    return;
  }
  TSAttributionLabel& company = *companyAttributionlabel_;
  TSAttributionLabel& osm = *osmAttributionLabel_;
  const platform::Size view = bounds().size;
  const platform::Point offset = settings_->companyAttributionOffset();
  const double ox = finiteOrZero(offset.x);
  const double oy = finiteOrZero(offset.y);
  const int companyPosition = settings_->companyAttributionPosition();
  const int osmPosition = settings_->osmAttributionPosition();
  company.setHidden(false);
  osm.setHidden(false);
  if (companyPosition != osmPosition) {
    company.setText(kCompanyAttributionText);
    const platform::Size companySize = company.font().sizeOfLine(company.text());
    const platform::Size osmSize = osm.font().sizeOfLine(osm.text());
    if (companyPosition == kAttributionHidden) {
      company.setHidden(true);
    } else if (isPlacedPosition(companyPosition)) {
      const platform::Point origin = apartOrigin(companyPosition, companySize, view);
      company.setFrame({{origin.x + ox, origin.y + oy}, companySize});
    }
    if (osmPosition == kAttributionHidden) {
      osm.setHidden(true);
    } else if (isPlacedPosition(osmPosition)) {
      osm.setFrame({apartOrigin(osmPosition, osmSize, view), osmSize});
    }
  } else {
    company.setText(tsFormat("%s | ", kCompanyAttributionText));
    const platform::Size companySize = company.font().sizeOfLine(company.text());
    const platform::Size osmSize = osm.font().sizeOfLine(osm.text());
    if (companyPosition == kAttributionHidden) {
      company.setHidden(true);
      osm.setHidden(true);
    } else if (isPlacedPosition(companyPosition)) {
      const platform::Point origin = sharedLineOrigin(companyPosition, companySize, osmSize, view);
      const platform::Point line{origin.x + ox, origin.y + oy};
      company.setFrame({line, companySize});
      osm.setFrame({{line.x + companySize.width, line.y}, osmSize});
    }
  }
  company.setNeedsDisplay();
  osm.setNeedsDisplay();
}

void TSMapView::didTapAttributionWithUrl(const std::string& url) {
  if (TSMapViewDelegate* mapDelegate = delegate()) {
    mapDelegate->mapViewDidTapAttribution(this);
  }
  platform::Application::shared().openExternal(url);
}
