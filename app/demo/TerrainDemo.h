#pragma once

#include <filesystem>
#include <iosfwd>

namespace platform {
class GLThread;
}  // namespace platform

// Draws "map-monaco-terrain-3d.png" through the running engine: Monaco tilted at zoom 15 over
// Tête de Chien looking north with the terrain view on, drawn until every visible terrain tile
// has its picture, into a `width` x `height` framebuffer of its own (terrain depth-tests).
// Prints the frames and milliseconds the terrain took. Answers false after writing the reason
// to `err`.
bool writeTerrainView(platform::GLThread& gl, int width, int height,
                      const std::filesystem::path& file, std::ostream& out, std::ostream& err);
