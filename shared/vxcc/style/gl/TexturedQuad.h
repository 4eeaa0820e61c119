#pragma once

#include <span>

// GL thread: draws a quad of four corners in fan order (x, y pairs) under the current program
// and matrices, its texture's coordinates at the corners, untinted and blended over what is
// there. The texture-coordinate array is switched off again afterwards.
void drawTexturedQuad(unsigned texture, std::span<const float, 8> corners,
                      std::span<const float, 8> coordinates);
