#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The framebuffer bindings saved while the renderer draws into one of its own (the 3D
// composite, an off-screen image, terrain): each push remembers what to bind again, each pop
// binds it. GL thread only.
class FramebufferStack {
 public:
  // Remembers the binding to restore: the main framebuffer when one is set, else the one GL
  // has bound now (the host's, which the engine cannot name otherwise).
  void push();
  // Binds the newest saved framebuffer again and forgets it. On an empty stack nothing is
  // bound: a pop without its push is a fault of the caller, caught in debug builds.
  void pop();

  bool empty() const { return saved_.empty(); }
  std::size_t size() const { return saved_.size(); }
  // 0 while the host's framebuffer is bound.
  void setMainFramebuffer(uint32_t name) { mainFramebuffer_ = name; }
  uint32_t mainFramebuffer() const { return mainFramebuffer_; }
  // Pushes and pops since construction, for frame statistics.
  uint64_t pushCount() const { return pushes_; }
  uint64_t popCount() const { return pops_; }

 private:
  uint32_t mainFramebuffer_ = 0;
  std::vector<uint32_t> saved_;  // newest last
  uint64_t pushes_ = 0;
  uint64_t pops_ = 0;
};
