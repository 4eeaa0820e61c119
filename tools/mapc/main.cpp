// mapc <subcommand> [options]: the map compiler that builds the sample data.

#include <cstdio>
#include <cstring>

#include "tools/mapc/BordersCommand.h"
#include "tools/mapc/NamesCommand.h"
#include "tools/mapc/ShapesCommand.h"
#include "tools/mapc/VersionListCommand.h"
#include "tools/mapc/WorldTexturesCommand.h"
#include "tools/mapc/compile/CompileCommand.h"
#include "tools/mapc/routing/RoutingCommand.h"
#include "tools/mapc/traffic/TrafficCommand.h"

namespace {

// One entry of the dispatch table: the name matched against argv[1], the text printUsage lists,
// and the handler.
struct Subcommand {
  const char* name;
  const char* usage;
  int (*run)(int argc, char** argv);  // the arguments after the subcommand's name
};

// printUsage lists the entries in this order. Dispatch takes the first name that matches exactly,
// so a duplicate name would never be reached.
constexpr Subcommand kSubcommands[] = {
    {"shapes", "shapes --input PBF --output FILE", mapc::runShapesCommand},
    {"names", "names --input PBF --output FILE", mapc::runNamesCommand},
    {"versionlist", "versionlist --output FILE --entry \"<nine fields>\"...",
     mapc::runVersionListCommand},
    {"worldtextures", "worldtextures --input PBF --shoreline DIR --output DIR",
     mapc::runWorldTexturesCommand},
    {"compile",
     "compile --input PBF --output FOLDER [--version YYYYMMDD] [--raw] [--default-country CC]\n"
     "         [--jobs N] [--service-tree DIR [--raw-roads IDS] [--version-entry E]...]\n"
     "         [--package-dir DIR] [--package NAME --box W,S,E,N]...  (mapc compile --help)",
     mapc::runCompileCommand},
    {"borders", "borders --gshhg FILE --output FILE", mapc::runBordersCommand},
    {"routing", "routing --mapping FILE --input PBF --output DIR", mapc::runRoutingCommand},
    {"traffic",
     "traffic --maps DIR --version V --input PBF --output DIR [--service-tree DIR]",
     mapc::runTrafficCommand},
};

// Lists every usage on stderr and returns 2 as the exit status for a bad invocation.
int printUsage() {
  std::fprintf(stderr, "usage: mapc <subcommand> [options]\nsubcommands:\n");
  for (const Subcommand& command : kSubcommands) {
    std::fprintf(stderr, "  mapc %s\n", command.usage);
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    return printUsage();
  }
  for (const Subcommand& command : kSubcommands) {
    if (std::strcmp(argv[1], command.name) == 0) {
      // Drops the program name and the subcommand name. For "mapc names --input a.pbf", the
      // handler gets argc 2 and argv {"--input", "a.pbf"}.
      return command.run(argc - 2, argv + 2);
    }
  }
  // No name matched; the comparison is exact and case-sensitive.
  return printUsage();
}
