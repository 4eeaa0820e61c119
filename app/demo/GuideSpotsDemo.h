#pragma once

#include <filesystem>
#include <iosfwd>

namespace platform {
class GLThread;
class OffscreenFramebuffer;
}  // namespace platform

// Puts the generated guide's spots in `guideFolder` (guidegen's output) on the map through the
// running engine, with their activities' marker images, and writes two pictures into `output`:
// "map-monaco-spots-z16.png" (the spots as the map view sends them, bitmaps never clustered,
// over the harbour) and "map-monaco-spots-clusters-z13.png" (the same spots with their marker
// files on cluster layer 7, merged into count badges where they crowd), printing per view the
// places drawn, the clusters and the places standing alone. `target` is `width` x `height`
// pixels. Answers false after writing the reason to `err`.
bool writeGuideSpots(platform::GLThread& gl, platform::OffscreenFramebuffer& target, int width,
                     int height, const std::filesystem::path& guideFolder,
                     const std::filesystem::path& output, std::ostream& out, std::ostream& err);
