#pragma once

namespace mapc {

// mapc versionlist --output FILE --entry "<nine fields>" [--entry ...]: writes a map
// version list, one "%u %u %s %s %s %s %s %s %s" line per entry in the given order.
int runVersionListCommand(int argc, char** argv);

}  // namespace mapc
