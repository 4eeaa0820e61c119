#pragma once

#include <filesystem>
#include <string>

namespace mapc {

// The search index a package carries until real indexes are compiled: a ".vxi" token
// file of its 18-byte header alone (format word 0, no tokens, no objects, the object
// list at offset 18, no token groups) and an empty ".vxi.dat" position table.
std::string emptySearchIndexBytes();

// Writes NAME.vxi and NAME.vxi.dat into the folder.
bool writeEmptySearchIndex(const std::filesystem::path& folder, const std::string& name,
                           std::string& error);

}  // namespace mapc
