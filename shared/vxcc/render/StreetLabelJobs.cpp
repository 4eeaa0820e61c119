/*
 * Street badge, curved label and popup road label preparation, with empty bodies.
 */
#include "shared/vxcc/render/MapLabelPasses.h"

void MapLabelPasses::prepareStreetBadges() {}

void MapLabelPasses::prepareCurvedLabels() {}

void MapLabelPasses::preparePopupRoadLabels() {}
