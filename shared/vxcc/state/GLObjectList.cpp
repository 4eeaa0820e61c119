/*
 * Queues GL buffer and texture names from any thread under one mutex and deletes them in batches
 * on the GL thread.
 */
#include "shared/vxcc/state/GLObjectList.h"

#include <GLES2/gl2.h>

#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/gl/GLContextCurrent.h"

void GLObjectList::queueBuffer(uint32_t name) {
  std::lock_guard guard(lock_);
  buffers_.push_back(name);
}

void GLObjectList::queueTexture(uint32_t name) {
  std::lock_guard guard(lock_);
  textures_.push_back(name);
}

void GLObjectList::release() {
  std::lock_guard guard(lock_);
  if (!buffers_.empty()) {
    glDeleteBuffers(static_cast<GLsizei>(buffers_.size()), buffers_.data());
    buffers_.clear();
  }
  if (!textures_.empty()) {
    glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    textures_.clear();
  }
}

void GLObjectList::destroy() {
  // Without a current context the names are dropped unsent.
  if (isGLContextCurrent()) {
    release();
  }
  std::lock_guard guard(lock_);
  // Swapping with empty vectors also frees their capacity, which clear would keep.
  std::vector<uint32_t>().swap(buffers_);
  std::vector<uint32_t>().swap(textures_);
}

std::size_t GLObjectList::pendingBuffers() {
  std::lock_guard guard(lock_);
  return buffers_.size();
}

std::size_t GLObjectList::pendingTextures() {
  std::lock_guard guard(lock_);
  return textures_.size();
}

void deleteTextureOnGLThread(uint32_t name) {
  // 0 names no texture, so nothing is deleted or queued.
  if (name == 0) {
    return;
  }
  if (isGLContextCurrent()) {
    glDeleteTextures(1, &name);
  } else if (GLObjectList* list = VXEngineState::instance().glObjects) {
    list->queueTexture(name);
  }
}
