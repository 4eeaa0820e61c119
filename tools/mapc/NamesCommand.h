#pragma once

namespace mapc {

// mapc names --input PBF --output FILE: writes the multi-name text of every named
// node and way, one per line: "name#name:en#name:de#name:fr#name:it#name:es#name:ru",
// the label benchmarks' fixture.
int runNamesCommand(int argc, char** argv);

}  // namespace mapc
