/*
 * Builds, checks, tears down and resolves an offscreen render target. The target is a
 * linear-filtered colour texture attached to a framebuffer. When the multisample extension is
 * usable and samples are requested, a second framebuffer backed by a multisample renderbuffer is
 * added. setupFramebuffer deletes the old objects before building and restores the framebuffer
 * binding it found on both the normal and the throwing path. resolveFramebuffer binds the
 * multisample framebuffer for reading and the texture framebuffer for drawing, then calls the
 * extension's resolve. Every call needs the GL context current.
 */
#include "shared/vxcc/style/gl/OffscreenFramebuffer.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <stdexcept>

#include "shared/vxcc/base/log/EngineLog.h"

namespace {

// Each name is zeroed after deletion, so a second call, as on the catch path, deletes nothing
// twice.
void deleteObjects(OffscreenFramebuffer& fb) {
  if (fb.framebuffer != 0) {
    glDeleteFramebuffers(1, &fb.framebuffer);
    fb.framebuffer = 0;
  }
  if (fb.colourTexture != 0) {
    glDeleteTextures(1, &fb.colourTexture);
    fb.colourTexture = 0;
  }
  if (fb.multisampleFramebuffer != 0) {
    glDeleteFramebuffers(1, &fb.multisampleFramebuffer);
    fb.multisampleFramebuffer = 0;
  }
  if (fb.extraTexture != 0) {
    glDeleteTextures(1, &fb.extraTexture);
    fb.extraTexture = 0;
  }
  if (fb.multisampleRenderbuffer != 0) {
    glDeleteRenderbuffers(1, &fb.multisampleRenderbuffer);
    fb.multisampleRenderbuffer = 0;
  }
}

void makeColourTexture(OffscreenFramebuffer& fb, int width, int height,
                       const TextureFormat& format) {
  // Allocates storage of the given size with no pixel data and unbinds afterwards. Linear
  // minification without mipmaps keeps the single-level texture complete.
  glGenTextures(1, &fb.colourTexture);
  glBindTexture(GL_TEXTURE_2D, fb.colourTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.internalFormat), width, height, 0,
               format.format, format.type, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Answers false when the driver allows no multisampling at all.
bool addMultisampleBuffer(OffscreenFramebuffer& fb, int width, int height, int& samples,
                          const GLCapabilities& capabilities) {
  // Clamps the request to the driver's maximum. Asking for 8 on a driver with 4 builds with 4 and
  // writes 4 back through `samples`.
  const int maximum = capabilities.driver().maxSamples();
  if (maximum < samples) {
    if (maximum == 0) {
      engineLogError(EngineLogModule::MapRenderer, "ERROR: GL_MAX_SAMPLES is zero!");
      // Returns before any multisample object is created, leaving only the colour path.
      return false;
    }
    engineLog(EngineLogModule::MapRenderer, "Using maximum samples possible: %d", maximum);
    samples = maximum;
  }
  glGenFramebuffers(1, &fb.multisampleFramebuffer);
  glGenRenderbuffers(1, &fb.multisampleRenderbuffer);
  // The renderbuffer binding is saved and restored. The multisample framebuffer stays bound for
  // the status check in setupFramebuffer.
  GLint previousRenderbuffer = 0;
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, fb.multisampleFramebuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, fb.multisampleRenderbuffer);
  // Skipped when the entry point is null, which leaves the renderbuffer without storage.
  if (const auto storage = capabilities.multisampleEntryPoints().renderbufferStorageMultisample) {
    storage(GL_RENDERBUFFER, samples, GL_RGBA8_OES, width, height);
  }
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                            fb.multisampleRenderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer));
  return true;
}

}  // namespace

void checkFramebufferStatus(unsigned target) {
  // Any status other than complete is logged and thrown. Codes without their own message get the
  // generic text.
  const GLenum status = glCheckFramebufferStatus(target);
  if (status == GL_FRAMEBUFFER_COMPLETE) {
    return;
  }
  const char* text = "Setup FBO failed. Fatal error.";
  switch (status) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
      text = "Setup FBO failed. Duplicate attachment.";
      break;
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
      text = "Setup FBO failed. Missing attachment.";
      break;
    case GL_FRAMEBUFFER_UNSUPPORTED:
      text = "Setup FBO failed. Unsupported framebuffer format.";
      break;
    default:
      break;
  }
  engineLogError(EngineLogModule::MapRenderer, "%s", text);
  throw std::runtime_error(text);
}

void setupFramebuffer(OffscreenFramebuffer& fb, int width, int height, const TextureFormat& format,
                      int requestedSamples, const GLCapabilities& capabilities) {
  if (width == fb.width && height == fb.height && requestedSamples == fb.samples) {
    return;
  }
  // Non-positive sizes leave the existing objects untouched.
  if (width <= 0 || height <= 0) {
    return;
  }
  int samples = 0;
  // Without the extension, samples stays 0 and only the colour framebuffer is built; a non-zero
  // request is logged.
  if (capabilities.extension(eExtFramebufferMultisample) != 0) {
    samples = requestedSamples;
  } else if (requestedSamples != 0) {
    engineLogError(EngineLogModule::MapRenderer,
                   "No hardware support for: eExtFramebufferMultisample!");
  }
  GLint previousFramebuffer = 0;
  // Captured before anything is deleted or bound, so the normal exit and the catch path can put it
  // back.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
  deleteObjects(fb);

  try {
    makeColourTexture(fb, width, height, format);
    glGenFramebuffers(1, &fb.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, fb.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fb.colourTexture,
                           0);
    // The && short-circuits, so samples 0 never reaches addMultisampleBuffer. On failure the
    // default framebuffer 0 is bound, not the saved one.
    if (samples != 0 && !addMultisampleBuffer(fb, width, height, samples, capabilities)) {
      // The colour framebuffer stays; the record keeps its old size, so the next call builds
      // again.
      checkFramebufferStatus(GL_FRAMEBUFFER);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      return;
    }
    // The record is updated only after every object exists; `samples` holds the possibly clamped
    // count.
    fb.reserved = 0;
    fb.width = width;
    fb.height = height;
    fb.samples = samples;
    // Checks whichever framebuffer was bound last: the multisample one when it was added,
    // otherwise the colour one. A throw here lands in the catch below.
    checkFramebufferStatus(GL_FRAMEBUFFER);
  } catch (const std::runtime_error&) {
    // An incomplete framebuffer must not stay bound and look built: a retry of the same size
    // would return at once and the renderer would draw into nothing.
    deleteObjects(fb);
    fb.width = 0;
    fb.height = 0;
    fb.samples = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    // Rethrown after cleanup so the caller still sees the failure.
    throw;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
}

void resolveFramebuffer(const OffscreenFramebuffer& fb, const GLCapabilities& capabilities) {
  // A single-sample target has nothing to resolve.
  if (fb.multisampleFramebuffer == 0) {
    return;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, fb.multisampleFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, fb.framebuffer);
  // The read and draw bindings stay set after this call; a null resolve pointer skips the copy.
  if (const auto resolve = capabilities.multisampleEntryPoints().resolveMultisampleFramebuffer) {
    resolve();
  }
}
