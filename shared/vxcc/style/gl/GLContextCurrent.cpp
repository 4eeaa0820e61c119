/*
 * Reports whether the calling thread has an EGL context bound by comparing the current context
 * with EGL_NO_CONTEXT.
 */
#include "shared/vxcc/style/gl/GLContextCurrent.h"

#include <EGL/egl.h>

bool isGLContextCurrent() {
  return eglGetCurrentContext() != EGL_NO_CONTEXT;
}
