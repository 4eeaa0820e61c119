#pragma once

#include <memory>

#include "platform/ui/Geometry.h"
#include "platform/ui/gl/GLLayer.h"
#include "platform/ui/toolkit/View.h"

namespace platform {
class EGLOffscreenContext;
class Image;
}  // namespace platform

// The root of the map view chain: a view whose picture the engine draws with OpenGL ES.
// Every map view of the process shares one off-screen GL context, made by the first view
// on the main thread, made current there before each GL operation and never released, so
// the main thread is the engine's GL thread for the kit. Each view owns an on-screen
// framebuffer with its colour renderbuffer (storage from the view's GLLayer) and a
// multisampled framebuffer the engine draws into while antialiasing is active; both are
// made lazily by the first setFramebuffer and dropped by deleteFramebuffer, so a new size
// is taken by deleting them. Between frames no framebuffer of the view stays bound.
// Main thread only.
class TSGLView : public platform::View {
 public:
  // Null when the shared context cannot be made or made current (logged).
  static std::shared_ptr<TSGLView> create(const platform::Rect& frame);
  ~TSGLView() override;
  const char* className() const override { return "TSGLView"; }

  // The context every map view uses; null before the first view was made.
  static platform::EGLOffscreenContext* sharedContext();

  platform::GLLayer& layer() { return layer_; }
  const platform::GLLayer& layer() const { return layer_; }

  // A transparent view's layer keeps the drawn alpha; the default is opaque.
  bool transparencyEnabled() const { return transparencyEnabled_; }
  void setTransparencyEnabled(bool enabled);
  // While set the engine draws into the multisampled framebuffer, resolved before each
  // present; read by the next setFramebuffer and presentFramebuffer.
  bool activeAntiAlias() const { return activeAntiAlias_; }
  void setActiveAntiAlias(bool active) { activeAntiAlias_ = active; }

  // Makes both framebuffers at the layer's pixel size; logged and nothing done without a
  // context or while they exist.
  void createFramebuffer();
  // Binds the framebuffer the engine draws the next frame into, making the framebuffers
  // first when needed, and sets the GL viewport to the backing size. False, with nothing
  // bound, when the framebuffers are incomplete (a size GL cannot store): nothing may be
  // drawn then.
  bool setFramebuffer();
  // Resolves the multisampled picture when antialiasing is active and presents the
  // on-screen one through the layer; the framebuffers are unbound afterwards.
  void presentFramebuffer();
  void deleteFramebuffer();
  // Waits until GL has done all work submitted.
  void finishRendering();
  // The map picture as it is now: the engine draws one frame into the bound framebuffer and
  // the on-screen picture is read back upright, frame size × screen scale pixels at the
  // screen scale. Null while the framebuffers cannot be made.
  std::shared_ptr<const platform::Image> lastRenderedFrame();

  // Whether the framebuffers exist, and the backing size GL gave the on-screen storage.
  bool hasFramebuffers() const { return viewFramebuffer_ != 0; }
  bool framebuffersComplete() const { return framebuffersComplete_; }
  int backingWidth() const { return backingWidth_; }
  int backingHeight() const { return backingHeight_; }

  // Paints the picture of the last present over the bounds.
  void draw(cairo_t* cr, const platform::Rect& bounds) override;

 protected:
  // Makes and activates the shared context; contextReady() tells whether that worked.
  // Subclasses check it before their own set-up, and their create() answers null when it
  // did not.
  explicit TSGLView(const platform::Rect& frame);
  bool contextReady() const { return contextReady_; }
  // Makes the shared context current on the calling thread; false when there is none.
  static bool makeContextCurrent();

 private:
  void bindForPresent();

  platform::GLLayer layer_;
  bool contextReady_ = false;
  bool transparencyEnabled_ = false;
  bool activeAntiAlias_ = false;
  bool framebuffersComplete_ = false;
  int backingWidth_ = 0;
  int backingHeight_ = 0;
  unsigned viewRenderbuffer_ = 0;
  unsigned viewFramebuffer_ = 0;
  unsigned msaaFramebuffer_ = 0;
  unsigned msaaRenderbuffer_ = 0;
};
