#pragma once

namespace mapc {

// mapc compile --input PBF --output F [--version YYYYMMDD] [--raw] [--default-country CC]
// [--mapping FILE]: writes the map version folder F/v1/<version>/ (meta trees and tables,
// cache tiles and text buckets) and F/mapc-manifest.json. Exit status 0 on success, 1 on
// an input or output failure (no partial version folder left), 2 on a usage error.
int runCompileCommand(int argc, char** argv);

}  // namespace mapc
