#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <vector>

#include "platform/gl/GLResult.h"
#include "platform/image/RGBAImage.h"
#include "shared/vxcc/state/VXCoordinate.h"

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

// Frames of the running engine into `target`, `width` x `height` pixels, until `complete`
// says the last one is, at most `frameLimit`, pausing between them for the builds on the
// engine's threads.
DemoFrames renderUntil(platform::GLThread& gl, platform::OffscreenFramebuffer& target, int width,
                       int height, const std::function<bool()>& complete, int frameLimit);

// renderUntil a frame that misses no visible tile, at most 50 frames.
DemoFrames renderUntilComplete(platform::GLThread& gl, platform::OffscreenFramebuffer& target,
                               int width, int height);

// Writes a demo view's read-back picture as a PNG; false, with the reason on `err`, when the
// read-back or the write failed.
bool writeDemoPicture(const platform::GLResult<platform::RGBAImage>& picture,
                      const std::filesystem::path& file, std::ostream& err);
bool writeDemoPicture(const platform::RGBAImage& picture, const std::filesystem::path& file,
                      std::ostream& err);

// The view flat and north up over the middle of the points' box at `zoom`.
void centreOn(const std::vector<VXCoordinate>& points, float zoom);
