#pragma once

#include <GLES2/gl2.h>

#include "platform/gl/GLResult.h"
#include "platform/image/RGBAImage.h"

namespace platform {

enum class ColourAttachment {
  Texture,       // 8-bit RGBA texture that later passes can sample
  Renderbuffer,  // 8-bit RGBA where the driver offers it, else the 4-bit format every ES 2 has
};

struct FramebufferSpec {
  int width = 0;
  int height = 0;
  ColourAttachment colour = ColourAttachment::Texture;
  bool depth = false;  // 16-bit depth renderbuffer
};

// A framebuffer object to draw into without a window. It is a GL object: create, use and
// destroy it on the GL thread.
class OffscreenFramebuffer {
 public:
  // Leaves the framebuffer, texture and renderbuffer bindings as they were.
  static GLResult<OffscreenFramebuffer> create(const FramebufferSpec& spec);

  OffscreenFramebuffer(OffscreenFramebuffer&& other) noexcept;
  OffscreenFramebuffer& operator=(OffscreenFramebuffer&& other) noexcept;
  ~OffscreenFramebuffer();

  // Binds the framebuffer and sets the viewport to all of it.
  void bind() const;

  // The whole framebuffer, rows top-down; binds it.
  GLResult<RGBAImage> readPixels() const;

  int width() const { return spec_.width; }
  int height() const { return spec_.height; }
  GLuint framebuffer() const { return framebuffer_; }
  GLuint colourTexture() const { return colourTexture_; }  // 0 with a renderbuffer

 private:
  explicit OffscreenFramebuffer(const FramebufferSpec& spec) : spec_(spec) {}
  void release();

  FramebufferSpec spec_;
  GLuint framebuffer_ = 0;
  GLuint colourTexture_ = 0;
  GLuint colourRenderbuffer_ = 0;
  GLuint depthRenderbuffer_ = 0;
};

}  // namespace platform
