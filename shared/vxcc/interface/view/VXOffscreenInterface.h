#pragma once

#include "shared/vxcc/render/camera/VXBoundingBox.h"
#include "shared/vxcc/render/frame/OffportRequest.h"

// Queues a map image of the box (widened to the image's aspect) for `path` and answers the
// request's number, which the completion is told once the file is written. 0, nothing queued,
// without a renderer, for an image side of 0 or less or above 2048, or a box of zero width or
// height. Runs without the initialised guard.
int VX_SetOffportBBoxRequest(const VXBoundingBox& box, int width, int height, const char* path,
                             OffportRequest::Completion completion);
