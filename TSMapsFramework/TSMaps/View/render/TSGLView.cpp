/*
 * Implements the shared-context GL view. The constructor makes the process-wide off-screen context
 * on first use and makes it current, and create() answers null when that failed. setFramebuffer
 * builds the framebuffers lazily: an on-screen one with layer-backed colour storage and, on an ES
 * 3.0 context, a multisampled one of the same size; it then binds the one the engine draws into.
 * presentFramebuffer and lastRenderedFrame go through bindForPresent, which resolves the
 * multisampled picture into the on-screen one before the layer presents or snapshots it.
 * deleteFramebuffer clears both, so the next setFramebuffer rebuilds them at the layer's current
 * size.
 */
#include "TSMapsFramework/TSMaps/View/render/TSGLView.h"

#include <GLES3/gl3.h>
#include <cairo.h>

#include <cstdio>

#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "platform/gl/EGLOffscreenContext.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Bitmap.h"
#include "platform/ui/toolkit/Image.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"

namespace {

// The one context of the process. It is never released: views come and go around it, and
// the engine's GL objects live in it for the life of the process.
platform::EGLOffscreenContext*& context() {
  // A reference to a function-local static, so callers can assign the pointer through context().
  static platform::EGLOffscreenContext* shared = nullptr;
  return shared;
}

// Multisampled renderbuffers and the blit that resolves them are OpenGL ES 3.0 calls; an
// older context draws without multisampling.
bool multisamplingAvailable() {
  // Computed once, on the first call. A null or unparsable version string counts as no ES 3.0; for
  // example, "OpenGL ES 3.2 …" reads major 3 and passes.
  static const bool available = [] {
    int major = 0;
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version != nullptr && std::sscanf(version, "OpenGL ES %d", &major) == 1 && major >= 3;
  }();
  return available;
}

// Samples per pixel of the multisampled colour renderbuffer.
constexpr GLsizei kSamples = 2;

}  // namespace

TSGLView::TSGLView(const platform::Rect& frame) : platform::View(frame), layer_(*this) {
  tsLog(TSLogLevelDebug, "TSGLView layerClass. Context = %p", static_cast<void*>(context()));
  layer_.setOpaque(true);
  // Only the first successful view makes the context. release() hands ownership to the static
  // pointer, so the context outlives every view. After a failed creation the pointer stays null,
  // and the next view tries again.
  if (context() == nullptr) {
    auto created = platform::EGLOffscreenContext::create();
    if (created) {
      context() = created.value().release();
    }
  }
  // contextReady_ stays false on either failure, so create() drops the view.
  if (context() == nullptr || !makeContextCurrent()) {
    tsLog(TSLogLevelError, "EAGLContext init failed.");
    return;
  }
  contextReady_ = true;
  tsLog(TSLogLevelDebug, "EAGLContext initialized. Context =  %p", static_cast<void*>(context()));
  tsLog(TSLogLevelDebug, "TSGLView initialized.");
}

TSGLView::~TSGLView() = default;

std::shared_ptr<TSGLView> TSGLView::create(const platform::Rect& frame) {
  std::shared_ptr<TSGLView> view(new TSGLView(frame));
  return view->contextReady() ? view : nullptr;
}

platform::EGLOffscreenContext* TSGLView::sharedContext() {
  return context();
}

bool TSGLView::makeContextCurrent() {
  platform::EGLOffscreenContext* shared = context();
  if (shared == nullptr) {
    return false;
  }
  // Skips makeCurrent when the context is already current; otherwise the call's status decides.
  return shared->isCurrent() || shared->makeCurrent().ok();
}

void TSGLView::setTransparencyEnabled(bool enabled) {
  transparencyEnabled_ = enabled;
  layer_.setOpaque(!enabled);
}

void TSGLView::createFramebuffer() {
  // A call while the framebuffers exist is refused, so a new size needs deleteFramebuffer first.
  if (context() == nullptr || viewFramebuffer_ != 0) {
    tsLog(TSLogLevelError, "Create framebuffer failed. %p;%u", static_cast<void*>(context()),
          viewFramebuffer_);
    return;
  }
  tsLog(TSLogLevelDebug, "Create framebuffer. Context = %p", static_cast<void*>(context()));
  makeContextCurrent();
  glGenFramebuffers(1, &viewFramebuffer_);
  glGenRenderbuffers(1, &viewRenderbuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, viewFramebuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, viewRenderbuffer_);
  const bool stored = layer_.renderbufferStorage();
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                            viewRenderbuffer_);
  GLint width = 0;
  GLint height = 0;
  // The sizes read back are what GL actually allocated from the layer, and the viewport and blit
  // use them.
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
  backingWidth_ = width;
  backingHeight_ = height;
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);

  // Without storage (a size GL cannot hold) the multisampled copy is not even tried, so
  // that no GL error is left behind.
  if (stored && status == GL_FRAMEBUFFER_COMPLETE && multisamplingAvailable()) {
    glGenFramebuffers(1, &msaaFramebuffer_);
    glGenRenderbuffers(1, &msaaRenderbuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaRenderbuffer_);
    // Same pixel size as the on-screen storage, so the blit in bindForPresent copies one to one.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, kSamples, GL_RGBA8, backingWidth_,
                                     backingHeight_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              msaaRenderbuffer_);
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  }
  // Holds the on-screen status when no multisampled framebuffer was tried, otherwise the
  // multisampled one's.
  framebuffersComplete_ = status == GL_FRAMEBUFFER_COMPLETE;
  // Drawing into an incomplete framebuffer draws nothing and says nothing; this says it,
  // once for the framebuffers made here.
  if (!framebuffersComplete_) {
    tsLog(TSLogLevelError, "TSGLView framebuffer incomplete: 0x%x", status);
  }
}

bool TSGLView::setFramebuffer() {
  if (!makeContextCurrent()) {
    return false;
  }
  if (viewFramebuffer_ == 0) {
    createFramebuffer();
  }
  if (!framebuffersComplete_) {
    // Leaves nothing bound, so no caller draws into a stale framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return false;
  }
  // With antialiasing requested but no multisampled framebuffer (a pre-3.0 context), drawing falls
  // back to the on-screen framebuffer.
  if (activeAntiAlias_ && msaaFramebuffer_ != 0) {
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaRenderbuffer_);
  } else {
    if (activeAntiAlias_) {
      // A function-local static, so the note is logged once per process, not once per view.
      static bool told = false;
      if (!told) {
        told = true;
        tsLog(TSLogLevelDebug, "TSGLView multisampling needs OpenGL ES 3.0; drawn without it");
      }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, viewFramebuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, viewRenderbuffer_);
  }
  // The viewport is in backing pixels, not points.
  glViewport(0, 0, backingWidth_, backingHeight_);
  return true;
}

void TSGLView::bindForPresent() {
  if (activeAntiAlias_ && msaaFramebuffer_ != 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFramebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, viewFramebuffer_);
    // Equal source and destination rectangles, so GL_NEAREST loses nothing.
    glBlitFramebuffer(0, 0, backingWidth_, backingHeight_, 0, 0, backingWidth_, backingHeight_,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  // Binding both targets makes the layer's present or snapshot read the on-screen renderbuffer.
  glBindFramebuffer(GL_FRAMEBUFFER, viewFramebuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, viewRenderbuffer_);
}

void TSGLView::presentFramebuffer() {
  if (!makeContextCurrent() || !framebuffersComplete_) {
    return;
  }
  bindForPresent();
  layer_.presentRenderbuffer();
  // Nothing stays bound between frames.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
}

void TSGLView::deleteFramebuffer() {
  if (context() == nullptr) {
    tsLog(TSLogLevelError, "Delete framebuffer failed. %p;%u", static_cast<void*>(context()),
          viewFramebuffer_);
    return;
  }
  tsLog(TSLogLevelDebug, "Delete framebuffer. Context = %p", static_cast<void*>(context()));
  makeContextCurrent();
  // Resetting each name to 0 lets the next setFramebuffer see viewFramebuffer_ == 0 and rebuild.
  for (unsigned* framebuffer : {&viewFramebuffer_, &msaaFramebuffer_}) {
    if (*framebuffer != 0) {
      glDeleteFramebuffers(1, framebuffer);
      *framebuffer = 0;
    }
  }
  for (unsigned* renderbuffer : {&viewRenderbuffer_, &msaaRenderbuffer_}) {
    if (*renderbuffer != 0) {
      glDeleteRenderbuffers(1, renderbuffer);
      *renderbuffer = 0;
    }
  }
  framebuffersComplete_ = false;
}

void TSGLView::finishRendering() {
  if (makeContextCurrent()) {
    glFinish();
  }
}

std::shared_ptr<const platform::Image> TSGLView::lastRenderedFrame() {
  if (!setFramebuffer()) {
    return nullptr;
  }
  // Draws one fresh frame; glFinish waits for it before the read-back.
  VX_Render(1);
  glFinish();
  bindForPresent();
  std::shared_ptr<platform::Bitmap> picture = layer_.snapshot();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  if (picture == nullptr) {
    return nullptr;
  }
  // Scaled by the screen scale, so the image's point size equals the frame size.
  return platform::Image::fromBitmap(*picture, platform::Screen::main().scale());
}

void TSGLView::draw(cairo_t* cr, const platform::Rect& bounds) {
  const std::shared_ptr<const platform::Bitmap> picture = layer_.contents();
  // Nothing is painted before the first present or over empty bounds.
  if (picture == nullptr || bounds.size.width <= 0 || bounds.size.height <= 0) {
    return;
  }
  cairo_save(cr);
  cairo_translate(cr, bounds.origin.x, bounds.origin.y);
  // For example, a 600×400 picture over 300×200 bounds is scaled by 0.5 both ways.
  cairo_scale(cr, bounds.size.width / picture->width(), bounds.size.height / picture->height());
  cairo_set_source_surface(cr, picture->surface(), 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}
