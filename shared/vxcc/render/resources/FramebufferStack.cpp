/*
 * Keeps a stack of framebuffer bindings so that code drawing off-screen can bind its own target
 * and then return to the earlier binding. The push and pop counters feed statistics.
 */
#include "shared/vxcc/render/resources/FramebufferStack.h"

#include <GLES2/gl2.h>

#include <cassert>

void FramebufferStack::push() {
  // The host's framebuffer is only known to GL, so it is queried.
  uint32_t name = mainFramebuffer_;
  if (name == 0) {
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    name = static_cast<uint32_t>(bound);
  }
  saved_.push_back(name);
  ++pushes_;
}

void FramebufferStack::pop() {
  // Release builds skip the assert and return without binding or counting.
  assert(!saved_.empty() && "framebuffer popped without a push");
  if (saved_.empty()) {
    return;
  }
  const uint32_t name = saved_.back();
  saved_.pop_back();
  ++pops_;
  // Binds only after popping, so a nested pair restores its own saved name.
  glBindFramebuffer(GL_FRAMEBUFFER, name);
}
