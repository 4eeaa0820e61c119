#pragma once

namespace platform {

// The layer that shows a capture session's camera picture.
// This machine has no such device: the object is only held, and does nothing.
class VideoPreviewLayer {
 public:
  VideoPreviewLayer();
  ~VideoPreviewLayer();
  VideoPreviewLayer(const VideoPreviewLayer&) = delete;
  VideoPreviewLayer& operator=(const VideoPreviewLayer&) = delete;
};

}  // namespace platform
