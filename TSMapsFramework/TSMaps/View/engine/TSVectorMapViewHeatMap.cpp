// The heat map of the map's places of chosen categories, drawn by the engine's overlay over
// whatever map is on screen. Nothing of it is kept by the view.

#include <vector>

#include "TSMapsFramework/TSMaps/View/engine/TSVectorMapView.h"
#include "shared/vxcc/interface/overlays/VXObjectInterface.h"

namespace {

// The place-category heat map, the only mode the kit offers.
constexpr int kPlaceCategoryMode = 1;
// The legend's labels are not asked for: they show once the renderer has its font.
constexpr bool kLegendLabels = false;

}  // namespace

void TSVectorMapView::showHeatMapWithPOIType(const std::vector<int>& categories) {
  VX_HeatMapSwitch(true, kPlaceCategoryMode, categories, kLegendLabels);
}

void TSVectorMapView::clearHeatMap() {
  VX_HeatMapSwitch(false, kPlaceCategoryMode, {}, kLegendLabels);
}
