/*
 * Gives the class its empty constructor and destructor; nothing is held.
 */
#include "platform/sensors/VideoPreviewLayer.h"

namespace platform {

VideoPreviewLayer::VideoPreviewLayer() = default;
VideoPreviewLayer::~VideoPreviewLayer() = default;

}  // namespace platform
