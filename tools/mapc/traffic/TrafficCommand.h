#pragma once

namespace mapc {

// mapc traffic --maps DIR --version V --input PBF --output DIR [--service-tree DIR]: writes
// the traffic service's tree for the map version `mapc compile` wrote into DIR (flow and
// incident answers in situations "a" and "b", the custom traffic file), its manifest, and
// the segment dictionary into the version folder and the map data service tree
// (MAPPING.md, "Traffic"). The output is the same bytes on every run.
int runTrafficCommand(int argc, char** argv);

}  // namespace mapc
