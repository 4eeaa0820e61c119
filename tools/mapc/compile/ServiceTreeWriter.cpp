#include "tools/mapc/compile/ServiceTreeWriter.h"

#include "tools/mapc/compile/EmptySearchIndex.h"
#include "tools/mapc/compile/TextureTileFiles.h"
#include "tools/mapc/compile/TileForms.h"
#include "tools/mapc/format/VersionListWriter.h"
#include "tools/standin/GzipWriter.h"

namespace mapc {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPlainMetaFile = "version.txt";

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
    const bool plain = name == kPlainMetaFile;
    const std::string served = plain ? bytes : gzip.write(bytes);
    if (served.empty()) {
      error = "cannot gzip the meta file " + name;
      return false;
    }
    if (!writeOrFail(meta / (plain ? name : name + ".gz"), served, error)) {
      return false;
    }
  }
  const CompiledMap& map = *contents.map;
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
  for (const auto& [name, files] : contents.packages) {
    if (!writeOrFail(package / (name + ".tsm"), files->tiles, error) ||
        !writeOrFail(packageTextures / (name + ".txg"), files->texturePackage, error) ||
        !writeEmptySearchIndex(package / "nb_files", name, error)) {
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
  const std::vector<std::string> lines = contents.versionListLines.empty()
                                             ? std::vector{defaultVersionListLine(contents.version)}
                                             : contents.versionListLines;
  const std::vector<std::string> names = contents.versionFileNames.empty()
                                             ? std::vector<std::string>{"version.txt"}
                                             : contents.versionFileNames;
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
