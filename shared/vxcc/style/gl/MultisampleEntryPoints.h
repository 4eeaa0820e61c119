#pragma once

// The two functions of the multisample extension. They are looked up at run time, never
// linked: a driver without the extension must still load the engine.
struct MultisampleEntryPoints {
  using StorageFunction = void (*)(unsigned target, int samples, unsigned internalFormat,
                                   int width, int height);
  using ResolveFunction = void (*)();

  StorageFunction renderbufferStorageMultisample = nullptr;
  ResolveFunction resolveMultisampleFramebuffer = nullptr;

  bool complete() const {
    return renderbufferStorageMultisample != nullptr && resolveMultisampleFramebuffer != nullptr;
  }

  // Asks EGL for both. Drivers answer with a stub for any name, so only call this when the
  // extension string names the extension.
  static MultisampleEntryPoints resolve();
};
