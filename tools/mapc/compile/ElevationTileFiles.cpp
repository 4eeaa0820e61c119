/*
 * Writes compiled elevation tiles into one folder, creating it first, each under its level-1 file
 * name. The first failure stops the loop with an error naming the path; files written before it
 * remain.
 */
#include "tools/mapc/compile/ElevationTileFiles.h"

#include "tools/mapc/compile/StagedOutput.h"
#include "tools/mapc/format/ElevationTileWriter.h"

namespace mapc {

bool writeElevationTileFiles(const std::filesystem::path& folder,
                             const std::vector<ElevationTileFile>& tiles, std::string& error) {
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  if (code) {
    error = "cannot create " + folder.string() + ": " + code.message();
    return false;
  }
  for (const ElevationTileFile& tile : tiles) {
    const std::filesystem::path path = folder / elevationTileFileName(tile.x, tile.y, 1);
    if (!writeFile(path, tile.bytes)) {
      error = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}

}  // namespace mapc
