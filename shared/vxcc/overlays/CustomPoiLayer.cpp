/*
 * Makes layers on the heap through create and frees them through release, which pairs new with
 * delete; the constructor only stores the map access, view state and current-style slot.
 */
#include "shared/vxcc/overlays/CustomPoiLayer.h"

CustomPoiLayer* CustomPoiLayer::create(MapAccess* mapAccess, VXViewState* viewState,
                                       StyleCollectionSlot* currentStyle) {
  return new CustomPoiLayer(mapAccess, viewState, currentStyle);
}

void CustomPoiLayer::release(CustomPoiLayer* layer) {
  delete layer;
}

CustomPoiLayer::CustomPoiLayer(MapAccess* mapAccess, VXViewState* viewState,
                               StyleCollectionSlot* currentStyle)
    : mapAccess_(mapAccess), viewState_(viewState), currentStyle_(currentStyle) {}
