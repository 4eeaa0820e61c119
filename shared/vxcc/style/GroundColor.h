#pragma once

#include "shared/vxcc/base/text/GLColor.h"
#include "shared/vxcc/style/StyleCollectionSlot.h"

// The colour a frame is cleared to before the map is drawn: the style's land colour, as the
// map tiles carry the sea as areas drawn over it. Opaque black without a loaded style.
GLColor groundColor(const StyleCollectionSlot* style);
