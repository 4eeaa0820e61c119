#pragma once

#include <memory>
#include <string>

#include "platform/gl/GLResult.h"

namespace platform {

// Where the context gets its display from. The surfaceless Mesa platform needs neither a window
// system nor a GPU; the default display with a pbuffer serves where that platform is missing.
enum class EGLDisplayRoute {
  SurfacelessFirst,       // surfaceless Mesa display, then the default display with a pbuffer
  DefaultDisplayPbuffer,  // only the default display with a pbuffer
};

// An OpenGL ES 2 context without any window. It is made current on one thread at a time; the
// GL thread owns it, so nothing else should make it current.
class EGLOffscreenContext {
 public:
  static GLResult<std::unique_ptr<EGLOffscreenContext>> create(
      EGLDisplayRoute route = EGLDisplayRoute::SurfacelessFirst);

  // Releases the context from the calling thread if it is current there, and terminates the
  // display once no other context of this process uses it.
  ~EGLOffscreenContext();

  EGLOffscreenContext(const EGLOffscreenContext&) = delete;
  EGLOffscreenContext& operator=(const EGLOffscreenContext&) = delete;

  GLResult<void> makeCurrent();
  void releaseCurrent();
  bool isCurrent() const;

  // Which display and surface the context ended up on, for logs and the demo's report.
  const std::string& description() const;

  struct Handles;

 private:
  explicit EGLOffscreenContext(std::unique_ptr<Handles> handles);

  std::unique_ptr<Handles> handles_;
};

}  // namespace platform
