#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class Bitmap;
class View;

// The OpenGL ES surface of a view. Its storage is a renderbuffer of the view's pixel size
// (bounds times the content scale factor); presenting reads the picture drawn into the bound
// framebuffer back, turns it upright and keeps it as toolkit pixels that the view paints.
// One path so serves the headless window, screenshots and a window on screen, which shows a
// software surface without GL. The layer belongs to its view and calls GL on the thread whose
// context is current, the main thread. It keeps no GL object of its own.
class GLLayer {
 public:
  explicit GLLayer(View& view);
  ~GLLayer();
  GLLayer(const GLLayer&) = delete;
  GLLayer& operator=(const GLLayer&) = delete;

  // Opaque layers present alpha 255; transparent ones keep the drawn, premultiplied alpha.
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque);

  struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
  };
  // The view's bounds times its content scale factor, each side truncated; a side that is not
  // finite, negative or beyond an int counts as 0.
  PixelSize pixelSize() const;

  // Gives the renderbuffer bound to GL_RENDERBUFFER RGBA8 storage of the pixel size. When a
  // side is below 1 or above GL_MAX_RENDERBUFFER_SIZE nothing is allocated, no GL error is
  // raised, the kept picture is dropped and the answer is false.
  bool renderbufferStorage();
  // The size of the storage last given, zero when it was refused.
  PixelSize storageSize() const { return storage_; }

  // Reads the storage's size from the framebuffer bound for reading, flips the rows, keeps
  // the picture as premultiplied native pixels and marks the view for display. False, with
  // nothing changed, without storage or when the read fails.
  bool presentRenderbuffer();

  // The storage's picture read the same way from the framebuffer bound for reading, without
  // keeping it; null without storage or when the read fails.
  std::shared_ptr<Bitmap> snapshot();

  // The picture of the last present, or null; the view paints it over its bounds.
  std::shared_ptr<const Bitmap> contents() const { return contents_; }

 private:
  // Reads the storage's picture into `picture`, made anew when null or of another size.
  bool readInto(std::shared_ptr<Bitmap>& picture);

  View& view_;
  bool opaque_ = true;
  PixelSize storage_;
  std::shared_ptr<Bitmap> contents_;
  std::vector<std::uint8_t> readback_;
};

}  // namespace platform
