#pragma once

namespace mapc {

// mapc routing --mapping FILE --input PBF --output DIR: writes the router's configuration
// folder from the mapping table's routing numbers: speed profiles (the default and MC's,
// capped by the extract's legal speeds), the route-cost parameter file of every route mode
// and the map's routing switches. The output is the same bytes on every run.
int runRoutingCommand(int argc, char** argv);

}  // namespace mapc
