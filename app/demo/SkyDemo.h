#pragma once

#include <filesystem>
#include <iosfwd>

namespace platform {
class GLThread;
class OffscreenFramebuffer;
}  // namespace platform

// Draws "map-monaco-z17-3d-sky.png" through the running engine: Monaco tilted at zoom 17
// with the sky above the horizon and the position marker in the middle of the longest primary
// road of `cacheFolder`, heading along it with its heading cone, the map turned 30 degrees.
// `target` is `width` x `height` pixels. Answers false after writing the reason to `err`.
bool writeSkyView(platform::GLThread& gl, platform::OffscreenFramebuffer& target, int width,
                  int height, const std::filesystem::path& cacheFolder,
                  const std::filesystem::path& file, std::ostream& out, std::ostream& err);
