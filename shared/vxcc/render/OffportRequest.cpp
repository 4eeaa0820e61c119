/*
 * Queues off-screen image requests of a map box under a mutex. Each box is first widened to the
 * image's aspect ratio.
 */
#include "shared/vxcc/render/OffportRequest.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "shared/vxcc/base/SaturatingTruncate.h"

bool OffportRequest::fitToImage(VXBoundingBox& box, int width, int height) {
  const double boxWidth = static_cast<double>(box.maxX) - box.minX;
  const double boxHeight = static_cast<double>(box.maxY) - box.minY;
  // Rejects a box with zero or inverted width or height, and an image with a side of 0 or less. In
  // either case the box is left as it was.
  if (!(boxWidth > 0.0) || !(boxHeight > 0.0) || width <= 0 || height <= 0) {
    return false;
  }
  const double imageAspect = static_cast<double>(width) / height;
  double fittedWidth = boxWidth;
  double fittedHeight = boxHeight;
  // Only the short side of the box grows. For example, a 100 by 100 box for a 200 by 100 image
  // (aspect 2) becomes 200 wide and keeps its centre and height.
  if (boxWidth / boxHeight < imageAspect) {
    fittedWidth = boxHeight * imageAspect;
  } else {
    fittedHeight = boxWidth / imageAspect;
  }
  const double centerX = box.minX + boxWidth * 0.5;
  const double centerY = box.minY + boxHeight * 0.5;
  box.minX = saturatingTruncate(centerX - fittedWidth * 0.5);
  box.maxX = saturatingTruncate(centerX + fittedWidth * 0.5);
  box.minY = saturatingTruncate(centerY - fittedHeight * 0.5);
  box.maxY = saturatingTruncate(centerY + fittedHeight * 0.5);
  return true;
}

int OffportRequest::enqueue(const VXBoundingBox& box, int width, int height,
                            const std::string& path, Completion completion) {
  // Checked before fitting, so an oversized image never queues.
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
    return 0;
  }
  Entry entry{box, width, height, path, completion};
  if (!fitToImage(entry.box, width, height)) {
    return 0;
  }
  std::lock_guard guard(mutex_);
  queue_.push_back(std::move(entry));
  return 1;
}

bool OffportRequest::pending() const {
  std::lock_guard guard(mutex_);
  return !queue_.empty();
}
