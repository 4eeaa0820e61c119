#pragma once

#include "platform/gl/GLResult.h"
#include "platform/image/RGBAImage.h"

namespace platform {

// Reads a rectangle of the bound framebuffer as 8-bit RGBA. GL counts rows from the bottom;
// the image comes back top-down. x and y are GL window coordinates of the lower left corner.
// Call on the GL thread.
GLResult<RGBAImage> readPixels(int x, int y, int width, int height);

}  // namespace platform
