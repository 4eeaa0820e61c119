#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace mapc {

// A map package to cut from the compiled version: its name and its box in degrees.
struct PackageRequest {
  std::string name;
  double west = 0;
  double south = 0;
  double east = 0;
  double north = 0;
};

struct CompileOptions {
  std::string input;
  std::string output;
  std::string mapping;  // empty: the mapping table beside the sources
  std::string version = "20150413";
  bool raw = false;
  std::string defaultCountry = "FR";
  // Threads that decode the input and compress and write the tiles; 0: one per core.
  unsigned jobs = 0;
  // The tree that the map data service mirrors; empty when none is written.
  std::string serviceTree;
  // Road tiles that the service tree and packages keep raw (flag 0).
  std::set<uint32_t> rawRoads;
  // Lines of the service tree's version list; empty for the one default record.
  std::vector<std::string> versionListLines;
  // The names under which the service tree holds the version list; empty for
  // "version.txt" alone.
  std::vector<std::string> versionFileNames;
  std::string packageFolder = ".";
  std::vector<PackageRequest> packages;
  // The layout of the service tree's package catalog; empty when none is written.
  std::string catalogLayout;
  // The binned shoreline file whose land the world texture tiles show around the extract;
  // empty: they show the extract's box alone.
  std::string shoreline;
};

inline constexpr const char* kCompileUsage =
    "usage: mapc compile --input PBF --output FOLDER [--version YYYYMMDD] [--raw]\n"
    "         [--default-country CC] [--mapping FILE] [--jobs N]\n"
    "         [--service-tree DIR [--raw-roads ID[,ID...]] [--version-entry \"<nine "
    "fields>\"]...\n"
    "          [--version-file NAME]... [--catalog-layout FILE]]\n"
    "         [--package-dir DIR] [--package NAME --box W,S,E,N]... [--shoreline FILE]\n"
    "  --default-country CC the country of roads that no level-2 boundary of the extract\n"
    "                       holds (default FR); mapc warns with their count\n"
    "  --jobs N             threads that decode the input and compress and write the tiles\n"
    "                       (default: one per core); the output is the same for every N\n"
    "  --service-tree DIR   also write the tree the map data service serves: DIR/v1/version.txt,\n"
    "                       DIR/v1/<version>/{meta,cache,package}/, DIR/v1/textures/v1/ and\n"
    "                       the elevation tiles DIR/v1/world/\n"
    "  --raw-roads IDS      road tiles served and packed raw (flag 0) instead of LZMA\n"
    "  --version-entry E    a line of DIR/v1/version.txt (repeatable; default one record of\n"
    "                       the version with minimumRevision 23000 and loopback addresses)\n"
    "  --version-file NAME  a name the version list is written under in DIR/v1/ (repeatable;\n"
    "                       default version.txt)\n"
    "  --catalog-layout FILE\n"
    "                       also write the package catalog DIR/v1/<version>/Maps.json: the\n"
    "                       packages FILE names (kinds, names, the world tree) and the\n"
    "                       compiled ones, with their files and sizes\n"
    "  --package NAME --box W,S,E,N\n"
    "                       also write the download folder DIR/NAME/ of a map package over\n"
    "                       the box in degrees (NAME.tsm, NAME.txg, L4..L7 and an empty search\n"
    "                       index NAME.vxi, NAME.vxi.dat); repeatable, each\n"
    "                       --package followed by its --box; DIR is --package-dir (default .)\n"
    "  --shoreline FILE     the world texture tiles show the land of this binned shoreline\n"
    "                       file (binned_GSHHS_h.nc) around the extract's box, not sea\n";

// Reads the compile command's own arguments; false on anything it does not accept.
bool parseCompileOptions(int argc, char** argv, CompileOptions& options);

// One plain file name: not empty, not "." or "..", no "/" and no NUL.
bool isPlainName(const std::string& name);

}  // namespace mapc
