#pragma once

#include <filesystem>
#include <iosfwd>

namespace platform {
class GLThread;
class OffscreenFramebuffer;
}  // namespace platform

// Draws "lines-and-text.png" through the running engine: Monaco at zoom 16 with the walked
// trail in pedestrian mode along the longest footway of the view, then, on the same
// framebuffer, a route over a few connected roads (feature type 0), a dashed track (type 11)
// along the longest secondary road, the names of the primary and secondary roads as straight
// haloed text at their middles and a line of screen text in three scripts. The roads come from
// the decoded road tiles of `cacheFolder`. `target` is `width` x `height` pixels; `fontFile`
// is the font the text is drawn with. Answers false after writing the reason to `err`.
bool writeLinesAndText(platform::GLThread& gl, platform::OffscreenFramebuffer& target, int width,
                       int height, const std::filesystem::path& cacheFolder,
                       const std::filesystem::path& fontFile, const std::filesystem::path& file,
                       std::ostream& out, std::ostream& err);
