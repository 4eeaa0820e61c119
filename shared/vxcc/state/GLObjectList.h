#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

// GL buffers and textures whose owners were freed away from the GL thread. Any
// thread queues names; the renderer deletes them at its next frame on the GL thread.
// The list's mutex is innermost: nothing else is locked while it is held.
class GLObjectList {
 public:
  void queueBuffer(uint32_t name);
  void queueTexture(uint32_t name);

  // Deletes every queued name with one call per kind; must run on the thread whose
  // GL context owns the names. Empty lists make no GL call.
  void release();

  // Finalisation runs on a thread that usually has no current context: the names
  // are deleted only when one is current, and otherwise dropped, since they die
  // with their context.
  void destroy();

  std::size_t pendingBuffers();
  std::size_t pendingTextures();

 private:
  std::mutex lock_;
  std::vector<uint32_t> buffers_;
  std::vector<uint32_t> textures_;
};

// Deletes a texture at once when a GL context is current, else queues it on the engine's list
// for the GL thread's next frame; without an engine the name dies with its context. Owners
// freed on the host's or the timers' threads go through here.
void deleteTextureOnGLThread(uint32_t name);
