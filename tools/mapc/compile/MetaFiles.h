#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/mapc/compile/MapCompiler.h"

namespace mapc {

// A file of a version's "meta" folder: its name and bytes.
using MetaFile = std::pair<std::string, std::string>;

// "roads", "shapes", "pois", "attributes", "bikeAttributes", "elevations" and
// "version.txt", in this order.
std::vector<MetaFile> metaFilesOf(const CompiledMap& map, const std::string& version);

}  // namespace mapc
