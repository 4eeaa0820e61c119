#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shared/vxcc/data/formats/TileBox.h"
#include "tools/mapc/compile/CompileOptions.h"
#include "tools/mapc/compile/MapCompiler.h"
#include "tools/mapc/compile/MapPackageExtract.h"
#include "tools/mapc/compile/MetaFiles.h"
#include "tools/mapc/compile/PackageCatalog.h"
#include "tools/mapc/compile/StagedOutput.h"

namespace mapc {

struct ServiceTreeContents {
  std::string version;
  std::vector<MetaFile> metaFiles;
  const CompiledMap* map = nullptr;
  const std::vector<std::string>* containers = nullptr;  // per tile of the map
  std::set<uint32_t> rawRoads;
  std::vector<std::string> versionListLines;
  std::vector<std::string> versionFileNames;  // empty: "version.txt"
  std::vector<std::pair<PackageRequest, const MapPackageFiles*>> packages;
  std::vector<TextureTile> textures;
  // Written as the version's "Maps.json" when set.
  std::optional<CatalogLayout> catalogLayout;
};

// The default version list: one record of the version, usable from engine build 23000,
// with loopback addresses for its data, traffic and incidents servers.
std::string defaultVersionListLine(const std::string& version);

// Stages the files that the map data service serves below `root`, in the forms the engine
// expects on the wire:
//   v1/version.txt                      the map version list (or the names given)
//   v1/<version>/meta/<name>.gz         gzip of each meta file, "version.txt" plain
//   v1/<version>/cache/<id>.rng         stored tile files (flag 1 + LZMA, or flag 0 + raw)
//   v1/<version>/cache/<id>.sng, .spt   bare LZMA containers
//   v1/<version>/cache/<bucket>.tstext  text buckets as they are
//   v1/<version>/package/NAME.tsm       the map packages' map files
//   v1/<version>/package/textures/NAME.txg  and their texture packages
//   v1/<version>/package/nb_files/NAME.vxi, .vxi.dat  and their search indexes,
//   v1/<version>/package/nb_files/NAME.zip           also as one archive
//   v1/<version>/Maps.json              the package catalog (with a catalog layout)
//   v1/textures/v1/L%d/row_%d/wtxtr_l%d_r%d_c%d.txp  world texture tiles
//   v1/world/x%04dy%04dl1.hgt           elevation tiles
// Only those entries of v1/ are replaced when `staged` commits.
bool stageServiceTree(const std::filesystem::path& root, const ServiceTreeContents& contents,
                      StagedOutput& staged, std::string& error);

}  // namespace mapc
