#pragma once

#include "shared/vxcc/base/geometry/LabelBox.h"

// The label box of a w × h rectangle centred on (cx, cy) and turned so that its width runs
// along (cos θ, sin θ): corners C − U − V, C + U − V, C − U + V, C + U + V with
// U = (w / 2)(c, s) and V = (h / 2)(s, −c), integer bounds from the truncated corners,
// radius max(w, h), axes P2 − P1 and P2 − P4 with their intervals. The owner pair is left
// as it was.
void rotatedRectBounds(LabelBox& box, float centerX, float centerY, float width, float height,
                       float sine, float cosine);
