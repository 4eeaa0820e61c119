/*
 * Writes a map service tree under root/v1. It holds a version folder with meta files (gzipped
 * except the plain version.txt), wire tile and bucket files in cache/, and per-package map,
 * texture package, search index and zip archive files, plus an optional Maps.json catalog. Texture
 * tile folders, elevation tile folders and the version list files follow. stageServiceTree drives
 * this, passing each folder and list through StagedOutput::stage before writing. Every step stops
 * at the first failure, leaving its message in error.
 */
#include "tools/mapc/compile/ServiceTreeWriter.h"

#include <ctime>
#include <exception>

#include "tools/mapc/compile/ElevationTileFiles.h"
#include "tools/mapc/compile/EmptySearchIndex.h"
#include "tools/mapc/compile/TextureTileFiles.h"
#include "tools/mapc/compile/TileForms.h"
#include "tools/mapc/format/VersionListWriter.h"
#include "tools/standin/GzipWriter.h"
#include "tools/zip/ZipWriter.h"

namespace mapc {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPlainMetaFile = "version.txt";

// Midnight UTC of the version's day ("YYYYMMDD"): the one time of every archive entry.
std::int64_t versionTime(const std::string& version) {
  // Parses fixed offsets: the year minus 1900, the month minus 1 (tm_mon counts from 0) and the
  // day as is. timegm reads these fields as UTC, so the local time zone does not shift the result.
  // A short or non-numeric version makes substr or std::stoi throw; inside writeIndexArchive that
  // exception is caught and reported.
  std::tm day{};
  day.tm_year = std::stoi(version.substr(0, 4)) - 1900;
  day.tm_mon = std::stoi(version.substr(4, 2)) - 1;
  day.tm_mday = std::stoi(version.substr(6, 2));
  return static_cast<std::int64_t>(timegm(&day));
}

// NAME.zip of the package's two search index files, in that order, deflated and dated
// alike, so the archive is the same on every run.
bool writeIndexArchive(const fs::path& file, const std::string& name, const std::string& version,
                       std::string& error) {
  try {
    // Any exception from versionTime or the zip writer becomes the error text and a false result.
    ziptool::ZipWriter archive(file, versionTime(version));
    archive.add(name + ".vxi", emptySearchIndexBytes());
    archive.add(name + ".vxi.dat", std::string());
    archive.close();
  } catch (const std::exception& failure) {
    error = failure.what();
    return false;
  }
  return true;
}

// Stops at the first folder that cannot be created; a folder that already exists is not an error.
bool createFolders(const std::vector<fs::path>& folders, std::string& error) {
  for (const fs::path& folder : folders) {
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) {
      error = "cannot create " + folder.string() + ": " + code.message();
      return false;
    }
  }
  return true;
}

bool writeOrFail(const fs::path& path, const std::string& bytes, std::string& error) {
  if (!writeFile(path, bytes)) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

bool writeVersionFolder(const fs::path& folder, const ServiceTreeContents& contents,
                        std::string& error) {
  const fs::path meta = folder / "meta";
  const fs::path cache = folder / "cache";
  // The kit fetches a package's map file from package/ and its texture package from
  // package/textures/.
  const fs::path package = folder / "package";
  const fs::path packageTextures = package / "textures";
  if (!createFolders({meta, cache, packageTextures}, error)) {
    return false;
  }
  // The gzip header carries no time or name, so the tree is reproducible.
  const standin::GzipWriter gzip;
  for (const auto& [name, bytes] : contents.metaFiles) {
    // Only version.txt is served plain under its own name; every other meta file is gzipped and
    // gets a .gz suffix.
    const bool plain = name == kPlainMetaFile;
    const std::string served = plain ? bytes : gzip.write(bytes);
    // An empty output is treated as a gzip failure.
    if (served.empty()) {
      error = "cannot gzip the meta file " + name;
      return false;
    }
    if (!writeOrFail(meta / (plain ? name : name + ".gz"), served, error)) {
      return false;
    }
  }
  const CompiledMap& map = *contents.map;
  // Tile t is paired with container t, so contents.containers must hold at least as many entries
  // as map.tiles.
  for (size_t t = 0; t < map.tiles.size(); ++t) {
    const CompiledTile& tile = map.tiles[t];
    const std::string bytes = wireTileBytes(tile, (*contents.containers)[t], contents.rawRoads);
    if (!writeOrFail(cache / cacheFileName(tile), bytes, error)) {
      return false;
    }
  }
  for (const CompiledBucket& bucket : map.buckets) {
    if (!writeOrFail(cache / (std::to_string(bucket.id) + ".tstext"), bucket.blob, error)) {
      return false;
    }
  }
  std::vector<std::pair<std::string, CatalogFiles>> compiled;
  for (const auto& [request, files] : contents.packages) {
    const std::string& name = request.name;
    const fs::path archive = package / "nb_files" / (name + ".zip");
    // For each package this writes NAME.tsm, textures/NAME.txg, the search index files in
    // nb_files/ and then nb_files/NAME.zip. The || chain stops at the first failed write.
    if (!writeOrFail(package / (name + ".tsm"), files->tiles, error) ||
        !writeOrFail(packageTextures / (name + ".txg"), files->texturePackage, error) ||
        !writeEmptySearchIndex(package / "nb_files", name, error) ||
        !writeIndexArchive(archive, name, contents.version, error)) {
      return false;
    }
    // If the archive's size cannot be read, the catalog records 0 rather than failing.
    std::error_code code;
    const auto archiveBytes = fs::file_size(archive, code);
    compiled.emplace_back(
        name, CatalogFiles{static_cast<std::int64_t>(files->tiles.size()),
                           static_cast<std::int64_t>(code ? 0 : archiveBytes),
                           static_cast<std::int64_t>(files->texturePackage.size()),
                           static_cast<std::int64_t>(emptySearchIndexBytes().size()), request.west,
                           request.south, request.east, request.north});
  }
  // Maps.json is written only when a catalog layout is given. Its entries come from the packages
  // compiled above, in their order.
  if (contents.catalogLayout) {
    const std::string catalog =
        packageCatalogJson(contents.version, catalogEntries(*contents.catalogLayout, compiled),
                           contents.catalogLayout->world);
    if (!writeOrFail(folder / "Maps.json", catalog, error)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string defaultVersionListLine(const std::string& version) {
  return version + " 23000 http://127.0.0.1/ router " + version + " names " + version +
         " http://127.0.0.1/ http://127.0.0.1/";
}

bool stageServiceTree(const fs::path& root, const ServiceTreeContents& contents,
                      StagedOutput& staged, std::string& error) {
  // The version folder is written before the textures, elevation tiles and version lists, and any
  // failure returns at once with error set.
  const fs::path versions = root / "v1";
  if (!createFolders({versions}, error) ||
      !writeVersionFolder(staged.stage(versions / contents.version), contents, error)) {
    return false;
  }
  const fs::path textures = staged.stage(versions / "textures") / "v1";
  if (!createFolders({textures}, error) ||
      !writeTextureTileFiles(textures, contents.textures, error)) {
    return false;
  }
  if (!writeElevationTileFiles(staged.stage(versions / kElevationFolder),
                               contents.map->elevationTiles, error)) {
    return false;
  }
  // Without given lines, a single default line is written; without given names, the list goes to
  // version.txt.
  const std::vector<std::string> lines = contents.versionListLines.empty()
                                             ? std::vector{defaultVersionListLine(contents.version)}
                                             : contents.versionListLines;
  const std::vector<std::string> names = contents.versionFileNames.empty()
                                             ? std::vector<std::string>{"version.txt"}
                                             : contents.versionFileNames;
  // Each name gets the same list of lines.
  for (const std::string& name : names) {
    const fs::path list = staged.stage(versions / name);
    if (!writeVersionList(list.string(), lines)) {
      error = "cannot write " + list.string();
      return false;
    }
  }
  return true;
}

}  // namespace mapc
