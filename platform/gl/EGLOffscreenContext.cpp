/*
 * Creates a windowless OpenGL ES 2 context through EGL and tracks the displays it uses. create
 * tries the surfaceless Mesa display and then, or only, the default display with a pbuffer. Each
 * route acquires its display through DisplayUsers, which initialises it, pins the loaded drivers
 * and counts users. createContext then picks an 8-bit RGBA config and puts the context and any
 * pbuffer into a Handles. destroyHandles undoes all of that in reverse order, both for a failed
 * route and in the destructor.
 */
#include "platform/gl/EGLOffscreenContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>

#include "platform/gl/DriverResidency.h"
#include "platform/gl/ExtensionList.h"

namespace platform {

// Each member starts at the EGL "none" value, which is how destroyHandles tells what was created;
// description stays empty until a route succeeds.
struct EGLOffscreenContext::Handles {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;
  std::string description;
};

namespace {

// The engine's blend program puts its framebuffer-fetch #extension line after the precision
// statement its shader header starts with; Mesa accepts that only with this driver option.
// It is set before main, and a value the user set is kept.
[[maybe_unused]] const bool kMidShaderExtensionsAllowed = [] {
  // setenv with 0 as its last argument keeps an existing value; the flag is true only when the
  // call succeeded.
  return setenv("allow_glsl_extension_directive_midshader", "true", 0) == 0;
}();

std::string eglErrorText(EGLint code) {
  switch (code) {
    case EGL_SUCCESS:
      return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED:
      return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS:
      return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC:
      return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE:
      return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG:
      return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT:
      return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE:
      return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY:
      return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH:
      return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP:
      return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW:
      return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER:
      return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE:
      return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST:
      return "EGL_CONTEXT_LOST";
    default:
      return "EGL error " + std::to_string(code);
  }
}

std::string lastEGLError(std::string_view what) {
  // eglGetError reports the calling thread's last EGL error and resets it, so this must run right
  // after the failing call and only once per failure.
  return std::string(what) + " (" + eglErrorText(eglGetError()) + ")";
}

// EGL hands out one display per native display and eglTerminate ends it for every user, so the
// process counts its contexts per display and terminates only when the last one is gone.
class DisplayUsers {
 public:
  static bool acquire(EGLDisplay display, EGLint* major, EGLint* minor) {
    std::lock_guard lock(mutex());
    // Initialising an initialised display only reports its version again.
    if (eglInitialize(display, major, minor) != EGL_TRUE) {
      return false;
    }
    // Runs after every successful initialise, so the drivers this display loaded stay loaded even
    // after its last user terminates it.
    keepLoadedGLDriversResident();
    // A display seen for the first time reaches a count of 1 from the map's default of zero.
    ++counts()[display];
    return true;
  }

  static void release(EGLDisplay display) {
    std::lock_guard lock(mutex());
    // A display that was never acquired, or was already fully released, is ignored, so an extra
    // release cannot terminate a display others still use.
    auto found = counts().find(display);
    if (found == counts().end()) {
      return;
    }
    // Example: two contexts on one display give a count of 2. The first release drops it to 1; the
    // second erases the entry and calls eglTerminate.
    if (--found->second == 0) {
      counts().erase(found);
      eglTerminate(display);
    }
  }

 private:
  static std::mutex& mutex() {
    static std::mutex instance;
    return instance;
  }
  static std::map<EGLDisplay, int>& counts() {
    static std::map<EGLDisplay, int> instance;
    return instance;
  }
};

void destroyHandles(EGLOffscreenContext::Handles& handles) {
  if (handles.display == EGL_NO_DISPLAY) {
    return;
  }
  // The context is unbound only if it is current on the calling thread; this code does not unbind
  // it from another thread.
  if (handles.context != EGL_NO_CONTEXT && eglGetCurrentContext() == handles.context) {
    eglMakeCurrent(handles.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  if (handles.surface != EGL_NO_SURFACE) {
    eglDestroySurface(handles.display, handles.surface);
  }
  if (handles.context != EGL_NO_CONTEXT) {
    eglDestroyContext(handles.display, handles.context);
  }
  DisplayUsers::release(handles.display);
  // Resetting to defaults sets display to EGL_NO_DISPLAY, so a second call returns at once.
  handles = {};
}

// Fills in the context (and a pbuffer surface when asked or when the display cannot make a
// context current without one) on an initialised display; the caller releases on failure.
GLResult<void> createContext(EGLOffscreenContext::Handles& handles, bool alwaysPbuffer) {
  // eglBindAPI sets state for the calling thread, so it is bound on the same thread that then
  // creates the context.
  if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) {
    return GLResult<void>::failure(lastEGLError("OpenGL ES is not supported by this display"));
  }
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                     EGL_PBUFFER_BIT,
                                     EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_ES2_BIT,
                                     EGL_RED_SIZE,
                                     8,
                                     EGL_GREEN_SIZE,
                                     8,
                                     EGL_BLUE_SIZE,
                                     8,
                                     EGL_ALPHA_SIZE,
                                     8,
                                     EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configCount = 0;
  // Only one matching config is asked for; configCount tells whether any matched at all.
  if (eglChooseConfig(handles.display, configAttributes, &config, 1, &configCount) != EGL_TRUE) {
    return GLResult<void>::failure(lastEGLError("no EGL config could be chosen"));
  }
  if (configCount < 1) {
    return GLResult<void>::failure("no EGL config with 8-bit RGBA for OpenGL ES 2");
  }
  // Client version 2 matches the EGL_OPENGL_ES2_BIT required of the config.
  const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  handles.context = eglCreateContext(handles.display, config, EGL_NO_CONTEXT, contextAttributes);
  if (handles.context == EGL_NO_CONTEXT) {
    return GLResult<void>::failure(lastEGLError("no OpenGL ES 2 context could be created"));
  }
  // With EGL_KHR_surfaceless_context the context can be made current with EGL_NO_SURFACE, which
  // makeCurrent then passes as both the draw and the read surface.
  const bool surfaceless = containsExtension(eglQueryString(handles.display, EGL_EXTENSIONS),
                                             "EGL_KHR_surfaceless_context");
  if (alwaysPbuffer || !surfaceless) {
    // Rendering goes to framebuffer objects; the pbuffer only has to make the context current.
    const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    handles.surface = eglCreatePbufferSurface(handles.display, config, pbufferAttributes);
    if (handles.surface == EGL_NO_SURFACE) {
      return GLResult<void>::failure(lastEGLError("no pbuffer surface could be created"));
    }
  }
  return GLResult<void>::success();
}

GLResult<void> openSurfaceless(EGLOffscreenContext::Handles& handles) {
  // Querying EGL_EXTENSIONS on EGL_NO_DISPLAY lists the client extensions, which is where platform
  // extensions like this one appear.
  if (!containsExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS),
                         "EGL_MESA_platform_surfaceless")) {
    return GLResult<void>::failure("the surfaceless Mesa platform is not available");
  }
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay == nullptr) {
    return GLResult<void>::failure("eglGetPlatformDisplayEXT is missing");
  }
  EGLDisplay display =
      getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) {
    return GLResult<void>::failure(lastEGLError("no surfaceless display"));
  }
  EGLint major = 0;
  EGLint minor = 0;
  if (!DisplayUsers::acquire(display, &major, &minor)) {
    return GLResult<void>::failure(
        lastEGLError("the surfaceless display could not be initialised"));
  }
  // The display is stored only after acquire has succeeded, so destroyHandles releases exactly the
  // displays that were counted.
  handles.display = display;
  if (auto created = createContext(handles, false); !created) {
    return created;
  }
  // Example: EGL 1.5 with surfaceless support gives "surfaceless Mesa display, EGL 1.5"; without
  // that support ", 1x1 pbuffer" is appended.
  handles.description = "surfaceless Mesa display, EGL " + std::to_string(major) + "." +
                        std::to_string(minor) +
                        (handles.surface == EGL_NO_SURFACE ? "" : ", 1x1 pbuffer");
  return GLResult<void>::success();
}

GLResult<void> openDefaultWithPbuffer(EGLOffscreenContext::Handles& handles) {
  EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (display == EGL_NO_DISPLAY) {
    return GLResult<void>::failure(lastEGLError("no default display"));
  }
  EGLint major = 0;
  EGLint minor = 0;
  if (!DisplayUsers::acquire(display, &major, &minor)) {
    return GLResult<void>::failure(lastEGLError("the default display could not be initialised"));
  }
  handles.display = display;
  // Passing true forces a pbuffer here even when the display supports surfaceless contexts.
  if (auto created = createContext(handles, true); !created) {
    return created;
  }
  handles.description = "default display with a 1x1 pbuffer, EGL " + std::to_string(major) + "." +
                        std::to_string(minor);
  return GLResult<void>::success();
}

}  // namespace

EGLOffscreenContext::EGLOffscreenContext(std::unique_ptr<Handles> handles)
    : handles_(std::move(handles)) {}

EGLOffscreenContext::~EGLOffscreenContext() {
  // handles_ is never null here, because create is the only caller of the private constructor and
  // always passes a filled Handles.
  destroyHandles(*handles_);
}

GLResult<std::unique_ptr<EGLOffscreenContext>> EGLOffscreenContext::create(EGLDisplayRoute route) {
  using Result = GLResult<std::unique_ptr<EGLOffscreenContext>>;
  auto handles = std::make_unique<Handles>();
  std::string reasons;
  if (route == EGLDisplayRoute::SurfacelessFirst) {
    auto opened = openSurfaceless(*handles);
    if (opened) {
      return Result::success(
          std::unique_ptr<EGLOffscreenContext>(new EGLOffscreenContext(std::move(handles))));
    }
    // The failed route's context, surface and display count are undone before the second route
    // reuses the same Handles.
    destroyHandles(*handles);
    reasons = "surfaceless: " + opened.error() + "; ";
  }
  auto opened = openDefaultWithPbuffer(*handles);
  if (opened) {
    return Result::success(
        std::unique_ptr<EGLOffscreenContext>(new EGLOffscreenContext(std::move(handles))));
  }
  destroyHandles(*handles);
  // Example text: "no off-screen OpenGL ES 2 context: surfaceless: <reason>; default display:
  // <reason>".
  return Result::failure("no off-screen OpenGL ES 2 context: " + reasons +
                         "default display: " + opened.error());
}

GLResult<void> EGLOffscreenContext::makeCurrent() {
  if (eglMakeCurrent(handles_->display, handles_->surface, handles_->surface, handles_->context) !=
      EGL_TRUE) {
    return GLResult<void>::failure(lastEGLError("the context could not be made current"));
  }
  return GLResult<void>::success();
}

void EGLOffscreenContext::releaseCurrent() {
  // Does nothing unless this context is current on the calling thread, so another context current
  // here is left alone.
  if (isCurrent()) {
    eglMakeCurrent(handles_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
}

bool EGLOffscreenContext::isCurrent() const {
  return handles_->context != EGL_NO_CONTEXT && eglGetCurrentContext() == handles_->context;
}

const std::string& EGLOffscreenContext::description() const {
  return handles_->description;
}

}  // namespace platform
