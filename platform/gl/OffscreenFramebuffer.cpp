/*
 * Builds a framebuffer object of a given size, with a colour texture or colour renderbuffer and an
 * optional 16-bit depth renderbuffer, and owns those GL names. create checks the size against the
 * driver limits, saves the current bindings, then builds and checks the framebuffer. It restores
 * the bindings before returning, so the caller's bindings are unchanged whether it succeeds or
 * fails. Moves hand the names over and zero the source, and release deletes whichever names are
 * nonzero. Every call needs the owning context current.
 */
#include "platform/gl/OffscreenFramebuffer.h"

#include <GLES2/gl2ext.h>

#include <string>
#include <string_view>
#include <utility>

#include "platform/gl/ExtensionList.h"
#include "platform/gl/PixelReadback.h"

namespace platform {

namespace {

std::string statusText(GLenum status) {
  switch (status) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
      return "incomplete attachment";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS:
      return "incomplete dimensions";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
      return "missing attachment";
    case GL_FRAMEBUFFER_UNSUPPORTED:
      return "unsupported combination of formats";
    default:
      return "status " + std::to_string(status);
  }
}

}  // namespace

GLResult<OffscreenFramebuffer> OffscreenFramebuffer::create(const FramebufferSpec& spec) {
  using Result = GLResult<OffscreenFramebuffer>;
  GLint maximumRenderbuffer = 0;
  GLint maximumTexture = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maximumRenderbuffer);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximumTexture);
  // The colour limit depends on the attachment kind. Depth is always a renderbuffer, so it is also
  // held to the renderbuffer limit. Example: with a texture limit of 16384 and a renderbuffer
  // limit of 8192, a 10000x100 texture framebuffer with depth is refused.
  const GLint maximumSide =
      spec.colour == ColourAttachment::Texture ? maximumTexture : maximumRenderbuffer;
  const std::string size = std::to_string(spec.width) + "x" + std::to_string(spec.height);
  // A limit still at its initial 0 is taken as the sign that no context is current, as the message
  // says.
  if (maximumSide <= 0) {
    return Result::failure("no framebuffer without a current GL context");
  }
  if (spec.width <= 0 || spec.height <= 0 || spec.width > maximumSide ||
      spec.height > maximumSide ||
      (spec.depth && (spec.width > maximumRenderbuffer || spec.height > maximumRenderbuffer))) {
    return Result::failure("no framebuffer of " + size + " (the driver allows up to " +
                           std::to_string(maximumSide) + " per side)");
  }

  GLint previousFramebuffer = 0;
  GLint previousTexture = 0;
  GLint previousRenderbuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
  // Errors left over from earlier calls would otherwise be blamed on this one.
  for (int stale = 0; stale < 8 && glGetError() != GL_NO_ERROR; ++stale) {
  }

  // From here on, returning a failure destroys created, whose destructor deletes every name
  // generated so far.
  OffscreenFramebuffer created(spec);
  glGenFramebuffers(1, &created.framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, created.framebuffer_);

  if (spec.colour == ColourAttachment::Texture) {
    glGenTextures(1, &created.colourTexture_);
    glBindTexture(GL_TEXTURE_2D, created.colourTexture_);
    // Null data allocates the storage without filling it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, spec.width, spec.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    // Without mipmaps the texture is only complete with a filter that does not use them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           created.colourTexture_, 0);
  } else {
    // GL_OES_rgb8_rgba8 allows 8-bit-per-channel renderbuffers; otherwise the code falls back to
    // the 4-bit-per-channel RGBA4 format.
    const GLenum format =
        containsExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)),
                          "GL_OES_rgb8_rgba8")
            ? GL_RGBA8_OES
            : GL_RGBA4;
    glGenRenderbuffers(1, &created.colourRenderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, created.colourRenderbuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, format, spec.width, spec.height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              created.colourRenderbuffer_);
  }
  if (spec.depth) {
    glGenRenderbuffers(1, &created.depthRenderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, created.depthRenderbuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, spec.width, spec.height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              created.depthRenderbuffer_);
  }

  // Status and error are read while this framebuffer is still bound, and the earlier bindings are
  // restored before any return.
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  const GLenum error = glGetError();
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer));
  // Incompleteness is reported ahead of a pending GL error, and out-of-memory gets its own
  // message.
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    return Result::failure("framebuffer of " + size + " is not complete: " + statusText(status));
  }
  if (error == GL_OUT_OF_MEMORY) {
    return Result::failure("out of memory for a framebuffer of " + size);
  }
  if (error != GL_NO_ERROR) {
    return Result::failure("GL error " + std::to_string(error) + " creating a framebuffer of " +
                           size);
  }
  return Result::success(std::move(created));
}

// spec_ is copied, while each GL name is taken and zeroed in other, so only one object ever
// deletes it.
OffscreenFramebuffer::OffscreenFramebuffer(OffscreenFramebuffer&& other) noexcept
    : spec_(other.spec_),
      framebuffer_(std::exchange(other.framebuffer_, 0)),
      colourTexture_(std::exchange(other.colourTexture_, 0)),
      colourRenderbuffer_(std::exchange(other.colourRenderbuffer_, 0)),
      depthRenderbuffer_(std::exchange(other.depthRenderbuffer_, 0)) {}

OffscreenFramebuffer& OffscreenFramebuffer::operator=(OffscreenFramebuffer&& other) noexcept {
  // A self-move is skipped, because release would otherwise delete the very names being kept.
  if (this != &other) {
    release();
    spec_ = other.spec_;
    framebuffer_ = std::exchange(other.framebuffer_, 0);
    colourTexture_ = std::exchange(other.colourTexture_, 0);
    colourRenderbuffer_ = std::exchange(other.colourRenderbuffer_, 0);
    depthRenderbuffer_ = std::exchange(other.depthRenderbuffer_, 0);
  }
  return *this;
}

OffscreenFramebuffer::~OffscreenFramebuffer() {
  release();
}

void OffscreenFramebuffer::release() {
  // Deleting a bound framebuffer makes GL fall back to the default one, as callers expect.
  if (framebuffer_ != 0) {
    glDeleteFramebuffers(1, &framebuffer_);
  }
  if (colourTexture_ != 0) {
    glDeleteTextures(1, &colourTexture_);
  }
  if (colourRenderbuffer_ != 0) {
    glDeleteRenderbuffers(1, &colourRenderbuffer_);
  }
  if (depthRenderbuffer_ != 0) {
    glDeleteRenderbuffers(1, &depthRenderbuffer_);
  }
  // Zeroing makes a second call delete nothing.
  framebuffer_ = colourTexture_ = colourRenderbuffer_ = depthRenderbuffer_ = 0;
}

void OffscreenFramebuffer::bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  // The viewport follows the framebuffer size so drawing covers exactly its pixels.
  glViewport(0, 0, spec_.width, spec_.height);
}

GLResult<RGBAImage> OffscreenFramebuffer::readPixels() const {
  // Binding first makes the read come from this framebuffer, which stays bound afterwards.
  bind();
  return platform::readPixels(0, 0, spec_.width, spec_.height);
}

}  // namespace platform
