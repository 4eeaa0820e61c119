#pragma once

namespace platform {
class GLThread;
class OffscreenFramebuffer;
}  // namespace platform

// The frames a demo view took.
struct DemoFrames {
  int frames = 0;
  // Whether the last frame had every visible tile.
  bool complete = false;
};

// Frames of the running engine into `target`, `width` x `height` pixels, until one misses no
// visible tile, at most 50, pausing between them for the builds on the engine's threads.
DemoFrames renderUntilComplete(platform::GLThread& gl, platform::OffscreenFramebuffer& target,
                               int width, int height);
