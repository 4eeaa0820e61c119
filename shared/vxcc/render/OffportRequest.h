#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "shared/vxcc/render/VXBoundingBox.h"

// Requests for a map image of a box drawn off screen and written to a file. The host
// queues them from its main thread; the frame takes them in order.
class OffportRequest {
 public:
  // Told with the path and whether the file was written.
  using Completion = void (*)(const char* path, int written);
  // The largest image side a request may ask for, in pixels.
  static constexpr int kMaxImageSide = 2048;

  struct Entry {
    VXBoundingBox box{};
    int width = 0;
    int height = 0;
    std::string path;
    Completion completion = nullptr;
  };

  // Widens the box about its centre to the image's aspect, so the picture shows the whole
  // box undistorted; false, the box untouched, for an empty box or image.
  static bool fitToImage(VXBoundingBox& box, int width, int height);
  // Fits a copy of the box and queues the request: 1, or 0 with nothing queued for an image
  // side of 0 or less or above kMaxImageSide, or a box of zero width or height.
  int enqueue(const VXBoundingBox& box, int width, int height, const std::string& path,
              Completion completion);
  bool pending() const;

 private:
  mutable std::mutex mutex_;
  std::deque<Entry> queue_;  // under mutex_
};
