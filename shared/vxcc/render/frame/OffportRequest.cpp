/*
 * Queues off-screen map image requests and serves them on the GL thread. enqueue fits the box to
 * the image's aspect, builds a flat north-up view of it and queues an entry with a process-wide
 * number under the mutex. On the GL thread, beginFrame and finishFrame step each request through
 * three stages using inProgress_, active_ and wasActive_. The request is started by handing its
 * view to the tile selector, rendered once tilesReady is reported, and finished by reading back
 * the pixels, writing the PNG and calling the completion. Only the queue is shared across threads.
 */
#include "shared/vxcc/render/frame/OffportRequest.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/numbers/SaturatingTruncate.h"
#include "shared/vxcc/render/camera/VisibleTiles.h"
#include "shared/vxcc/style/gl/PNGFileWriter.h"
#include "shared/vxcc/style/gl/ScreenshotPixels.h"

namespace {

// Shared by every instance; the first request number is 1.
std::atomic<int> lastRequestId{0};

}  // namespace

bool OffportRequest::fitToImage(VXBoundingBox& box, int width, int height) {
  const double boxWidth = static_cast<double>(box.maxX) - box.minX;
  const double boxHeight = static_cast<double>(box.maxY) - box.minY;
  // The negated comparisons also reject NaN sizes.
  if (!(boxWidth > 0.0) || !(boxHeight > 0.0) || width <= 0 || height <= 0) {
    return false;
  }
  const double imageAspect = static_cast<double>(width) / height;
  double fittedWidth = boxWidth;
  double fittedHeight = boxHeight;
  // A 100 × 100 box for a 200 × 100 image has aspect 1 < 2, so its width becomes 200 about the
  // same centre while its height stays 100.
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

VXViewState OffportRequest::requestView(const VXViewState& live, const VXBoundingBox& fitted,
                                        int width, int height) {
  VXViewState view = live;
  // The width and height are taken in 64 bits, and the centre is rounded down by integer division.
  const int64_t boxWidth = static_cast<int64_t>(fitted.maxX) - fitted.minX;
  view.centerX = static_cast<double>(fitted.minX + boxWidth / 2);
  view.centerY =
      static_cast<double>(fitted.minY + (static_cast<int64_t>(fitted.maxY) - fitted.minY) / 2);
  view.viewportX = 0;
  view.viewportY = 0;
  view.viewportWidth = width;
  view.viewportHeight = height;
  // 1 for a landscape image, 0 otherwise.
  view.orientation = width > height ? 1 : 0;
  const MercatorBox area{fitted.minX, fitted.minY, fitted.maxX, fitted.maxY};
  std::fill(view.visibleAreas.begin(), view.visibleAreas.begin() + 6, area);
  // This scale makes the box's width fill the image. For example, 2048 px at density 2 over a box
  // 4096 wide gives 0.25, and viewDiagonals then finds 2048 / 0.25 / 2 = 4096 units.
  view.setScale(static_cast<float>(width) / view.density / static_cast<float>(boxWidth));
  view.angle = 0.0f;
  view.angleSin = 0.0f;
  view.angleCos = 1.0f;
  view.view3D = 0;
  return view;
}

int OffportRequest::enqueue(const VXViewState& live, const VXBoundingBox& box, int width,
                            int height, const std::string& path, Completion completion) {
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
    return 0;
  }
  VXBoundingBox fitted = box;
  if (!fitToImage(fitted, width, height)) {
    return 0;
  }
  Entry entry{requestView(live, fitted, width, height), path, width, height, completion, 0};
  std::lock_guard guard(mutex_);
  // The number is taken under the lock, so the queue stays in number order.
  entry.id = ++lastRequestId;
  queue_.push_back(std::move(entry));
  return queue_.back().id;
}

bool OffportRequest::pending() const {
  std::lock_guard guard(mutex_);
  return !queue_.empty();
}

bool OffportRequest::beginFrame(VisibleTiles* selector, std::atomic<bool>& tilesReady) {
  // Cleared every frame, so a frame that returns early never counts as rendering a request.
  active_ = false;
  if (selector == nullptr) {
    return false;
  }
  if (!inProgress_) {
    {
      std::lock_guard guard(mutex_);
      if (queue_.empty()) {
        return false;
      }
      // The request is copied but stays queued, so pending() still reports it while it is being
      // served.
      current_ = queue_.front();
    }
    inProgress_ = true;
    // A stale readiness report from an earlier query must not count for this view.
    tilesReady.store(false, std::memory_order_relaxed);
    selector->requestOffscreen(current_.view);
    selector->queryTrees();
    return false;
  }
  // The exchange consumes the report. wasActive_ keeps two request frames from following one
  // another.
  if (wasActive_ || !tilesReady.exchange(false, std::memory_order_relaxed)) {
    return false;
  }
  active_ = true;
  std::lock_guard guard(mutex_);
  // The request leaves the queue only once its frame is rendered.
  queue_.pop_front();
  return true;
}

bool OffportRequest::finishFrame() {
  wasActive_ = active_;
  if (!active_) {
    return false;
  }
  const int width = current_.width;
  const int height = current_.height;
  // Waits for the frame's rendering to complete before its pixels are read.
  glFinish();
  std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                              4u);
  // With an alignment of 1, the rows are packed at width × 4 bytes, matching the buffer's size.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The image was rendered at its own size; a larger frame would be cut about its centre.
  glReadPixels((current_.view.viewportWidth - width) >> 1,
               (current_.view.viewportHeight - height) >> 1, width, height, GL_RGBA,
               GL_UNSIGNED_BYTE, pixels.data());
  const std::vector<uint8_t> rows = prepareScreenshotPixels(pixels.data(), width, height, false);
  const std::string folder = directoryOf(current_.path);
  if (!folder.empty()) {
    makeDirRecursive(folder);
  }
  // The second call is the single retry, made only when the first write fails.
  const bool written = writePNGFile(current_.path, width, height, rows.data()) ||
                       writePNGFile(current_.path, width, height, rows.data());
  inProgress_ = false;
  if (!written) {
    // The next request starts all the same; without a file there is nothing to call back for.
    engineLogError(EngineLogModule::MapRenderer, "Offport image not written: %s",
                   current_.path.c_str());
    return true;
  }
  // A request queued without a completion just has its file written.
  if (current_.completion != nullptr) {
    current_.completion(current_.id);
  }
  return true;
}
