/*
 * Looks up the two multisample functions by name through eglGetProcAddress and casts each to its
 * typed pointer. A null answer leaves that pointer null, and complete() then reports false.
 */
#include "shared/vxcc/style/gl/MultisampleEntryPoints.h"

#include <EGL/egl.h>

MultisampleEntryPoints MultisampleEntryPoints::resolve() {
  MultisampleEntryPoints entryPoints;
  entryPoints.renderbufferStorageMultisample = reinterpret_cast<StorageFunction>(
      eglGetProcAddress("glRenderbufferStorageMultisampleAPPLE"));
  entryPoints.resolveMultisampleFramebuffer =
      reinterpret_cast<ResolveFunction>(eglGetProcAddress("glResolveMultisampleFramebufferAPPLE"));
  return entryPoints;
}
