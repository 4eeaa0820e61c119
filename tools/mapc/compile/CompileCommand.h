#pragma once

namespace mapc {

// mapc compile --input PBF --output F [--version YYYYMMDD] [--raw] [--default-country CC]
// [--mapping FILE] [--service-tree DIR ...] [--package NAME --box W,S,E,N ...] (see
// kCompileUsage): writes the map version folder F/v1/<version>/ (meta trees and tables,
// cache tiles and text buckets), the elevation tiles F/v1/world/ and F/mapc-manifest.json, and on
// request the tree that the map data service serves and the download folders of map packages, all
// from one compile. Exit status 0 on success, 1 on an input or output failure (nothing partial left
// in place), 2 on a usage error.
int runCompileCommand(int argc, char** argv);

}  // namespace mapc
