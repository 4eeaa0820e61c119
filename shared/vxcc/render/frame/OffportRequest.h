#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "shared/vxcc/render/camera/VXBoundingBox.h"
#include "shared/vxcc/view/VXViewState.h"

class VisibleTiles;

// Requests for a map image of a box drawn off screen and written to a PNG file. The host
// queues them from any thread; the frame serves them one at a time, oldest first: it has the
// selector load the box's tiles, renders one frame of the request's view into a texture of
// the image's size, writes the file and calls the request's completion with its number.
class OffportRequest {
 public:
  // Told the number of the request whose file was written.
  using Completion = void (*)(int requestId);
  // The largest image side a request may ask for, in pixels.
  static constexpr int kMaxImageSide = 2048;

  struct Entry {
    VXViewState view;
    std::string path;
    int width = 0;
    int height = 0;
    Completion completion = nullptr;
    int id = 0;
  };

  OffportRequest() = default;
  OffportRequest(const OffportRequest&) = delete;
  OffportRequest& operator=(const OffportRequest&) = delete;

  // Widens the box about its centre to the image's aspect, so the picture shows the whole
  // box undistorted; false, the box untouched, for an empty box or image.
  static bool fitToImage(VXBoundingBox& box, int width, int height);
  // The view that shows the fitted box exactly in a width × height image, north up, built
  // from the live one (its density, zoom limits and cameras).
  static VXViewState requestView(const VXViewState& live, const VXBoundingBox& fitted, int width,
                                 int height);
  // Fits a copy of the box and queues the request: its number (from 1, process-wide), or 0
  // with nothing queued for an image side of 0 or less or above kMaxImageSide, or a box of
  // zero width or height.
  int enqueue(const VXViewState& live, const VXBoundingBox& box, int width, int height,
              const std::string& path, Completion completion);
  // Requests queued and not yet rendered, the one being served included.
  bool pending() const;

  // GL thread, at the start of every frame. With no request in progress the oldest one is
  // started: the selector is handed its view and queries its tiles, and nothing else happens
  // this frame. Once the selector reported them (`tilesReady`, cleared here) and the previous
  // frame rendered no request, answers true: this frame renders the request's view, which
  // view() then holds.
  bool beginFrame(VisibleTiles* selector, std::atomic<bool>& tilesReady);
  bool active() const { return active_; }
  const VXViewState& view() const { return current_.view; }
  // GL thread, at the end of every frame; with the image's framebuffer still bound. False
  // when this frame rendered no request. Otherwise the pixels are read back and written to
  // the request's path (its folders created; one retry), the completion is called, and the
  // next request may start; a file that cannot be written is logged and the request dropped.
  bool finishFrame();
  // The colour texture the requests render into; 0 until the first, deleted by the renderer.
  unsigned& texture() { return texture_; }

 private:
  mutable std::mutex mutex_;
  std::deque<Entry> queue_;  // under mutex_, oldest first
  // The frame's own, on the GL thread.
  Entry current_;
  bool inProgress_ = false;
  bool active_ = false;
  bool wasActive_ = false;
  unsigned texture_ = 0;
};
