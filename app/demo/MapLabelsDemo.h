#pragma once

#include <filesystem>
#include <iosfwd>

namespace platform {
class GLThread;
class OffscreenFramebuffer;
}  // namespace platform

// Draws the names on the map through the running engine, each view until its tiles are all
// there, and writes "map-monaco-z17-labels.png" (flat, street names along their roads, road
// badges, place and POI labels), "map-monaco-z15-clusters.png" (the map's POI clusters with
// their counts, and a dozen of the application's own places on layer 7: some clustered, one
// with a label, one brought to the front) and "map-monaco-z17-3d-popups.png" (3D, street
// names as pop-ups) into `output`, printing per view the placed names, badges, clusters and
// pop-ups. `target` is `width` x `height` pixels. Answers false after writing the reason to
// `err`.
bool writeMapLabels(platform::GLThread& gl, platform::OffscreenFramebuffer& target, int width,
                    int height, const std::filesystem::path& output, std::ostream& out,
                    std::ostream& err);
