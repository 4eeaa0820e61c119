#pragma once

#include <filesystem>
#include <iosfwd>

namespace platform {
class GLThread;
class OffscreenFramebuffer;
}  // namespace platform

// Draws "map-monaco-heatmap-z15.png" through the running engine: the heat map of the place
// category with the most places in `cacheFolder`'s place tiles, at zoom 15 over the middle of
// those places, with its legend; the heat map is switched off again. `target` is `width` x
// `height` pixels. Answers false after writing the reason to `err`.
bool writeHeatMap(platform::GLThread& gl, platform::OffscreenFramebuffer& target, int width,
                  int height, const std::filesystem::path& cacheFolder,
                  const std::filesystem::path& file, std::ostream& out, std::ostream& err);
