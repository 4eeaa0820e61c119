/*
 * Label layout for a pass, with an empty body.
 */
#include "shared/vxcc/render/MapLabelPasses.h"

void MapLabelPasses::layoutLabels(int /*pass*/) {}
