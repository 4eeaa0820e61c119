#pragma once

#include <filesystem>
#include <iosfwd>

namespace platform {
class GLThread;
class OffscreenFramebuffer;
}  // namespace platform

// Draws "map-monaco-ccp-pulse.png" through the running engine: the position marker over
// Monaco's harbour at zoom 16 in the middle of its pulse, the halo at its widest. The pulse
// runs on a clock held still, so the picture is the same on every run. `target` is
// `width` x `height` pixels. Answers false after writing the reason to `err`.
bool writeCcpPulse(platform::GLThread& gl, platform::OffscreenFramebuffer& target, int width,
                   int height, const std::filesystem::path& file, std::ostream& out,
                   std::ostream& err);
