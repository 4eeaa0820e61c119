// The shapes, the reachable area and the heat map of the public map view: each operation
// goes to the engine-backed view found through the view registry, its answer unchanged.

#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "TSMapsFramework/TSMaps/View/TSMapViewManager.h"
#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"

// The engine-backed view is looked up again on every call, as the subview tagged
// kTSVectorMapViewTag. If there is no such subview, or it is not a TSVectorMapView, the add
// answers false and the polygon is kept nowhere.
bool TSMapView::addPolygon(const std::shared_ptr<TSPolygon>& polygon) {
  const auto view = TSMapViewManager::vectorMapViewForMapView(*this);
  return view != nullptr && view->addPolygon(polygon);
}

bool TSMapView::addPolyline(const std::shared_ptr<TSPolyline>& polyline) {
  const auto view = TSMapViewManager::vectorMapViewForMapView(*this);
  return view != nullptr && view->addPolyline(polyline);
}

// A missing engine-backed view answers false, so a caller cannot tell that case from a refusal by
// the view.
bool TSMapView::addCircle(const std::shared_ptr<TSCircle>& circle) {
  const auto view = TSMapViewManager::vectorMapViewForMapView(*this);
  return view != nullptr && view->addCircle(circle);
}

// The identifier goes to the view unchanged. Without a view the answer is false.
bool TSMapView::clearOverlayWithID(int identifier) {
  const auto view = TSMapViewManager::vectorMapViewForMapView(*this);
  return view != nullptr && view->clearOverlayWithID(identifier);
}

// With no engine-backed subview, nothing happens and nothing is reported.
void TSMapView::clearAllOverlays() {
  if (const auto view = TSMapViewManager::vectorMapViewForMapView(*this)) {
    view->clearAllOverlays();
  }
}

// The settings pointer is passed on as given, so any check on it is the view's.
void TSMapView::displayDriveHullWithSettings(const std::shared_ptr<TSDriveHullSettings>& settings) {
  if (const auto view = TSMapViewManager::vectorMapViewForMapView(*this)) {
    view->displayDriveHullWithSettings(settings);
  }
}

void TSMapView::clearDriveHullDisplay() {
  if (const auto view = TSMapViewManager::vectorMapViewForMapView(*this)) {
    view->clearDriveHullDisplay();
  }
}

// Both hull queries answer false when there is no engine-backed view.
bool TSMapView::isDriveHullDisplayedInBoundingBox(const TSBoundingBox& box) {
  const auto view = TSMapViewManager::vectorMapViewForMapView(*this);
  return view != nullptr && view->isDriveHullDisplayedInBoundingBox(box);
}

bool TSMapView::isCoordinateInsideDriveHullPolygon(platform::Location coordinate) {
  const auto view = TSMapViewManager::vectorMapViewForMapView(*this);
  return view != nullptr && view->isCoordinateInsideDriveHullPolygon(coordinate);
}

// The category list goes to the view unchanged. Without a view, the request is dropped.
void TSMapView::showHeatMapWithPOIType(const std::vector<int>& categories) {
  if (const auto view = TSMapViewManager::vectorMapViewForMapView(*this)) {
    view->showHeatMapWithPOIType(categories);
  }
}

void TSMapView::clearHeatMap() {
  if (const auto view = TSMapViewManager::vectorMapViewForMapView(*this)) {
    view->clearHeatMap();
  }
}
