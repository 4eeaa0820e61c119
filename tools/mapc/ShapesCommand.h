#pragma once

namespace mapc {

// mapc shapes --input PBF --output FILE: writes the areas and roads of an extract as
// the plain-text fixture of the geometry tests and benchmarks.
int runShapesCommand(int argc, char** argv);

}  // namespace mapc
