// Stand-ins for the controls over the map until they are built in their own files.
#include "TSMapsFramework/TSMaps/View/TSMapView.h"
#include "app/map/MapVectorController.h"

void MapVectorController::addCategoriesButton() {}

void MapVectorController::addMapButtons() {}

void MapVectorController::setupButtons() {}

void MapVectorController::locateme() {}

void MapVectorController::fullmap() {
  if (mapView_ != nullptr) {
    mapView_->setVisibleRegion(defaultRegion());
  }
}
