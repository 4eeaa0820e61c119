#pragma once

#include <filesystem>
#include <iosfwd>

namespace platform {
class GLThread;
class OffscreenFramebuffer;
}  // namespace platform

// Draws "map-monaco-shapes-z16.png" through the running engine: Monaco's harbour at zoom 16
// with the host's shapes over it (a translucent polygon over the basin, a circle with a dotted
// outline, a mask circle shading its band and a polyline over its background line), removed
// again afterwards. `target` is `width` x `height` pixels. Answers false after writing the
// reason to `err`.
bool writeShapesView(platform::GLThread& gl, platform::OffscreenFramebuffer& target, int width,
                     int height, const std::filesystem::path& file, std::ostream& out,
                     std::ostream& err);
