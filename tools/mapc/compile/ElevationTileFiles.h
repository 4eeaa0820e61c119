#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/mapc/compile/MapCompiler.h"

namespace mapc {

// The "world" folder beside the version folders: the tiles are the data folder's, shared
// by every version, which keeps its own index of them.
inline constexpr const char* kElevationFolder = "world";

// Creates `folder` and writes each tile as `folder`/x%04dy%04dl1.hgt.
bool writeElevationTileFiles(const std::filesystem::path& folder,
                             const std::vector<ElevationTileFile>& tiles, std::string& error);

}  // namespace mapc
