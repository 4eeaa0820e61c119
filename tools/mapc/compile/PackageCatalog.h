#pragma once

#include <json/json.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mapc {

// The files of a compiled map package as the catalog lists them.
struct CatalogFiles {
  std::int64_t mapBytes = 0;        // NAME.tsm
  std::int64_t archiveBytes = 0;    // nb_files/NAME.zip
  std::int64_t textureBytes = 0;    // textures/NAME.txg
  std::int64_t indexBytes = 0;      // NAME.vxi and NAME.vxi.dat together
  double west = 0, south = 0, east = 0, north = 0;
};

// One package of the catalog: its code, kind and names, and its files unless it has none
// (a continent or country that only groups others).
struct CatalogEntry {
  std::string code;
  std::uint32_t type = 0;
  std::vector<std::pair<std::string, std::string>> names;  // language code, name
  std::optional<CatalogFiles> files;
};

// What the catalog layout file gives: the packages it names, in order, with their kind and
// names, and the world tree as it stands.
struct CatalogLayout {
  std::vector<CatalogEntry> packages;
  Json::Value world{Json::objectValue};
};

// Reads a layout file: {"packages": [{"packageCode", "type", "languages": [{"lngCode",
// "tlName"}]}...], "world": {...}}. False with the reason for anything else.
bool readCatalogLayout(const std::filesystem::path& file, CatalogLayout& layout,
                       std::string& error);

// The layout's packages in its order, each with the files of the compiled package of that
// code, then the compiled packages the layout does not name (type 0, no names).
std::vector<CatalogEntry> catalogEntries(
    const CatalogLayout& layout, const std::vector<std::pair<std::string, CatalogFiles>>& compiled);

// The package catalog "Maps.json" of a map version: "version", "xmlVersion" "1", the
// packages with their paths under the version's "package/" folder and their sizes, and the
// world tree.
std::string packageCatalogJson(const std::string& version, const std::vector<CatalogEntry>& entries,
                               const Json::Value& world);

}  // namespace mapc
